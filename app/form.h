// TForm1, the game's one window. It owns all game state as plain records and fixed
// arrays, and every operation of the game is one of its methods. Each layer defines its
// methods in its own files:
//   app/    form.cpp (creation, close, menu commands, what the reader sees of the
//           window), scene.cpp (scene controller), pointer.cpp (pointer input, hit
//           areas, button looks), keys.cpp (page keys and the wheel)
//           board_aids.cpp (the opponent's strength, play by keys, the board's markers: a
//           room of its own, BoardAids)
//           choices.cpp (each screen's buttons and choices), focus.cpp (the keyboard's
//           focus on them), access.cpp (what the screen says to assistive technology)
//   gfx/    pack.cpp (asset pack and drawing primitives), transition.cpp (wipes, tinted
//           panels), text_style.cpp, sound.cpp
//   story/  title.cpp (logo, heroine choice, ending); gallery.cpp (the gallery's pictures
//           shown whole, a room of its own: GalleryViewer)
//   match/  setup.cpp (board screen, colour choice, turn order, opening), turn.cpp (turn
//           cycle, flips, counters, the board painter), result.cpp (judgement, hand-over)
// The Reversi engine (reversi/) is plain C++ without Qt; the window holds its state.
// What goes beyond that design lives in rooms of its own, each one member here: the
// reader's comforts (app/reader.h: looking back, auto, hiding the window, the skip) and
// what is kept between runs (app/keep.h).
#pragma once
#include <QString>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "app/access.h"
#include "app/focus.h"
#include "app/board_aids.h"
#include "app/keep.h"
#include "app/reader.h"
#include "app/save_screen.h"
#include "gfx/pack_layout.h"
#include "platform/bitmap.h"
#include "platform/host.h"
#include "platform/menu.h"
#include "platform/stream.h"
#include "platform/string_list.h"
#include "platform/timer.h"
#include "reversi/random_source.h"
#include "reversi/reversi.h"
#include "story/gallery.h"

// Scene numbers (9 is not used).
enum TScene : int32_t {
  scBoot = 0,
  scTitle = 1,
  scGallery = 2,
  scMatchSetup = 3,
  scHeroineChoice = 4,
  scPicture = 5,
  scStory = 6,
  scEnding = 7,
  scMatchLost = 8,
  scOrderChoice = 10,
  scMatch = 11,
};

enum TRoute : uint8_t { rtNone = 0, rtHeroine = 1 };

// Hit codes: what a press took. 1, 3, 4, 5 and 9 are also DrawButton kinds.
enum : int32_t {
  hcNone = 0,
  hcStart = 1,
  hcGallery = 3,
  hcExit = 4,
  hcNextPage = 5,
  hcPass = 9,
  hcOrderRandom = 17,
  hcOrderFirst = 18,
};

// Button states of DrawButton.
enum : int32_t { bsNormal = 0, bsPressed = 1, bsHover = 2 };

// Match phases (the turn cycle's state); 1 and 2 are also the side to move.
enum : int32_t {
  mpIdle = 0,
  mpPlayer = 1,
  mpComputer = 2,
  mpPlayerFlips = 3,
  mpComputerFlips = 4,
  mpToPlayer = 5,
  mpComputerPassed = 6,
  mpDecided = 8,
  mpPlayerFlipped = 9,
  mpComputerFlipped = 10,
  mpPlayerMustPass = 11,
};

// The game-wide state, one record for the whole run.
struct TGameState {
  int32_t Scene = scBoot;
  uint8_t Route = rtNone;
  uint8_t Chapter = 0;
  uint8_t PictureNo = 0;
  uint16_t ScriptCursor = 0;    // 0: not yet placed in the current chapter
  int32_t PictureSeen[3] = {};  // indexed 1 and 2
  int32_t HitCode = 0;
  uint8_t OrderMode = 0;        // 0 not chosen, 1 random, 2 player first
  uint8_t Heroine = 0;          // 0 first, 1 second, 2 none
};

extern const char* const kGameVersion;

class TForm1 : private ReaderWindow {
 public:
  explicit TForm1(plat::Host& host);
  ~TForm1();
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // Binds the window's events and menu to the host and runs FormCreate through the
  // host's error boundary. An error during creation leaves an open, inert window.
  void Create();

