// TForm1, the game's one window. It owns all game state as plain records and fixed
// arrays, and every operation of the game is one of its methods. Each layer defines its
// methods in its own files:
//   app/    form.cpp (creation, close, menu commands), scene.cpp (scene controller),
//           pointer.cpp (pointer input, hit areas, button looks), keys.cpp (page keys,
//           the wheel and skipping pages already read), reader.cpp (looking back at
//           earlier pages, turning pages by themselves, hiding the message window),
//           keep.cpp (what is kept between runs: settings, pages read, pictures seen),
//           choices.cpp (each screen's buttons and choices), focus.cpp (the keyboard's
//           focus on them), access.cpp (what the screen says to assistive technology)
//   gfx/    pack.cpp (asset pack and drawing primitives), transition.cpp (wipes, tinted
//           panels), text_style.cpp, sound.cpp
//   story/  title.cpp (logo, heroine choice, ending)
//   match/  setup.cpp (board screen, colour choice, turn order, opening), turn.cpp (turn
//           cycle, flips, counters, the board painter), result.cpp (judgement, hand-over)
// The Reversi engine (reversi/) is plain C++ without Qt; the window holds its state.
#pragma once
#include <QString>
#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>

#include "app/access.h"
#include "app/focus.h"
#include "app/keep.h"
#include "gfx/pack_layout.h"
#include "platform/bitmap.h"
#include "platform/host.h"
#include "platform/menu.h"
#include "platform/stream.h"
#include "platform/string_list.h"
#include "platform/timer.h"
#include "reversi/random_source.h"
#include "reversi/reversi.h"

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

class TForm1 {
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
  void Exit_Btn1Click();
  void ON1Click(plat::MenuItem& item);
  void L_1Click(plat::MenuItem& item);
  void Jun_1Click(plat::MenuItem& item);
  void Col_0Click(plat::MenuItem& item);
  void W_Btn1Click(plat::MenuItem& item);
  void Auto_Btn1Click();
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

  // ---- app/keys.cpp: page keys, the wheel, and skipping pages already read
  void KeyDown(plat::Key key);
  void KeyUp(plat::Key key);
  void WheelTurned(int notches);
  void SkipHold(bool held);
  void PressPageButton();
  void SkipContinue();
  void Skip_TimerTimer();
  void SkipPageShown(uint16_t firstLine);
  void SkipPictureShown(uint16_t tagLine);
  void SkipSceneEnter();
  void SkipSceneReady();
  void StopSkip();
  void DrawSkipMark();
  void HideSkipMark();

  // ---- app/reader.cpp: looking back, pages that turn by themselves, the hidden window
  // The kinds of mark in the tab on the message window's top edge.
  enum : int { mkNone = 0, mkSkip = 1, mkAuto = 2, mkBack = 3 };
  bool ReaderReady() const;
  bool ReaderAway() const { return LookBack > 0 || WindowHidden; }
  bool ReaderPress(plat::MouseButton button);
  bool ReaderKey(plat::Key key);
  bool ReaderWheel(int notches);
  void LookFurther();
  void LookNearer();
  void LeaveLookBack();
  void DrawLookBack();
  void HideWindow();
  void ShowWindowAgain();
  void SetAutoMode(bool on);
  // The player's own choice of auto mode (the A key, the オート item): set and kept.
  void ChooseAutoMode(bool on);
  void AutoPageShown(int chars);
  void AutoRestart();
  void Auto_TimerTimer();
  void ReaderSceneEnter();
  void ReaderSceneReady();
  void ForgetPages();
  void ShowMark(int kind, int number = 0);
  void HideMark();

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
  plat::Timer Skip_Timer;  // the pause before a page already read turns by itself
  plat::Timer Auto_Timer;  // the pause before a page turns by itself in auto mode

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
  plat::MenuItem Auto_Btn1{QStringLiteral("オート")};  // checked: pages turn by themselves
  plat::MenuItem Lev_Btn1{QStringLiteral("レベル 普通")};
  plat::MenuItem L_1{QStringLiteral("楽"), 1};
  plat::MenuItem L_2{QStringLiteral("簡単"), 2};
  plat::MenuItem L_3{QStringLiteral("普通"), 3};
  plat::MenuItem L_4{QStringLiteral("難しい"), 4};
  plat::MenuItem L_5{QStringLiteral("困難"), 5};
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

  // ---- what has been read: the script lines that began a page or held a picture tag
  // when they were shown, in this run and, for the same script text, in earlier runs.
  // Line numbers stay the same when a route is read again from the title; reading another
  // script forgets them.
  std::set<uint16_t> ReadLines;
  bool SkipCtrlHeld = false;   // Ctrl held
  bool Skipping = false;       // read pages turn by themselves
  bool PageWasRead = false;    // the page on the screen had been read before
  bool PictureWasRead = false; // the picture being shown had been seen from its tag before

  // ---- the reader's comforts (app/reader.cpp)
  // Every page shown since 最初から, oldest first, as the script lines it was drawn from:
  // its first line and how many lines it has. Redrawn from these, a page looks as it
  // did. The oldest pages go once there are kPageLogSize.
  struct TPageRecord {
    uint16_t First;
    uint8_t Lines;
  };
  static constexpr size_t kPageLogSize = 1000;
  std::deque<TPageRecord> PageLog;
  int LookBack = 0;            // 0: the live page; n: looking at the page n before it
  bool WindowHidden = false;   // the message window is hidden, the scene shows whole
  plat::Bitmap LivePage;       // the live page's screen while looking back or hidden
  plat::FontSettings LiveFont; // the screen's text settings of the live page
  plat::BrushSettings LiveBrush;
  bool AutoMode = false;       // pages turn by themselves after a pause (the オート item)
  int AutoChars = -1;          // characters on the live page, for the pause; -1: no page
  int MarkShown = mkNone;      // the mark in the tab on the message window's edge
  plat::Rect MarkRect;
  plat::Bitmap MarkUnder;      // the screen under the mark's tab

  // ---- the keyboard's focus on the screens' choices (app/focus.cpp), and what the
  // screen says to assistive technology (app/access.cpp)
  Focus Keys{*this};
  Access Speech{*this};

  // ---- assets: made by OpenAssets and LoadScript, released at close
  std::unique_ptr<plat::ReadStream> AssetPack;
  std::unique_ptr<plat::Bitmap> BackBuffer;
  std::unique_ptr<plat::Bitmap> MiniBoard;
  std::unique_ptr<plat::Bitmap> TallyIcon;
  std::unique_ptr<plat::Bitmap> TurnMarker;
  std::unique_ptr<plat::StringList> ScriptLines;
};
