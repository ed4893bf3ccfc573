// The board set-up: the screen's composition, the colour choice and its preview, the
// turn-order draw and its reveal, and the opening that hands over to the first turn.
#include <QImage>
#include <array>

#include "tests/match/match_fixture.h"

namespace {

using namespace matchfx;

// The side panel's prompt strip, x 460 to the screen's edge, y 116 … 315.
QImage PromptShown(TForm1& f) { return f.ImageBa.Image().copy(460, 116, 180, 200); }
// The strip as the player should see it: the panel from BackBuffer with these lines in
// white 14-point text at x 470 on the rows 170, 195, 230 and 255 ("" leaves a row empty).
using PromptRows = std::array<const char*, 4>;
QImage Prompt(TForm1& f, const PromptRows& rows) {
  plat::Bitmap want(640, 480);
  want.Draw(0, 0, *f.BackBuffer);
  want.Font = {QStringLiteral("ＭＳゴシック"), 14, 0xFFFFFF};
  want.Brush = {plat::BrushStyle::Clear, 0x000000};
  const int top[4] = {170, 195, 230, 255};
  for (int i = 0; i < 4; ++i)
    if (*rows[size_t(i)]) want.TextOut(470, top[i], QString::fromUtf8(rows[size_t(i)]));
  return want.Image().copy(460, 116, 180, 200);
}
const PromptRows kChooseColour = {"", "勝負に使用する", "ボタンを選んでね。", ""};
const PromptRows kPickAMark = {"先攻・後攻を", "決めます。", "どちらかの「！」を", "選んでね。"};
const PromptRows kPlayerFirst = {"先攻です。", "", "勝負スタート！", ""};
const PromptRows kComputerFirst = {"後攻です。", "", "勝負スタート！", ""};

TEST_F(MatchTest, SetUpScreenShowsTheHeroineAndChapterMarksEmptySlotsButtonsAndPrompt) {
  struct Case {
    uint8_t heroine, chapter;
  } cases[] = {{0, 1}, {1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.heroine) * 10 + c.chapter);
    // Left-overs of an earlier match are cleared by the ready phase.
    F().PieceColour = 3;
    F().OrderDraw = 2;
    F().FirstMover = 2;
    F().MatchResult = 3;
    F().TallyPlayer = 40;
    F().TallyComputer = 24;
    ToSetUp(1, c.heroine, c.chapter);
    EXPECT_EQ(Back(570, 20), HeroineMark(c.heroine));
    EXPECT_EQ(Back(600, 20), ChapterMark(c.chapter));
    EXPECT_EQ(Back(435, 80), kBoardScreen);
    EXPECT_EQ(Back(435, 400), kBoardScreen) << "the lit slot of the art is covered";
    EXPECT_EQ(Screen(435, 400), kBoardScreen);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(Cell(3 + k, 4), Piece(0, 2 * k)) << "colour button " << k + 1;
      EXPECT_EQ(Screen(CellLeft(3 + k), CellTop(4)), kBoardScreen) << "keyed corner";
      EXPECT_EQ(Back(CellX(3 + k), CellY(4)), kBoardScreen) << "buttons are on the screen only";
    }
    EXPECT_EQ(F().State.Scene, scMatchSetup);
    EXPECT_EQ(F().PieceColour, 0);
    EXPECT_EQ(F().OrderDraw, 0);
    EXPECT_EQ(F().FirstMover, 0);
    EXPECT_EQ(F().MatchResult, 0);
    EXPECT_EQ(F().TallyPlayer, 0);
    EXPECT_EQ(F().TallyComputer, 0);
    EXPECT_EQ(PromptShown(F()), Prompt(F(), kChooseColour)) << "the colour prompt";
    ASSERT_TRUE(H().ClickMenu(F().ReSet_Btn1));
    H().RunUntilIdle();
  }
}

