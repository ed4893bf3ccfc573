// The window: creation, close and the menu commands.
#include "app/form.h"

#include <QCoreApplication>
#include <cstdlib>

const char* const kGameVersion = TOWAREZE_VERSION;  // the project version, from the build

TForm1::TForm1(plat::Host& h)
    : host(h), G_Timer(h, 500), CG_Timer(h, 40), Play_Timer(h, 500), Koma_Timer(h, 100) {
  G_Timer.OnTimer = [this] { G_TimerTimer(); };
  Play_Timer.OnTimer = [this] { Play_TimerTimer(); };
  Koma_Timer.OnTimer = [this] { Koma_TimerTimer(); };
  CG_Timer.OnTimer = [this] { CG_TimerTimer(); };
  G_Timer.OnStoppedByErrors = [this] { SceneChangeFailed(); };
  Play_Timer.OnTickFailed = [this] { TurnTickFailed(); };
  Koma_Timer.OnTickFailed = [this] { TurnTickFailed(); };

  Game_Btn1.Add(Start_Btn1);
  Game_Btn1.Add(ReStart_Btn1);
  Game_Btn1.Add(ReSet_Btn1);
  Game_Btn1.Add(Exit_Btn1);
  N1.Add(BGM_Btn1);
  BGM_Btn1.Add(ON1);
  BGM_Btn1.Add(OFF1);
  N1.Add(Vol_Btn1);
  for (plat::MenuItem* m : {&Vol_0, &Vol_25, &Vol_50, &Vol_75, &Vol_100}) Vol_Btn1.Add(*m);
  N1.Add(Auto_Btn1);
  N1.Add(Lev_Btn1);
  for (plat::MenuItem* m : {&L_0, &L_1, &L_2, &L_3, &L_4, &L_5, &L_6}) Lev_Btn1.Add(*m);
  N1.Add(LastMove_Btn1);
  N1.Add(Legal_Btn1);
  N1.Add(Jun_Btn);
  Jun_Btn.Add(Jun_1);
  Jun_Btn.Add(Jun_2);
  N1.Add(K_col_Btn);
  for (plat::MenuItem* m : {&Col_1, &Col_2, &Col_3, &Col_4, &Col_0}) K_col_Btn.Add(*m);
  War_Btn1.Add(W_Btn1);
  War_Btn1.Add(D_Btn1);
  War_Btn1.Add(L_Btn1);

  ON1.SetChecked(true);
  Vol_100.SetChecked(true);
  L_0.SetChecked(true);
  Col_0.SetChecked(true);

  Start_Btn1.OnClick = [this](plat::MenuItem&) { Start_Btn1Click(); };
  ReStart_Btn1.OnClick = [this](plat::MenuItem&) { ReStart_Btn1Click(); };
  ReSet_Btn1.OnClick = [this](plat::MenuItem&) { ReSet_Btn1Click(); };
  Exit_Btn1.OnClick = [this](plat::MenuItem&) { Exit_Btn1Click(); };
  Save_Btn1.OnClick = [this](plat::MenuItem&) { Saving.ShowSave(); };
  Load_Btn1.OnClick = [this](plat::MenuItem&) { Saving.ShowLoad(); };
  for (plat::MenuItem* m : {&ON1, &OFF1}) m->OnClick = [this](plat::MenuItem& i) { ON1Click(i); };
  for (plat::MenuItem* m : {&Vol_0, &Vol_25, &Vol_50, &Vol_75, &Vol_100})
    m->OnClick = [this](plat::MenuItem& i) { Vol_Click(i); };
  for (plat::MenuItem* m : {&L_0, &L_1, &L_2, &L_3, &L_4, &L_5, &L_6})
    m->OnClick = [this](plat::MenuItem& i) { L_1Click(i); };
  LastMove_Btn1.OnClick = [this](plat::MenuItem&) { LastMove_Btn1Click(); };
  Legal_Btn1.OnClick = [this](plat::MenuItem&) { Legal_Btn1Click(); };
  for (plat::MenuItem* m : {&Jun_1, &Jun_2}) m->OnClick = [this](plat::MenuItem& i) { Jun_1Click(i); };
  for (plat::MenuItem* m : {&Col_1, &Col_2, &Col_3, &Col_4, &Col_0})
    m->OnClick = [this](plat::MenuItem& i) { Col_0Click(i); };
  for (plat::MenuItem* m : {&W_Btn1, &D_Btn1, &L_Btn1}) m->OnClick = [this](plat::MenuItem& i) { W_Btn1Click(i); };
  TEXT1.OnClick = [this](plat::MenuItem&) { TEXT1Click(); };
  Auto_Btn1.OnClick = [this](plat::MenuItem&) { Auto_Btn1Click(); };
  About_Btn1.OnClick = [this](plat::MenuItem&) { About_Btn1Click(); };
}

