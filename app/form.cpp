// The window: creation, close and the menu commands.
#include "app/form.h"

#include <QCoreApplication>

const char* const kGameVersion = TOWAREZE_VERSION;  // the project version, from the build

TForm1::TForm1(plat::Host& h)
    : host(h), G_Timer(h, 500), CG_Timer(h, 40), Play_Timer(h, 500), Koma_Timer(h, 100), Skip_Timer(h, 80), Auto_Timer(h, 1500) {
  G_Timer.OnTimer = [this] { G_TimerTimer(); };
  Play_Timer.OnTimer = [this] { Play_TimerTimer(); };
  Koma_Timer.OnTimer = [this] { Koma_TimerTimer(); };
  CG_Timer.OnTimer = [this] { CG_TimerTimer(); };
  Skip_Timer.OnTimer = [this] { Skip_TimerTimer(); };
  Auto_Timer.OnTimer = [this] { Auto_TimerTimer(); };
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
  N1.Add(Auto_Btn1);
  N1.Add(Lev_Btn1);
  for (plat::MenuItem* m : {&L_1, &L_2, &L_3, &L_4, &L_5}) Lev_Btn1.Add(*m);
  N1.Add(Jun_Btn);
  Jun_Btn.Add(Jun_1);
  Jun_Btn.Add(Jun_2);
  N1.Add(K_col_Btn);
  for (plat::MenuItem* m : {&Col_1, &Col_2, &Col_3, &Col_4, &Col_0}) K_col_Btn.Add(*m);
  War_Btn1.Add(W_Btn1);
  War_Btn1.Add(D_Btn1);
  War_Btn1.Add(L_Btn1);

  ON1.SetChecked(true);
  L_1.SetChecked(true);
  Col_0.SetChecked(true);

  Start_Btn1.OnClick = [this](plat::MenuItem&) { Start_Btn1Click(); };
  ReStart_Btn1.OnClick = [this](plat::MenuItem&) { ReStart_Btn1Click(); };
  ReSet_Btn1.OnClick = [this](plat::MenuItem&) { ReSet_Btn1Click(); };
  Exit_Btn1.OnClick = [this](plat::MenuItem&) { Exit_Btn1Click(); };
  Save_Btn1.OnClick = [](plat::MenuItem&) {};  // the save and load commands do nothing
  Load_Btn1.OnClick = [](plat::MenuItem&) {};
  for (plat::MenuItem* m : {&ON1, &OFF1}) m->OnClick = [this](plat::MenuItem& i) { ON1Click(i); };
  for (plat::MenuItem* m : {&L_1, &L_2, &L_3, &L_4, &L_5}) m->OnClick = [this](plat::MenuItem& i) { L_1Click(i); };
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
  // The reader sees a press first: it may step through the pages looked back at, bring
  // a hidden window back, or hide it (the right and middle buttons).
  // The pointer's use takes the keyboard's focus away.
  host.events.mouseDown = [this](plat::MouseButton b, int x, int y) {
    Keys.PointerUsed();
    if (!ReaderPress(b)) ImageBaMouseDown(b, x, y);
  };
  host.events.mouseMove = [this](int x, int y) {
    Keys.PointerUsed();
    ImageBaMouseMove(x, y);
  };
  host.events.mouseUp = [this](plat::MouseButton b, int x, int y) { ImageBaMouseUp(b, x, y); };
  host.events.keyDown = [this](plat::Key k) { KeyDown(k); };
  host.events.keyUp = [this](plat::Key k) { KeyUp(k); };
  host.events.wheel = [this](int notches) { WheelTurned(notches); };
  host.events.close = [this] { FormClose(); };
  host.events.describe = [this](plat::SpokenScreen& s) { Speech.Describe(s); };
  host.DeliverCreate([this] { FormCreate(); },
                     [this] {
                       // A damaged pack: the window stays open and inert, as without a pack.
                       G_Timer.SetEnabled(false);
                       Tag = 1;
                       host.SetScreenVisible(false);
                     });
}

void TForm1::FormCreate() {
  Caption = QStringLiteral("トワレーゼ 体験版");
  host.SetCaption(Caption);
  ImageBa.SetSize(640, 480);
  // Nothing has been drawn yet: the screen shows the window's black until the logo.
  ImageBa.Image().fill(Qt::black);

  for (plat::MenuItem* m : {&Start_Btn1, &ReStart_Btn1, &Save_Btn1, &Load_Btn1, &ReSet_Btn1}) m->SetEnabled(false);
  for (plat::MenuItem* m : {&War_Btn1, &Lev_Btn1, &Load_Btn1, &TEXT1, &Jun_Btn, &K_col_Btn, &Save_Btn1, &ReStart_Btn1})
    m->SetVisible(false);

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

namespace {
const QString kSoundEffects = QStringLiteral("sound-effects");
}

// After the reset at start-up: the pictures seen and the settings of earlier runs. The
// read marks follow the script, in LoadScript.
void TForm1::ApplyKept() {
  for (int n = 1; n <= 2; ++n)
    if (Kept.PictureSeen(n)) State.PictureSeen[n] = 1;
  if (!Kept.settings().Bool(kSoundEffects, true)) {
    ON1.SetChecked(false);
    OFF1.SetChecked(true);
    BGM_Btn1.SetCaption(QStringLiteral("効果音 OFF"));
  }
  if (Kept.settings().Bool(QStringLiteral("auto-advance"), false)) SetAutoMode(true);
}

void TForm1::FormClose() {
  // Stop every timer: the pack and pictures are released here, and no tick may follow.
  for (plat::Timer* t : {&G_Timer, &CG_Timer, &Play_Timer, &Koma_Timer, &Skip_Timer, &Auto_Timer})
    if (t->Enabled()) t->SetEnabled(false);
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
  NewGame(2);
}

void TForm1::ReSet_Btn1Click() {
  if (G_Timer.Enabled()) return;
  if (Play_Timer.Enabled()) Play_Timer.SetEnabled(false);
  if (Koma_Timer.Enabled()) Koma_Timer.SetEnabled(false);
  // 戻る can cut the opening (Koma_Timer at 250 ms) or a move's flips (Play_Timer at
  // 100 ms) short. Both timers get the intervals those animations leave at their end, so
  // the next match's reveal steps at 50 ms and its computer moves 400 ms after a turn.
  if (Koma_Timer.Interval() == 250) Koma_Timer.SetInterval(50);
  if (Play_Timer.Interval() == 100) Play_Timer.SetInterval(400);
  NewGame(3);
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
  Kept.settings().SetBool(kSoundEffects, ON1.Checked());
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
  Rv.ComputerLevel = ChooseInGroup(item, {&L_1, &L_2, &L_3, &L_4, &L_5});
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
                                "ウィンドウを隠す: H / 右クリック / 中クリック")
                     .arg(QString::fromLatin1(kGameVersion)));
}
