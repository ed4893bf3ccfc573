// The board for a player at the keyboard: a whole match played by keys alone against
// the strongest opponent, seen only on the screen (the game's own data, read against the
// pack's pictures); the key cursor and the two markers compared pixel by pixel with the
// cells where they must be; the final count kept on the lost match's screen; and the
// 設定 choices kept on disk for the next run.
#include <gtest/gtest.h>

#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <thread>

#include "app/form.h"
#include "platform/qt_host.h"
#include "platform/sim_host.h"
#include "scripted_player.h"
#include "tests/match/match_fixture.h"
#include "tests/support/qt_game.h"

namespace {

using model::Board;
using model::Cell;
using plat::Key;
using seen::Scene;

// The looks the board draws over a cell, as a player sees them.
constexpr uint32_t kDotFill = 0xFFF0B0, kDotRim = 0x302010;
constexpr uint32_t kLastFill = 0xE02828, kLastRim = 0xFFFFFF;
constexpr uint32_t kCursorEdge = 0x201000, kCursorFill = 0xFFC020;

constexpr Key kColumnKeys[9] = {Key::A, Key::A, Key::B, Key::C, Key::D, Key::E, Key::F, Key::G, Key::H};
constexpr Key kRowKeys[9] = {Key::Digit1, Key::Digit1, Key::Digit2, Key::Digit3, Key::Digit4,
                             Key::Digit5, Key::Digit6, Key::Digit7, Key::Digit8};

class BoardKeys : public ::testing::Test {
 protected:
  BoardKeys() : host(TOWAREZE_BUILD_DIR), form(host), you(host, form) { form.Create(); }
  void SetUp() override { ASSERT_EQ(form.Tag, 0) << "the game's data is missing from the build folder"; }

  uint32_t Px(int x, int y) const { return form.ImageBa.Pixel(x, y); }
  QImage Shot() const { return form.ImageBa.Image().copy(); }
  static uint32_t At(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }

  // Runs the game until it waits for the player or the match is over. Level 6 thinks on
  // a thread of the real clock while the simulated clock stands: between ticks the test
  // gives it real time.
  void WaitForPlayer() {
    for (int i = 0; i < 60000; ++i) {
      if (host.Idle() || form.State.Scene != scMatch || form.Rv.MatchPhase == mpDecided) return;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      host.Advance(10);
    }
    FAIL() << "the game never waited for the player";
  }

  // The cursor's frame on cell (x, y): the outer line dark, the two inside it gold.
  bool CursorOn(int x, int y) const {
    const int l = seen::CellLeft(x), t = seen::CellTop(y);
    for (int i : {0, 17, 49}) {
      if (Px(l + i, t) != kCursorEdge || Px(l + i, t + 49) != kCursorEdge) return false;
      if (Px(l, t + i) != kCursorEdge || Px(l + 49, t + i) != kCursorEdge) return false;
      if (Px(l + 1, t + 25) != kCursorFill || Px(l + 2, t + 25) != kCursorFill) return false;
      if (Px(l + 25, t + 48) != kCursorFill) return false;
    }
    return true;
  }
  int CursorCells() const {
    int n = 0;
    for (int y = 1; y <= 8; ++y)
      for (int x = 1; x <= 8; ++x) n += CursorOn(x, y);
    return n;
  }
  bool DotOn(int x, int y) const {
    const seen::Point c = seen::CellCentre(x, y);
    return Px(c.x, c.y) == kDotFill && Px(c.x + 5, c.y) == kDotRim && Px(c.x, c.y - 5) == kDotRim;
  }
  bool LastMarkOn(int x, int y) const {
    const int l = seen::CellLeft(x), t = seen::CellTop(y);
    return Px(l + 25, t + 25) == kLastFill && Px(l + 20, t + 25) == kLastRim && Px(l + 29, t + 20) == kLastRim;
  }

  // The cell empty on `before` that is not on `after`: the piece just placed (it may
  // read as no piece look, with a mark over it).
  static Cell Placed(const Board& before, const Board& after) {
    for (int y = 1; y <= 8; ++y)
      for (int x = 1; x <= 8; ++x)
        if (before.At(x, y) == model::kEmpty && after.At(x, y) != model::kEmpty) return {x, y};
    return {0, 0};
  }

