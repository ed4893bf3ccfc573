// Whole matches on the simulated host, from the set-up to the hand-over: a scripted player
// that takes the first legal cell in reading order and presses the pass button when it
// must, against the computer at its match level.
#include "tests/match/match_fixture.h"

namespace {

using namespace matchfx;

struct PlayTest : MatchTest {
  // Plays the player's turns until the match is judged; returns the player's moves.
  int PlayToTheJudgement() {
    int moves = 0;
    for (int i = 0; i < 200000 && F().Rv.MatchPhase != mpDecided; ++i) {
      const bool idle = !F().Play_Timer.Enabled() && !F().Koma_Timer.Enabled();
      if (idle && F().Rv.MatchPhase == mpPlayer) {
        int mx = 0, my = 0;
        for (int y = 8; y >= 1; --y)
          for (int x = 8; x >= 1; --x)
            if (F().Rv.Marks[x][y] == 1) mx = x, my = y;
        EXPECT_GT(mx, 0) << "the player's turn always has a marked move";
        if (mx == 0) return moves;
        H().Move(CellX(mx), CellY(my));
        EXPECT_EQ(H().cursor, plat::Cursor::HandPoint);
        H().Click(CellX(mx), CellY(my));
        EXPECT_EQ(F().Rv.Board[mx][my], 1);
        ++moves;
      } else if (idle && F().Rv.MatchPhase == mpPlayerMustPass) {
        H().Click(380, 460);
      } else {
        EXPECT_TRUE(!idle) << "the cycle stalled in phase " << F().Rv.MatchPhase;
        if (idle) return moves;
        H().Advance(10);
      }
    }
    return moves;
  }
  // The board as shown and as counted agree with the arrays after the last count.
  void ExpectBoardShownAndCounted() {
    int player = 0, computer = 0;
    for (int x = 1; x <= 8; ++x)
      for (int y = 1; y <= 8; ++y) {
        const int v = F().Rv.Board[x][y];
        player += v == 1;
        computer += v == 2;
        if (v == 0) continue;
        const bool corner = (x == 1 || x == 8) && (y == 1 || y == 8);
        EXPECT_EQ(Cell(x, y), Piece(corner ? 6 : 0, 2 * (F().PieceColour - 1) + v - 1)) << x << "," << y;
      }
    EXPECT_EQ(F().PlayerCount, player);
    EXPECT_EQ(F().ComputerCount, computer);
    // Every piece put down, the opening's four included, drew one tally icon.
    EXPECT_EQ(F().TallyPlayer + F().TallyComputer, player + computer);
  }
};

// Both orders: the match runs to its judgement, the result follows the counts, and the
// next Play_Timer tick hands over to the story or, through the banner, to the title.
TEST_F(PlayTest, AScriptedMatchRunsFromTheSetUpToTheHandOver) {
  for (int draw : {2, 1}) {
    SCOPED_TRACE("draw " + std::to_string(draw));
    ToSetUp(1);
    ToMatch(4, draw, 6);
    EXPECT_EQ(F().Rv.MatchPhase, draw);
    const int moves = PlayToTheJudgement();
    ASSERT_EQ(F().Rv.MatchPhase, mpDecided);
    EXPECT_GT(moves, 5);
    ExpectBoardShownAndCounted();
    const int p = F().PlayerCount, c = F().ComputerCount;
    const uint8_t expected = p <= c ? 3 : p >= 54 ? 1 : 2;
    EXPECT_EQ(F().MatchResult, expected) << p << ":" << c;
    for (int y : {384, 61}) {
      const int n = y == 384 ? p : c;
      EXPECT_EQ(Screen(582, y + 17), Digit(n % 10));
      EXPECT_EQ(Screen(559, y + 17), n >= 10 ? Digit(n / 10) : Back(559, y + 17));
    }
    ASSERT_TRUE(F().Play_Timer.Enabled());
    H().Advance(F().Play_Timer.Interval());
    EXPECT_FALSE(F().Play_Timer.Enabled());
    EXPECT_EQ(F().State.Scene, expected == 3 ? scMatchLost : scStory);
    H().RunUntilIdle();
    EXPECT_EQ(F().State.Scene, expected == 3 ? scTitle : scStory);
    if (F().State.Scene == scStory) {
      ASSERT_TRUE(H().ClickMenu(F().ReSet_Btn1));
    }
    H().RunUntilIdle();
    ASSERT_EQ(F().State.Scene, scTitle);
  }
}

// A hopeless position for the computer: the player's move takes its last piece, the match
// is judged after the flips with free cells left, and the story goes on.
TEST_F(PlayTest, TakingTheLastPieceWinsAndHandsBackToTheStory) {
  ToSetUp(2, 1, 1);
  ToMatch(2);
  SetBoard({"........",
            "........",
            "...o....",
            "...xo...",
            "...o....",
            "........",
            "........",
            "........"});
  FindMoves(F().Rv);
  ASSERT_EQ(F().Rv.Marks[3][4], 1);
  H().Click(CellX(3), CellY(4));
  for (int i = 0; i < 10000 && F().Rv.MatchPhase != mpDecided; ++i) H().Advance(1);
  ASSERT_EQ(F().Rv.MatchPhase, mpDecided);
  EXPECT_EQ(F().PlayerCount, 5);
  EXPECT_EQ(F().ComputerCount, 0);
  EXPECT_EQ(F().MatchResult, 2);
  EXPECT_EQ(Cell(4, 4), Piece(0, 2)) << "the last piece turned";
  EXPECT_EQ(Screen(582, 78), Digit(0));
  H().Advance(400);
  EXPECT_EQ(F().State.Scene, scStory);
  EXPECT_EQ(F().State.Route, rtHeroine);
  EXPECT_EQ(F().State.Chapter, 1);
}

}  // namespace