  // ---- app/form.cpp: the window, its creation and close, the menu commands
  void FormCreate();
  void FormClose();
  void Start_Btn1Click();
  void ReStart_Btn1Click();
  void ReSet_Btn1Click();
  // The match's turn and animation timers stopped, as 戻る stops them.
  void StopMatch();
  void Exit_Btn1Click();
  void ON1Click(plat::MenuItem& item);
  // A volume step chosen: checked, shown in 音量's caption, handed to the host and kept.
  void Vol_Click(plat::MenuItem& item);
  void L_1Click(plat::MenuItem& item);
  void Jun_1Click(plat::MenuItem& item);
  void Col_0Click(plat::MenuItem& item);
  void W_Btn1Click(plat::MenuItem& item);
  void Auto_Btn1Click();
  void LastMove_Btn1Click();
  void Legal_Btn1Click();
  void TEXT1Click();
  void About_Btn1Click();

  // ---- app/scene.cpp: the scene controller
  void G_TimerTimer();
  void SceneEnter(int32_t scene);
  void SceneReady(int32_t scene);
  void SceneChangeFailed();
  void SetScene(int32_t scene, uint8_t route);
  void NewGame(int kind);
  void UpdateMenus(int kind);

  // ---- app/pointer.cpp: pointer input, hit areas and button looks
  void ImageBaMouseDown(plat::MouseButton button, int x, int y);
  // A press as the pointer gives it (app/form.cpp): the gallery and the reader first.
  void ScreenPress(plat::MouseButton button, int x, int y);
  void ImageBaMouseMove(int x, int y);
  void ImageBaMouseUp(plat::MouseButton button, int x, int y);
  int32_t HitArea(int x, int y) const;
  static int BoardCoord(int value, int axis);
  void DrawButton(int32_t value, int32_t kind);
  void TurnPage();
  struct Point {
    int x, y;
  };
  static Point ThumbPos(int n, int where);

  // ---- app/keys.cpp: page keys and the wheel (the reader sees them first)
  void KeyDown(plat::Key key);
  void KeyUp(plat::Key key);
  void WheelTurned(int notches);
  void PressPageButton();

  // ---- gfx/pack.cpp: the asset pack and the drawing primitives
  void OpenAssets();
  void LoadScreen(int32_t offset);
  void CopyPackRect(const plat::Rect& src, const plat::Rect& dst, int32_t offset, uint8_t target);
  void DrawPackImage(int x, int y, int32_t offset, uint8_t target);
  void DrawPackSprite(const plat::Rect& src, const plat::Rect& dst, int32_t offset, uint8_t target);
  void LoadPicture(int32_t offset, int kind);
  void LoadScript();
  // Reads the picture at `offset` (rewinding the pack first) into a new picture.
  std::unique_ptr<plat::Bitmap> ReadPackPicture(int32_t offset);
  // Only the rows of the picture at `offset` that `src` covers; `inRows` gets `src` in
  // the coordinates of the rows read.
  std::unique_ptr<plat::Bitmap> ReadPackRows(int32_t offset, const plat::Rect& src, plat::Rect& inRows);
  plat::Bitmap& Target(uint8_t target) { return target == 1 ? *BackBuffer : ImageBa; }

  // ---- gfx/transition.cpp: wipes and tinted panels
  void RunTransition();
  void WipeVertical(plat::Bitmap& from, plat::Bitmap& to, int duration, uint8_t downwards);
  void WipeHorizontal(plat::Bitmap& from, plat::Bitmap& to, int duration, uint8_t leftwards);
  void DrawTintedPanel(int x, int y, const plat::Rect& r, int kind);

  // ---- match/result.cpp: the judgement of a match and the hand-over to the story
  void Play_TimerTimer();
  void JudgeMatch();
  void ShowMatchOutcome();
  void HandOverMatch();

  // ---- gfx/text_style.cpp, gfx/sound.cpp
  void SetTextStyle(unsigned preset);
  void PlayEffect(int number);

  // ---- story/title.cpp: logo, heroine choice, ending
  void ShowBootAndTitle();
  void HeroineChoice(int step, int v);
  void ShowEnding(int step);

  // ---- story/script.cpp: the scenario interpreter and the message window
  uint16_t FindLabel(uint8_t chapter) const;
  static int TagIndex(const std::string& line);
  void RunTag(int tag);
  void ShowPage();
  // Draws the page that begins at line `first`: its window (none on an "end" page), the
  // page button and its lines. With `lines` 0 the page ends as the script says, else it
  // has that many lines. Returns the lines drawn; `chars` gets the characters drawn.
  int DrawPage(long first, int lines, int* chars = nullptr);
  void DrawMessageWindow();