  // Puts the cursor on `c` by keys: the column's letter, a neighbouring row's digit and
  // one arrow to the right row, checking the cursor on the screen at each step.
  void CursorTo(Cell c) {
    host.Tap(kColumnKeys[c.x]);
    const int nearRow = c.y < 8 ? c.y + 1 : c.y - 1;
    host.Tap(kRowKeys[nearRow]);
    EXPECT_TRUE(CursorOn(c.x, nearRow)) << "after the column letter and row digit";
    host.Tap(c.y < 8 ? Key::Up : Key::Down);
    EXPECT_TRUE(CursorOn(c.x, c.y)) << "after the arrow";
    EXPECT_EQ(CursorCells(), 1);
  }

  plat::SimHost host;
  TForm1 form;
  player::Player you;
};

// A whole match against level 6, by keys alone: each move of the player put on the cell
// with letter, digit and arrow and placed with Enter, a pass by Enter on the pass button;
// after each turn the screen shows exactly the player's move and one legal reply. The
// match is lost (the player takes the move that turns most, the computer searches) and
// the lost match's screen still shows the final count beside the banner.
TEST_F(BoardKeys, AWholeMatchByKeysAloneAgainstTheStrongest) {
  ASSERT_TRUE(host.ClickMenu(form.L_6));
  form.Aids.SetThinkMs(30);  // the search's time, kept short for the test
  you.ToMatch(2, 0);
  ASSERT_FALSE(HasFatalFailure());
  int moves = 0, replies = 0, passes = 0;
  Board last;
  for (int turn = 0; turn < 70 && you.SeenScene() == Scene::Match; ++turn) {
    WaitForPlayer();
    if (you.SeenScene() != Scene::Match) break;
    if (form.Rv.MatchPhase == mpDecided) {  // the computer's move or pass ended it
      last = you.SeenBoard();
      break;
    }
    ASSERT_TRUE(you.PlayersTurnShown()) << "turn " << turn << " phase " << form.Rv.MatchPhase << " scene "
                                        << seen::SceneName(you.SeenScene()) << " turn shown " << you.Seen().TurnShown();
    const Board before = you.SeenBoard();
    last = before;
    const std::vector<Cell> legal = model::Moves(before, model::kPlayer);
    Board mine = before;
    if (legal.empty()) {
      ASSERT_TRUE(you.Seen().PassButtonShown());
      ++passes;
      host.Tap(Key::Enter);
    } else {
      Cell pick = legal.front();
      size_t most = 0;
      for (const Cell& c : legal)
        if (model::Flips(before, c.x, c.y, model::kPlayer).size() > most) {
          most = model::Flips(before, c.x, c.y, model::kPlayer).size();
          pick = c;
        }
      CursorTo(pick);
      model::Play(mine, pick.x, pick.y, model::kPlayer);
      host.Tap(turn % 2 ? Key::Space : Key::Enter);
      ++moves;
    }
    WaitForPlayer();
    if (you.SeenScene() != Scene::Match) {
      last = mine;
      break;
    }
    const bool decided = form.Rv.MatchPhase == mpDecided;
    const Board after = you.SeenBoard();
    last = after;
    if (after != mine) {
      ASSERT_TRUE(model::IsOneMove(mine, after, model::kComputer))
          << "not the player's move and one legal reply:\nmine  " << mine.Text() << "\nafter " << after.Text();
      ++replies;
    } else {
      ASSERT_TRUE(model::Moves(mine, model::kComputer).empty()) << "the computer passed with a move left";
    }
    if (decided) break;
  }
  EXPECT_GT(moves, 8);
  EXPECT_GT(replies, 8);
  ASSERT_EQ(form.MatchResult, 3) << "level 6 lost to the greedy player: " << last.Text();

  // The lost match's screen: the banner over the board, and the counters as they stood.
  for (int i = 0; i < 400 && you.SeenScene() != Scene::MatchLost; ++i) host.Advance(10);
  ASSERT_EQ(you.SeenScene(), Scene::MatchLost);
  const seen::Screen lost = you.Seen();
  EXPECT_EQ(lost.Counter(1), last.Count(model::kPlayer));
  EXPECT_EQ(lost.Counter(2), last.Count(model::kComputer));
}

// The cursor and the markers, pixel by pixel, on the player's first turn and after the
// first exchange of moves; with both markers off the board is as it was.
TEST_F(BoardKeys, CursorAndMarkersDrawnOnTheirCellsOnly) {
  you.ToMatch(2, 1);
  ASSERT_FALSE(HasFatalFailure());
  WaitForPlayer();
  const QImage plain = Shot();
  const Board before = you.SeenBoard();  // every cell reads as a piece or the empty board
  const std::vector<Cell> legal = model::Moves(before, model::kPlayer);
  ASSERT_EQ(legal.size(), 4u);

  // The legal cells get their dots, and no other cell changes.
  ASSERT_TRUE(host.ClickMenu(form.Legal_Btn1));
  for (int y = 1; y <= 8; ++y)
    for (int x = 1; x <= 8; ++x) {
      const bool isLegal = std::find(legal.begin(), legal.end(), Cell{x, y}) != legal.end();
      EXPECT_EQ(DotOn(x, y), isLegal) << x << "," << y;
      if (!isLegal) {
        const seen::Point c = seen::CellCentre(x, y);
        EXPECT_EQ(Px(c.x, c.y), At(plain, c.x, c.y)) << x << "," << y;
      }
    }
  const QImage dotted = Shot();

  // A key shows the cursor; the pointer moving takes it away again.
  host.Tap(Key::E);
  host.Tap(Key::Digit6);
  EXPECT_TRUE(CursorOn(5, 6));
  EXPECT_EQ(CursorCells(), 1);
  host.Tap(Key::Right);
  host.Tap(Key::Right);
  host.Tap(Key::Right);
  host.Tap(Key::Right);  // stops at the edge
  EXPECT_TRUE(CursorOn(8, 6));
  EXPECT_EQ(CursorCells(), 1);
  host.Move(600, 20);
  EXPECT_EQ(CursorCells(), 0);
  EXPECT_EQ(Shot(), dotted) << "the cursor left something behind";

  // Both markers off: the board exactly as before.
  ASSERT_TRUE(host.ClickMenu(form.Legal_Btn1));
  EXPECT_EQ(Shot(), plain);

  // The last move: the player's by keys, then the computer's reply.
  ASSERT_TRUE(host.ClickMenu(form.LastMove_Btn1));
  const Cell first = legal.front();
  CursorTo(first);
  host.Tap(Key::Enter);
  Board mine = before;
  model::Play(mine, first.x, first.y, model::kPlayer);
  EXPECT_TRUE(LastMarkOn(first.x, first.y)) << "the player's piece just placed";
  WaitForPlayer();
  const seen::Screen s = you.Seen();
  Board after;
  for (int y = 1; y <= 8; ++y)
    for (int x = 1; x <= 8; ++x) after.Set(x, y, s.CellAt(x, y, you.look));
  const Cell reply = Placed(mine, after);
  ASSERT_NE(reply.x, 0) << "no reply read: " << after.Text();
  int marked = 0;
  for (int y = 1; y <= 8; ++y)
    for (int x = 1; x <= 8; ++x) {
      const bool isReply = x == reply.x && y == reply.y;
      EXPECT_EQ(LastMarkOn(x, y), isReply) << x << "," << y;
      marked += LastMarkOn(x, y);
      if (!isReply) EXPECT_GE(after.At(x, y), 0) << "a stray look on " << x << "," << y;
    }
  EXPECT_EQ(marked, 1);
  EXPECT_EQ(after.At(reply.x, reply.y), -1) << "the marker lies over the piece's look";
  after.Set(reply.x, reply.y, model::kComputer);
  EXPECT_TRUE(model::IsOneMove(mine, after, model::kComputer));
}

// The 設定 choices in the real window, saved at once and read back by the next run;
// a fresh run has the defaults: おまかせ, no markers.
TEST(BoardChoicesKept, OpponentAndMarkersSurviveARestart) {
  QTemporaryDir root;
  const keep::Places places{root.path() + "/config", root.path() + "/data"};
  {
    fixture::QtGame game(fixture::PackRecipe(), &places);
    TForm1& f = *game.form;
    for (plat::MenuItem* m : {&f.L_6, &f.LastMove_Btn1, &f.Legal_Btn1}) game.host->ActionOf(m)->trigger();
    f.Kept.Flush();  // the store saves in the background: what is on disk once it has
    QFile file(places.configDir + "/settings.txt");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.startsWith("towareze settings 1\n")) << text.toStdString();
    for (const char* line : {"\nopponent-level=6\n", "\nmark-last-move=on\n", "\nmark-legal-cells=on\n"})
      EXPECT_TRUE(text.contains(line)) << line << " in\n" << text.toStdString();
  }
  {
    fixture::QtGame game(fixture::PackRecipe(), &places);
    TForm1& f = *game.form;
    EXPECT_TRUE(game.host->ActionOf(&f.L_6)->isChecked());
    EXPECT_FALSE(game.host->ActionOf(&f.L_0)->isChecked());
    EXPECT_TRUE(game.host->ActionOf(&f.LastMove_Btn1)->isChecked());
    EXPECT_TRUE(game.host->ActionOf(&f.Legal_Btn1)->isChecked());
    EXPECT_EQ(f.Lev_Btn1.Caption(), QStringLiteral("レベル 最強"));
    EXPECT_EQ(f.Aids.MatchLevel(), 6);
    game.host->ActionOf(&f.L_0)->trigger();
    game.host->ActionOf(&f.Legal_Btn1)->trigger();
  }
  {
    fixture::QtGame game(fixture::PackRecipe(), &places);
    TForm1& f = *game.form;
    EXPECT_TRUE(game.host->ActionOf(&f.L_0)->isChecked());
    EXPECT_EQ(f.Aids.MatchLevel(), 3) << "おまかせ: the story's level 3";
    EXPECT_TRUE(game.host->ActionOf(&f.LastMove_Btn1)->isChecked());
    EXPECT_FALSE(game.host->ActionOf(&f.Legal_Btn1)->isChecked());
  }
  {
    fixture::QtGame game;  // a fresh run
    TForm1& f = *game.form;
    EXPECT_TRUE(game.host->ActionOf(&f.L_0)->isChecked());
    EXPECT_FALSE(game.host->ActionOf(&f.LastMove_Btn1)->isChecked());
    EXPECT_FALSE(game.host->ActionOf(&f.Legal_Btn1)->isChecked());
  }
}