TForm1::~TForm1() = default;

std::vector<plat::MenuItem*> TForm1::MenuBar() {
  return {&Game_Btn1, &Save_Btn1, &Load_Btn1, &N1, &About_Btn1, &War_Btn1, &TEXT1};
}

void TForm1::Create() {
  host.SetScreen(&ImageBa);
  host.BindMenu(MenuBar());
  // A press on the screen (ScreenPress) and a move first take the keyboard's focus away.
  host.events.mouseDown = [this](plat::MouseButton b, int x, int y) {
    Keys.PointerUsed();
    ScreenPress(b, x, y);
  };
  host.events.mouseMove = [this](int x, int y) {
    Keys.PointerUsed();
    if (Saving.Move(x, y)) return;  // the save screen lights its own slots
    Aids.PointerMoved(x, y);  // the board's key cursor goes when the pointer moves
    ImageBaMouseMove(x, y);
  };
  host.events.mouseUp = [this](plat::MouseButton b, int x, int y) {
    if (!Saving.Release(b, x, y)) ImageBaMouseUp(b, x, y);
  };
  // After every event: セーブ, ロード and 続きから as they can act now.
  host.eventEnded = [this] {
    if (Tag == 0) Saving.UpdateMenus();
  };
  host.events.keyDown = [this](plat::Key k) { KeyDown(k); };
  host.events.keyUp = [this](plat::Key k) { KeyUp(k); };
  host.events.wheel = [this](int notches) { WheelTurned(notches); };
  host.events.close = [this] { FormClose(); };
  host.events.describe = [this](plat::SpokenScreen& s) {
    if (!Saving.Describe(s)) Speech.Describe(s);
  };
  host.DeliverCreate([this] { FormCreate(); },
                     [this] {
                       // A damaged pack: the window stays open and inert, as without a pack.
                       G_Timer.SetEnabled(false);
                       Tag = 1;
                       host.SetScreenVisible(false);
                     });
}

// A press on the game screen, from the pointer or from a key that presses a choice: the
// gallery takes every button on its own screen; then the reader may step through the
// pages looked back at, bring a hidden window back, or hide it (the right and middle
// buttons); else the screen's own press.
void TForm1::ScreenPress(plat::MouseButton b, int x, int y) {
  if (Saving.Press(b, x, y)) return;
  if (Gallery.Press(b, x, y)) return;
  if (!Reading.Press(b)) ImageBaMouseDown(b, x, y);
}