TEST_F(MatchTest, ColourPreviewFollowsThePointerUntilAColourIsPressed) {
  ToSetUp(1);
  auto preview = [&] { return Screen(494, 401); };
  const uint32_t before = preview();
  H().Move(CellX(2), CellY(4));
  H().Move(CellX(4), CellY(5));
  EXPECT_EQ(preview(), before) << "beside the buttons nothing is previewed";
  for (int k = 1; k <= 4; ++k) {
    H().Move(CellX(k + 2), CellY(4));
    EXPECT_EQ(preview(), Piece(6, 2 * (k - 1))) << k;
    EXPECT_EQ(Back(494, 401), Piece(6, 2 * (k - 1))) << k;
    EXPECT_EQ(Screen(469, 376), kBoardScreen) << "keyed corner";
  }
  H().Move(CellX(4), CellY(4));
  H().Press(CellX(5), CellY(4));  // colour 3, pressed without moving onto it first
  EXPECT_EQ(F().PieceColour, 3);
  H().Move(CellX(6), CellY(4));
  H().Release(CellX(6), CellY(4));
  H().Move(CellX(3), CellY(4));
  EXPECT_EQ(preview(), Piece(6, 2)) << "the last preview before the press stays";
  EXPECT_EQ(Back(494, 401), Piece(6, 2));
}

// Random order: whichever "!" is picked, the reveal shows the order drawn at the colour's
// release, 100 ms a step before any match has opened and 50 ms once one has.
TEST_F(MatchTest, RandomOrderRevealsTheDrawWhicheverMarkIsPicked) {
  struct Case {
    int draw, pick;
  } cases[] = {{2, 3}, {2, 6}, {1, 3}, {1, 6}};
  bool opened = false;
  for (const Case& c : cases) {
    SCOPED_TRACE("draw " + std::to_string(c.draw) + " pick " + std::to_string(c.pick));
    ToSetUp(1);
    FixDraw(c.draw);
    H().Click(CellX(4), CellY(4));  // colour 2
    EXPECT_EQ(F().OrderDraw, c.draw);
    EXPECT_EQ(F().FirstMover, 0);
    EXPECT_EQ(Cell(3, 4), kBoardScreen);
    EXPECT_EQ(Cell(4, 4), Piece(0, 2)) << "only the chosen colour stays";
    EXPECT_EQ(Cell(5, 4), kBoardScreen);
    EXPECT_EQ(Cell(6, 4), kBoardScreen);
    EXPECT_EQ(Cell(3, 6), Frame(0, 0));
    EXPECT_EQ(Cell(6, 6), Frame(0, 1));
    EXPECT_EQ(PromptShown(F()), Prompt(F(), kPickAMark));

    H().sounds.clear();
    H().Click(CellX(c.pick), CellY(6));
    EXPECT_EQ(Effects(H()), std::vector<std::string>{"re_1.wav"});
    const int step = opened ? 50 : 100;
    for (int f = 1; f <= 6; ++f) {
      H().Advance(step - 1);
      EXPECT_EQ(F().Koma_Timer.Tag, 5 + f) << "frame " << f << " not yet";
      H().Advance(1);
      EXPECT_EQ(Cell(c.pick, 6), Frame(f, c.draw - 1)) << "frame " << f;
    }
    const QImage askingPrompt = PromptShown(F());
    H().Advance(step);
    EXPECT_EQ(Cell(c.pick, 6), Frame(6, c.draw - 1)) << "the verdict stays";
    EXPECT_EQ(Cell(9 - c.pick, 6), Frame(0, c.pick == 3 ? 1 : 0)) << "the other mark is left alone";
    EXPECT_EQ(Effects(H()), (std::vector<std::string>{"re_1.wav", "re_3.wav"}));
    EXPECT_EQ(F().State.Scene, scMatch);
    EXPECT_EQ(F().Rv.MatchPhase, mpIdle);
    EXPECT_FALSE(F().Koma_Timer.Enabled());
    EXPECT_TRUE(F().G_Timer.Enabled());
    const QImage verdict = PromptShown(F());
    EXPECT_NE(verdict, askingPrompt);
    EXPECT_EQ(verdict, Prompt(F(), c.draw == 1 ? kPlayerFirst : kComputerFirst)) << "nothing of the question is left";

    // The match screen and the opening; then the side drawn moves first.
    for (int i = 0; i < 5000 && F().Rv.MatchPhase == mpIdle; ++i) H().Advance(1);
    EXPECT_EQ(F().Rv.MatchPhase, c.draw);
    EXPECT_EQ(F().Play_Timer.Enabled(), c.draw == 2);
    if (c.draw == 2 && !opened) {
      // The first match of the run: the computer's move comes 500 ms after the opening.
      H().Advance(499);
      EXPECT_EQ(F().Rv.MatchPhase, mpComputer);
      H().Advance(1);
      EXPECT_EQ(F().Rv.MatchPhase, mpComputerFlips);
    }
    opened = true;
    ASSERT_TRUE(H().ClickMenu(F().ReSet_Btn1));
    EXPECT_FALSE(F().Play_Timer.Enabled());
    EXPECT_FALSE(F().Koma_Timer.Enabled());
    H().RunUntilIdle();
  }
}