// The key path in the real window: Qt's key events on the game's view put the cursor
// on d3 and place the player's piece there, in the match's own look, with its flip.
TEST(BoardKeysInTheWindow, LetterDigitAndEnterPlayAMove) {
  using fixture::WaitFor;
  fixture::QtGame game(matchfx::MatchPack());
  TForm1& f = *game.form;
  QWidget* view = game.host->ScreenView();
  ASSERT_TRUE(WaitFor([&] { return f.State.Scene == scTitle && !f.G_Timer.Enabled(); }, 10000));
  ASSERT_TRUE(QTest::qWaitForWindowActive(game.host->Window()));
  f.State.OrderMode = 2;  // the player moves first
  f.State.Heroine = 0;
  f.State.Chapter = 1;
  f.SetScene(scMatchSetup, rtHeroine);
  ASSERT_TRUE(WaitFor([&] { return f.State.Scene == scMatchSetup && !f.G_Timer.Enabled(); }, 10000));
  const seen::Point colour = seen::CellCentre(3, 4);  // colour 1
  f.ImageBaMouseDown(plat::MouseButton::Left, colour.x, colour.y);
  f.ImageBaMouseUp(plat::MouseButton::Left, colour.x, colour.y);
  ASSERT_TRUE(WaitFor([&] { return f.State.Scene == scMatch && f.Rv.MatchPhase == mpPlayer; }, 10000));

  auto px = [&](int x, int y) { return f.ImageBa.Pixel(x, y); };
  const int l = seen::CellLeft(4), t = seen::CellTop(3);
  QTest::keyClick(view, Qt::Key_D);
  QTest::keyClick(view, Qt::Key_3);
  EXPECT_EQ(px(l, t + 25), kCursorEdge);
  EXPECT_EQ(px(l + 1, t + 25), kCursorFill);
  QTest::keyClick(view, Qt::Key_Return);
  // The piece shows at once; the computer's piece on d4 turns over.
  EXPECT_EQ(px(l + 25, t + 25), matchfx::Piece(0, 0));
  ASSERT_TRUE(WaitFor([&] { return f.Rv.MatchPhase != mpPlayerFlips; }, 5000));
  EXPECT_EQ(px(seen::CellLeft(4) + 25, seen::CellTop(4) + 25), matchfx::Piece(0, 0));
  EXPECT_NE(px(l, t + 25), kCursorEdge) << "the cursor goes with the move";
}

}  // namespace