void TForm1::FormCreate() {
  Caption = QStringLiteral("トワレーゼ 体験版");
  host.SetCaption(Caption);
  ImageBa.SetSize(640, 480);
  // Nothing has been drawn yet: the screen shows the window's black until the logo.
  ImageBa.Image().fill(Qt::black);

  for (plat::MenuItem* m : {&Start_Btn1, &ReStart_Btn1, &Save_Btn1, &Load_Btn1, &ReSet_Btn1}) m->SetEnabled(false);
  // The level menu is the player's choice of opponent, shown; the rest stay hidden.
  // セーブ, ロード and 続きから are shown: they save and load the story's place.
  for (plat::MenuItem* m : {&War_Btn1, &TEXT1, &Jun_Btn, &K_col_Btn}) m->SetVisible(false);

  State.Scene = scBoot;
  State.HitCode = 0;
  ScrollX = 0;
  ScrollY = 0;
  Rv.MatchPhase = 0;
  Rv.SelX = 0;
  Rv.SelY = 0;
  OrderDraw = 0;

  Tag = host.FileExists(kPackPath) ? 0 : 1;
  if (Tag == 1) {
    G_Timer.SetEnabled(false);
    host.ShowMessage(QStringLiteral("ファイルが足りません\n"));
    host.SetScreenVisible(false);
    return;
  }
  NewGame(0);
  ApplyKept();
  OpenAssets();
  ScriptLines = std::make_unique<plat::StringList>();
  LoadScript();
  G_Timer.SetEnabled(true);
}

// After the reset at start-up: the pictures seen and the settings of earlier runs. The
// read marks follow the script, in LoadScript.
void TForm1::ApplyKept() {
  for (int n = 1; n <= 2; ++n)
    if (Kept.PictureSeen(n)) State.PictureSeen[n] = 1;
  if (!Kept.prefs().soundEffects) {
    ON1.SetChecked(false);
    OFF1.SetChecked(true);
    BGM_Btn1.SetCaption(QStringLiteral("効果音 OFF"));
  }
  {
    // A kept volume between the steps (the file edited by hand) takes the nearest step.
    const int kept = Kept.prefs().soundVolume;
    plat::MenuItem* step = &Vol_100;
    for (plat::MenuItem* m : {&Vol_0, &Vol_25, &Vol_50, &Vol_75, &Vol_100})
      if (std::abs(m->Tag - kept) < std::abs(step->Tag - kept)) step = m;
    Vol_Click(*step);
  }
  if (Kept.prefs().autoAdvance) Reading.StartAuto(true);
  const int level = Kept.prefs().opponentLevel;
  for (plat::MenuItem* m : {&L_0, &L_1, &L_2, &L_3, &L_4, &L_5, &L_6}) {
    m->SetChecked(m->Tag == level);
    if (m->Tag == level) Lev_Btn1.SetCaption(QStringLiteral("レベル ") + m->Caption());
  }
  Aids.SetChosenLevel(level);
  Rv.ComputerLevel = static_cast<uint8_t>(Aids.MatchLevel());
  LastMove_Btn1.SetChecked(Kept.prefs().markLastMove);
  Aids.SetMarkLastMove(LastMove_Btn1.Checked());
  Legal_Btn1.SetChecked(Kept.prefs().markLegalCells);
  Aids.SetMarkLegalCells(Legal_Btn1.Checked());
  Saving.Started();  // whether a place to resume at is kept
}

void TForm1::FormClose() {
  // Stop every timer: the pack and pictures are released here, and no tick may follow.
  for (plat::Timer* t : {&G_Timer, &CG_Timer, &Play_Timer, &Koma_Timer})
    if (t->Enabled()) t->SetEnabled(false);
  Reading.Close();
  Gallery.Close();
  Aids.MatchLeft();  // level 6 stops thinking
  if (Tag != 0) return;
  AssetPack.reset();
  BackBuffer.reset();
  MiniBoard.reset();
  TurnMarker.reset();
  TallyIcon.reset();
  ScriptLines.reset();
}

void TForm1::Start_Btn1Click() {
  if (G_Timer.Enabled()) return;
  NewGame(1);
}

void TForm1::ReStart_Btn1Click() {
  if (G_Timer.Enabled() || Play_Timer.Enabled()) return;
  Saving.Resume();  // the last page shown, in this run or an earlier one
}

void TForm1::ReSet_Btn1Click() {
  if (G_Timer.Enabled()) return;
  StopMatch();
  NewGame(3);
}