// Whatever lay in the prompt strip, up to the screen's right edge, is gone under the next
// prompt.
TEST_F(MatchTest, APromptClearsTheStripToTheScreensEdge) {
  ToSetUp(1);
  Fill(F().ImageBa.Image(), 460, 116, 640, 316, 0x123456);
  F().ShowPrompt(3);
  EXPECT_EQ(PromptShown(F()), Prompt(F(), kPlayerFirst));
  for (int y = 116; y < 316; y += 7)
    for (int x = 630; x < 640; ++x) ASSERT_EQ(Screen(x, y), Back(x, y)) << x << "," << y;
}

TEST_F(MatchTest, PlayerFirstHasNoMarksNoRevealAndThePlayerMovesFirst) {
  ToSetUp(2);
  H().Click(CellX(3), CellY(4));
  EXPECT_EQ(F().State.Scene, scMatch) << "entered at the colour's release";
  EXPECT_TRUE(F().G_Timer.Enabled());
  EXPECT_EQ(F().FirstMover, 1);
  EXPECT_EQ(F().OrderDraw, 0);
  EXPECT_EQ(Cell(3, 6), kBoardScreen);
  EXPECT_EQ(Cell(6, 6), kBoardScreen);
  EXPECT_EQ(Cell(3, 4), Piece(0, 0));
  EXPECT_EQ(Cell(4, 4), kBoardScreen);
  EXPECT_FALSE(F().Koma_Timer.Enabled());
  ToMatch(1);
  EXPECT_EQ(F().Rv.MatchPhase, mpPlayer);
  EXPECT_FALSE(F().Play_Timer.Enabled());
  EXPECT_EQ(CountCells(F().Rv, 1), 4);
  EXPECT_EQ(Screen(435, 400), kLitMarker) << "the player's turn marker";
  EXPECT_EQ(Screen(435, 80), kBoardScreen);
}