  // ---- story/picture.cpp: pictures, scrolling and the gallery
  void ShowPicture(uint8_t n);
  void CG_TimerTimer();
  // Notes that the screen shows the picture's current view (after the picture's wipe).
  void NoteViewShown();
  void EndPicture();
  void ShowGallery();

  // ---- match/setup.cpp: the board screen, colour choice, turn order and the opening
  void PrepareBoardScreen(int kind);
  void DrawBoardHeader(int kind);
  void SetupStep(int kind);
  void ShowPrompt(int kind);
  void DrawTurnMarker(int kind);
  void StartMatch();

  // ---- match/turn.cpp: the turn cycle, flip animation, counters and the board painter
  void Koma_TimerTimer();
  void AnimateStep(int step);
  void ComputerTurn();
  void StartTurn(int side);
  void GiveTurn(int side);
  void PlacePiece(int value);
  void DrawTally(int side);
  void CountPieces();
  void DrawCount(int side, int value);
  void DrawCell(int x, int y, int code);
  void TurnTickFailed();

  // ---- the window and its components
  plat::Host& host;
  int Tag = 0;                    // 1 when the start failed (no data pack)
  QString Caption = QStringLiteral("Form1");
  plat::Bitmap ImageBa{640, 480};  // the game screen: what the window shows
  plat::Bitmap ImageCG;            // the hidden picture view
  plat::Timer G_Timer;
  plat::Timer CG_Timer;
  plat::Timer Play_Timer;
  plat::Timer Koma_Timer;

  // The menu tree (captions, tags and checks as designed; FormCreate hides some).
  plat::MenuItem Game_Btn1{QStringLiteral("GAME")};
  plat::MenuItem Start_Btn1{QStringLiteral("最初から")};
  plat::MenuItem ReStart_Btn1{QStringLiteral("続きから")};
  plat::MenuItem ReSet_Btn1{QStringLiteral("戻る")};
  plat::MenuItem Exit_Btn1{QStringLiteral("終了")};
  plat::MenuItem Save_Btn1{QStringLiteral("セーブ")};
  plat::MenuItem Load_Btn1{QStringLiteral("ロード")};
  plat::MenuItem N1{QStringLiteral("設定")};
  plat::MenuItem BGM_Btn1{QStringLiteral("効果音 ON")};
  plat::MenuItem ON1{QStringLiteral("ON"), 1};
  plat::MenuItem OFF1{QStringLiteral("OFF"), 2};
  // The effects' volume in five steps, each item's tag its percent.
  plat::MenuItem Vol_Btn1{QStringLiteral("音量 100%")};
  plat::MenuItem Vol_0{QStringLiteral("0%"), 0};
  plat::MenuItem Vol_25{QStringLiteral("25%"), 25};
  plat::MenuItem Vol_50{QStringLiteral("50%"), 50};
  plat::MenuItem Vol_75{QStringLiteral("75%"), 75};
  plat::MenuItem Vol_100{QStringLiteral("100%"), 100};
  plat::MenuItem Auto_Btn1{QStringLiteral("オート")};  // checked: pages turn by themselves
  plat::MenuItem Lev_Btn1{QStringLiteral("レベル おまかせ")};
  // おまかせ: the story's own rule, level 3 in every match (the default).
  plat::MenuItem L_0{QStringLiteral("おまかせ"), 0};
  plat::MenuItem L_1{QStringLiteral("楽"), 1};
  plat::MenuItem L_2{QStringLiteral("簡単"), 2};
  plat::MenuItem L_3{QStringLiteral("普通"), 3};
  plat::MenuItem L_4{QStringLiteral("難しい"), 4};
  plat::MenuItem L_5{QStringLiteral("困難"), 5};
  plat::MenuItem L_6{QStringLiteral("最強"), 6};  // level 6, the search
  // The board's markers, each checked or not: the last piece placed, the player's legal cells.
  plat::MenuItem LastMove_Btn1{QStringLiteral("最後の一手に印")};
  plat::MenuItem Legal_Btn1{QStringLiteral("置ける場所に点")};
  plat::MenuItem Jun_Btn{QStringLiteral("順番設定")};
  plat::MenuItem Jun_1{QStringLiteral("通常　ランダム"), 1};
  plat::MenuItem Jun_2{QStringLiteral("先攻　固定"), 2};
  plat::MenuItem K_col_Btn{QStringLiteral("駒色　設定")};
  plat::MenuItem Col_1{QStringLiteral("黄"), 1};
  plat::MenuItem Col_2{QStringLiteral("紫"), 2};
  plat::MenuItem Col_3{QStringLiteral("赤"), 3};
  plat::MenuItem Col_4{QStringLiteral("黄緑"), 4};
  plat::MenuItem Col_0{QStringLiteral("指定無"), 0};
  plat::MenuItem About_Btn1{QStringLiteral("バージョン情報")};
  plat::MenuItem War_Btn1{QStringLiteral("勝敗")};
  plat::MenuItem W_Btn1{QStringLiteral("勝ち"), 1};
  plat::MenuItem D_Btn1{QStringLiteral("引き分け"), 2};
  plat::MenuItem L_Btn1{QStringLiteral("負け"), 3};
  plat::MenuItem TEXT1{QStringLiteral("TEXT読込")};
  // The menu bar's top-level items in bar order.
  std::vector<plat::MenuItem*> MenuBar() ;