void TForm1::StopMatch() {
  if (Play_Timer.Enabled()) Play_Timer.SetEnabled(false);
  if (Koma_Timer.Enabled()) Koma_Timer.SetEnabled(false);
  // 戻る can cut the opening (Koma_Timer at 250 ms) or a move's flips (Play_Timer at
  // 100 ms) short. Both timers get the intervals those animations leave at their end, so
  // the next match's reveal steps at 50 ms and its computer moves 400 ms after a turn.
  if (Koma_Timer.Interval() == 250) Koma_Timer.SetInterval(50);
  if (Play_Timer.Interval() == 100) Play_Timer.SetInterval(400);
}

void TForm1::Exit_Btn1Click() {
  if (G_Timer.Enabled()) return;
  host.CloseWindow();
}

void TForm1::ON1Click(plat::MenuItem& item) {
  if (G_Timer.Enabled() || item.Checked()) return;
  item.SetChecked(true);
  if (item.Tag == 1) {
    OFF1.SetChecked(false);
    BGM_Btn1.SetCaption(QStringLiteral("効果音 ON"));
  } else if (item.Tag == 2) {
    ON1.SetChecked(false);
    BGM_Btn1.SetCaption(QStringLiteral("効果音 OFF"));
  }
  Kept.Set(&keep::Prefs::soundEffects, ON1.Checked());
}

void TForm1::Vol_Click(plat::MenuItem& item) {
  for (plat::MenuItem* m : {&Vol_0, &Vol_25, &Vol_50, &Vol_75, &Vol_100}) m->SetChecked(m == &item);
  Vol_Btn1.SetCaption(QStringLiteral("音量 ") + item.Caption());
  host.SetSoundVolume(item.Tag);
  Kept.Set(&keep::Prefs::soundVolume, item.Tag);
}

namespace {

// The three setting groups keep exactly one item checked: the clicked one is checked,
// its tag stored, and every item whose tag differs is unchecked.
uint8_t ChooseInGroup(plat::MenuItem& clicked, std::initializer_list<plat::MenuItem*> group) {
  if (!clicked.Checked()) clicked.SetChecked(true);
  const uint8_t value = static_cast<uint8_t>(clicked.Tag & 0xFF);
  for (plat::MenuItem* m : group)
    if (m->Tag != value) m->SetChecked(false);
  return value;
}

}  // namespace

void TForm1::L_1Click(plat::MenuItem& item) {
  if (!item.Checked()) item.SetChecked(true);
  Lev_Btn1.SetCaption(QStringLiteral("レベル ") + item.Caption());
  const uint8_t chosen = ChooseInGroup(item, {&L_0, &L_1, &L_2, &L_3, &L_4, &L_5, &L_6});
  // The choice holds from the next move on and for every match after it; おまかせ plays
  // the story's level 3.
  Aids.SetChosenLevel(chosen);
  Rv.ComputerLevel = static_cast<uint8_t>(Aids.MatchLevel());
  Kept.Set(&keep::Prefs::opponentLevel, int(chosen));
}

void TForm1::LastMove_Btn1Click() {
  LastMove_Btn1.SetChecked(!LastMove_Btn1.Checked());
  Aids.SetMarkLastMove(LastMove_Btn1.Checked());
  Kept.Set(&keep::Prefs::markLastMove, LastMove_Btn1.Checked());
}

void TForm1::Legal_Btn1Click() {
  Legal_Btn1.SetChecked(!Legal_Btn1.Checked());
  Aids.SetMarkLegalCells(Legal_Btn1.Checked());
  Kept.Set(&keep::Prefs::markLegalCells, Legal_Btn1.Checked());
}

void TForm1::Jun_1Click(plat::MenuItem& item) {
  if (!item.Checked()) item.SetChecked(true);
  Jun_Btn.SetCaption(item.Tag == 1   ? QStringLiteral("順番 ランダム")
                     : item.Tag == 2 ? QStringLiteral("順番 先攻")
                                     : QStringLiteral("順番設定"));
  State.OrderMode = ChooseInGroup(item, {&Jun_1, &Jun_2});
}