// The match screen's entry brings in the heroine's board and the dim miniature; the
// opening puts computer, player, player, computer at 250 ms, each with its tally icon,
// its miniature cell and effect 3; then both counters show 2 and the computer plays at
// level 3 whatever the menu says.
TEST_F(MatchTest, OpeningPutsFourPiecesAQuarterSecondApart) {
  ToSetUp(2, 1, 2);
  F().Rv.ComputerLevel = 5;
  H().Move(CellX(5), CellY(4));
  H().Click(CellX(5), CellY(4));  // colour 3: the player's row 4, the computer's row 5
  for (int i = 0; i < 5000 && !F().Koma_Timer.Enabled(); ++i) H().Advance(1);
  ASSERT_TRUE(F().Koma_Timer.Enabled());
  H().sounds.clear();
  const uint64_t t0 = H().NowMs();

  EXPECT_EQ(Back(13, 35), BoardBack(1));
  EXPECT_EQ(Back(421, 443), BoardBack(1));
  EXPECT_EQ(Cell(5, 4), BoardBack(1)) << "the colour buttons are gone";
  EXPECT_EQ(Back(494, 401), Piece(6, 4)) << "the preview stays in the corner";
  EXPECT_EQ(Back(600, 20), ChapterMark(2));
  const plat::Bitmap& mini = *F().MiniBoard;
  EXPECT_EQ(mini.Pixel(10, 10), Miniature(1));
  for (auto [x, y, rgb] : {std::tuple{22, 5, 0x505050u}, {23, 5, 0xFFFFFFu}, {5, 22, 0x505050u}, {5, 23, 0xFFFFFFu},
                           {22, 23, 0x505050u}, {23, 22, 0x505050u}, {23, 23, 0xFFFFFFu}, {183, 100, 0x505050u},
                           {100, 183, 0x505050u}, {161, 161, 0xFFFFFFu}})
    EXPECT_EQ(mini.Pixel(x, y), rgb) << x << "," << y;
  EXPECT_EQ(Back(446 + 10, 147 + 10), Dim(Miniature(1)));
  EXPECT_EQ(Back(446 + 22, 147 + 5), Dim(0x505050));

  struct Step {
    int x, y;
    uint32_t piece;
    int tallyX, tallyY;
    uint32_t mini;
  } steps[] = {{4, 4, Piece(0, 5), 28, 9, Dim(Miniature(1))},
               {5, 4, Piece(0, 4), 28, 452, Miniature(1)},
               {4, 5, Piece(0, 4), 37, 452, Miniature(1)},
               {5, 5, Piece(0, 5), 37, 9, Dim(Miniature(1))}};
  for (int i = 0; i < 4; ++i) {
    const Step& s = steps[i];
    SCOPED_TRACE(i);
    H().Advance(249);
    EXPECT_EQ(Cell(s.x, s.y), BoardBack(1));
    EXPECT_NE(Screen(s.tallyX + 4, s.tallyY + 9), kTally);
    H().Advance(1);
    EXPECT_EQ(Cell(s.x, s.y), s.piece);
    EXPECT_EQ(Screen(CellLeft(s.x), CellTop(s.y)), BoardBack(1)) << "drawn keyed";
    EXPECT_EQ(Screen(s.tallyX + 4, s.tallyY + 9), kTally);
    EXPECT_EQ(Screen(MiniX(s.x), MiniY(s.y)), s.mini);
    ASSERT_EQ(H().sounds.size(), size_t(i + 1));
    EXPECT_EQ(H().sounds.back().timeMs, t0 + 250 * (i + 1));
  }
  EXPECT_EQ(Effects(H()), std::vector<std::string>(4, "re_3.wav"));
  EXPECT_FALSE(F().Koma_Timer.Enabled());
  EXPECT_EQ(F().Koma_Timer.Interval(), 50u);
  EXPECT_EQ(F().Koma_Timer.Tag, 0);
  EXPECT_EQ(F().TallyPlayer, 2);
  EXPECT_EQ(F().TallyComputer, 2);
  EXPECT_EQ(F().PlayerCount, 2);
  EXPECT_EQ(F().ComputerCount, 2);
  for (int y : {384, 61}) {
    EXPECT_EQ(Screen(582, y + 17), Digit(2));
    EXPECT_EQ(Screen(559, y + 17), Back(559, y + 17)) << "no leading zero";
  }
  EXPECT_EQ(F().Rv.ComputerLevel, 3);
  EXPECT_EQ(F().Rv.Board[4][4], 2);
  EXPECT_EQ(F().Rv.Board[5][4], 1);
  EXPECT_EQ(F().Rv.MatchPhase, mpPlayer);
}

// Player first: the colour press selects its cell, (3,4), which is also a legal first
// move. A press while the match screen is entered is dropped, and so is its release after
// the opening: no piece goes down. A press taken on a legal cell still moves there,
// wherever it is released.
TEST_F(MatchTest, AReleaseWhosePressWasDroppedPlacesNothing) {
  ToSetUp(2);
  H().Click(CellX(3), CellY(4));
  ASSERT_EQ(F().State.Scene, scMatch);
  H().Press(600, 470);
  for (int i = 0; i < 10000 && F().Rv.MatchPhase == mpIdle; ++i) H().Advance(1);
  ASSERT_EQ(F().Rv.MatchPhase, mpPlayer);
  ASSERT_FALSE(F().Koma_Timer.Enabled());
  H().Release(600, 470);
  EXPECT_EQ(F().Rv.Board[3][4], 0);
  EXPECT_EQ(F().Rv.MatchPhase, mpPlayer);
  EXPECT_FALSE(F().Play_Timer.Enabled());
  EXPECT_EQ(Cell(3, 4), BoardBack(0));

  H().Press(CellX(3), CellY(4));
  H().Release(600, 470);
  EXPECT_EQ(F().Rv.Board[3][4], 1);
  EXPECT_TRUE(F().Play_Timer.Enabled());
}