  // ---- game state
  TGameState State;
  bool PressTaken = false;  // the last left press passed the input guards (its release may act)
  // The title button lit on the screen by the pointer (hcNone: none, the buttons show as
  // in BackBuffer), or kTitleLitUnknown when something else drew there: the next move
  // then draws the whole button area again.
  static constexpr int32_t kTitleLitUnknown = -1;
  int32_t TitleLit = kTitleLitUnknown;
  int32_t ScrollX = 0, ScrollY = 0;   // the picture view's top-left
  // The view the last scroll tick put on the screen, with the versions of the screen
  // and the picture right after it (see CG_TimerTimer).
  struct ShownView {
    int32_t x = 0, y = 0;
    uint64_t screen = 0, picture = 0;
  };
  ShownView LastView;
  ReversiState Rv{};                  // Board, Marks, EvalTable, SelX, SelY, MatchPhase, ComputerLevel
  uint8_t PieceColour = 0;
  int32_t OrderDraw = 0;
  uint8_t FirstMover = 0;
  uint8_t MatchResult = 0;
  int32_t PlayerCount = 0, ComputerCount = 0;
  int32_t TallyPlayer = 0, TallyComputer = 0;
  // Failed ticks of Play_Timer and Koma_Timer since the player last acted (TurnTickFailed).
  int TurnFaults = 0;
  // The turn-order draw and the computer's choices; re-seeded from the time of day
  // before every draw, so each run plays differently.
  ClockSeededRandom Random{[this] { return host.TimeOfDayMs(); }};

  // ---- what is kept between runs: the settings, the pages read and the pictures seen.
  // Without Kept.Open (a fresh run, and the tests) nothing is read or written.
  keep::Store Kept;
  void ApplyKept();


  // ---- the reader's comforts: looking back, auto, the hidden window, the skip, the tab
  Reader Reading{host, *this};

  // ---- the gallery's pictures shown whole (story/gallery.h)
  GalleryViewer Gallery{*this};

  // ---- the keyboard's focus on the screens' choices (app/focus.cpp), and what the
  // screen says to assistive technology (app/access.cpp)
  Focus Keys{*this};
  Access Speech{*this};

  // ---- saving and loading the story's place: the save and load screen, F5 and F9,
  // 続きから (app/save_screen.h)
  SaveScreen Saving{*this};

  // ---- assets: made by OpenAssets and LoadScript, released at close
  std::unique_ptr<plat::ReadStream> AssetPack;
  std::unique_ptr<plat::Bitmap> BackBuffer;
  std::unique_ptr<plat::Bitmap> MiniBoard;
  std::unique_ptr<plat::Bitmap> TallyIcon;
  std::unique_ptr<plat::Bitmap> TurnMarker;
  std::unique_ptr<plat::StringList> ScriptLines;

  // ---- the opponent's strength, play by keys and the board's markers (app/board_aids.h).
  // Last of the members, so that its thread has stopped before anything else goes.
  BoardAids Aids{*this};

 private:
  // ---- app/form.cpp: what the reader sees of the window
  Moment ReaderMoment() const override;
  plat::Bitmap& ReaderScreen() override { return ImageBa; }
  const plat::Bitmap& ReaderScene() const override { return *BackBuffer; }
  void ReaderDrawPage(uint16_t first, int lines) override { DrawPage(first, lines); }
  void ReaderTint(const plat::Rect& r) override { DrawTintedPanel(r.Left, r.Top, r, 0); }
  void ReaderPressPage() override { PressPageButton(); }
  void ReaderPressPicture() override;
  void ReaderTookPress() override { PressTaken = false; }
  bool ReaderLineRead(uint16_t line) override;
  void ReaderAutoChanged(bool on) override;
};