void TForm1::Col_0Click(plat::MenuItem& item) {
  if (!item.Checked()) item.SetChecked(true);
  K_col_Btn.SetCaption(QStringLiteral("駒色 ") + item.Caption());
  PieceColour = ChooseInGroup(item, {&Col_1, &Col_2, &Col_3, &Col_4, &Col_0});
}

void TForm1::W_Btn1Click(plat::MenuItem& item) {
  if (Tag != 0) return;  // after a failed start there is no board screen to judge on
  switch (item.Tag) {
    case 1: PlayerCount = 54; ComputerCount = 10; break;
    case 2: PlayerCount = 34; ComputerCount = 30; break;
    case 3: PlayerCount = 14; ComputerCount = 50; break;
    default: break;
  }
  JudgeMatch();
}

void TForm1::Auto_Btn1Click() { Reading.AutoItemClicked(); }

void TForm1::TEXT1Click() {
  if (Tag != 0) return;  // after a failed start there is no pack to reread
  LoadScript();
}

void TForm1::About_Btn1Click() {
  if (G_Timer.Enabled() || CG_Timer.Enabled() || Play_Timer.Enabled()) return;
  host.ShowAbout(QStringLiteral("バージョン情報"),
                 QStringLiteral("トワレーゼ 体験版\nバージョン %1\n\n"
                                "ふたりの妹と、盤をはさんで。\n\n"
                                "制作: こもれび灯舎 (Komorebi Tosha)\n"
                                "絵・シナリオ・効果音・プログラム: こもれび灯舎\n"
                                "文字: IPAゴシック / Noto Sans CJK JP\n\n"
                                "タイトルや選ぶ画面で:\n"
                                "ボタンを選ぶ: Tab / Shift+Tab / 矢印キー\n"
                                "押す: Enter / Space　戻る: Esc\n\n"
                                "物語の画面で:\n"
                                "ページを送る: ボタン / Enter / Space / → / ↓ / PageDown / ホイール下\n"
                                "前のページを読み返す: ホイール上 / PageUp / ↑ / ← (Esc で戻る)\n"
                                "既読スキップ: Ctrl を押している間\n"
                                "オート: A または 設定 → オート\n"
                                "ウィンドウを隠す: H / 右クリック / 中クリック\n"
                                "セーブ・ロード: メニューの セーブ / ロード\n"
                                "クイックセーブ: F5　クイックロード: F9\n\n"
                                "勝負の画面で:\n"
                                "マスを選ぶ: ← → ↑ ↓ / A〜H と 1〜8\n"
                                "駒を置く・パス: Enter / Space")
                     .arg(QString::fromLatin1(kGameVersion)));
}

// ---- what the reader sees of the window

ReaderWindow::Moment TForm1::ReaderMoment() const {
  Moment m;
  switch (State.Scene) {
    case scStory: m.showing = Showing::Story; break;
    case scPicture: m.showing = Showing::Picture; break;
    case scMatchSetup:
    case scMatch:
    case scMatchLost: m.showing = Showing::Match; break;
    case scEnding: m.showing = Showing::Ending; break;
    default: break;
  }
  // The save screen over the page stands for a scene of its own: nothing turns under it.
  m.sceneChanging = G_Timer.Enabled() || Saving.IsOpen();
  m.matchRunning = Play_Timer.Enabled() || Koma_Timer.Enabled();
  m.pageButtonHeld = State.HitCode > 0;
  m.pictureScrolling = CG_Timer.Enabled();
  return m;
}

void TForm1::ReaderPressPicture() {
  // Anywhere on the picture cuts it short.
  ImageBaMouseDown(plat::MouseButton::Left, 320, 240);
  ImageBaMouseUp(plat::MouseButton::Left, 320, 240);
}

bool TForm1::ReaderLineRead(uint16_t line) { return !Kept.marks().Mark(line); }

void TForm1::ReaderAutoChanged(bool on) {
  Auto_Btn1.SetChecked(on);
  Kept.Set(&keep::Prefs::autoAdvance, on);
}