// Leaving the match with 戻る while the hand shows over a legal cell gives the title the
// normal pointer.
TEST_F(MatchTest, LeavingTheMatchTakesTheHandPointerAway) {
  ToSetUp(2);
  ToMatch(1);
  H().Move(CellX(3), CellY(4));
  ASSERT_EQ(H().cursor, plat::Cursor::HandPoint);
  ASSERT_TRUE(H().ClickMenu(F().ReSet_Btn1));
  EXPECT_EQ(H().cursor, plat::Cursor::Default);
  H().RunUntilIdle();
  EXPECT_EQ(F().State.Scene, scTitle);
  EXPECT_EQ(H().cursor, plat::Cursor::Default);
}

// 戻る in the middle of a real reveal, opening and move's flips, one after another in one
// run. Each next match keeps its stated pace: the reveal steps every 100 ms until an
// opening has begun and every 50 ms after (a cut opening counts); once a move has been
// played in the run, a computer that moves first moves 400 ms after the opening.
TEST_F(MatchTest, BackDuringAnAnimationLeavesTheNextMatchItsPace) {
  auto back = [&] {
    ASSERT_TRUE(H().ClickMenu(F().ReSet_Btn1));
    EXPECT_FALSE(F().Koma_Timer.Enabled());
    EXPECT_FALSE(F().Play_Timer.Enabled());
    H().RunUntilIdle();
    ASSERT_EQ(F().State.Scene, scTitle);
  };
  auto startReveal = [&](int draw) {
    ToSetUp(1);
    FixDraw(draw);
    H().Click(CellX(3), CellY(4));
    H().Click(CellX(3), CellY(6));
    ASSERT_TRUE(F().Koma_Timer.Enabled());
    ASSERT_EQ(F().Koma_Timer.Tag, 6);
  };
  auto runUntil = [&](const std::function<bool()>& done) {
    for (int i = 0; i < 20000 && !done(); ++i) H().Advance(1);
    ASSERT_TRUE(done());
  };

  // The reveal, cut after its second frame.
  startReveal(1);
  EXPECT_EQ(F().Koma_Timer.Interval(), 100u);
  H().Advance(200);
  ASSERT_EQ(F().Koma_Timer.Tag, 8);
  back();

  // The next reveal still steps at 100 ms; the opening, cut after its second piece.
  startReveal(1);
  EXPECT_EQ(F().Koma_Timer.Interval(), 100u);
  runUntil([&] { return F().Koma_Timer.Enabled() && F().Koma_Timer.Tag == 15; });
  EXPECT_EQ(F().Koma_Timer.Interval(), 250u);
  back();

  // An opening has begun: 50 ms. The computer's first move, cut between two turned pieces.
  startReveal(2);
  EXPECT_EQ(F().Koma_Timer.Interval(), 50u);
  runUntil([&] {
    return F().Rv.MatchPhase == mpComputerFlips && F().Play_Timer.Enabled() && F().Play_Timer.Interval() == 100;
  });
  EXPECT_EQ(F().Play_Timer.Interval(), 100u);
  back();

  startReveal(2);
  EXPECT_EQ(F().Koma_Timer.Interval(), 50u);
  runUntil([&] { return F().Rv.MatchPhase == mpComputer; });
  EXPECT_TRUE(F().Play_Timer.Enabled());
  EXPECT_EQ(H().DueAt(F().Play_Timer), H().NowMs() + 400);
}

}  // namespace
