// The computer opponent: move scores, the tie-break order of every pick, and
// the choices of the five levels on positions where they differ.

#include "boards.h"

namespace {

// ---- Scores ----

struct ScoreCase {
  const char* name;
  Rows rows;
  Cell move;
  int turns;
  int score;
};

TEST(ScoreMoves, Examples) {
  const ScoreCase cases[] = {
      // Next to an empty (1,1), the diagonal cell scores 1 whatever it turns.
      {"diagonal neighbour of an empty corner",
       {"........", "..xxo...", "..x.....", "...x....", "....x...", ".....o..", "........",
        "........"},
       {2, 2}, 5, 1},
      // Once (1,1) is taken it scores its runs: 3 + 2.
      {"diagonal neighbour of a taken corner",
       {"o.......", "..xxo...", "..x.....", "...x....", "....x...", ".....o..", "........",
        "........"},
       {2, 2}, 5, 5},
      // On the top edge next to an empty (1,1): 1 for each direction it turns.
      {"edge neighbour of an empty corner",
       {"..xxxo..", ".xx.....", ".o.o....", "........", "........", "........", "........",
        "........"},
       {2, 1}, 5, 3},
      // In column 1 there is no corner rule: 2+1 east, 1+1 south-east.
      {"column-1 neighbour of an empty corner",
       {"........", ".xxo....", ".x......", "..o.....", "........", "........", "........",
        "........"},
       {1, 2}, 3, 5},
      // A corner: each direction its pieces plus 2: 4 + 3 + 4.
      {"corner",
       {".xxo....", "xx......", "o.x.....", "...o....", "........", "........", "........",
        "........"},
       {1, 1}, 5, 11},
      // Player's piece beyond the run, empty cell behind the move: worth 0.
      {"line between empty and player",
       {"........", "........", "........", "........", "..xxoxx.", "........", "........",
        "........"},
       {2, 5}, 2, 1},
      // Empty beyond the run, player's piece behind the move: worth 0.
      {"line between player and empty",
       {"........", "........", "........", "........", "x.xxo...", "........", "........",
        "........"},
       {2, 5}, 2, 1},
      // The first direction in direction order (north-west) is worth 0 and
      // leaves 1; east then adds its 2.
      {"zeroed direction first",
       {"........", "x.......", ".o......", "..x.....", "....xxo.", "........", "........",
        "........"},
       {4, 5}, 3, 3},
      // The mirror image: west is worth 2 first, north-east's 0 adds nothing.
      {"zeroed direction last",
       {"........", ".......x", "......o.", ".....x..", ".oxx....", "........", "........",
        "........"},
       {5, 5}, 3, 2},
      // The look-along's second repetition pairs the empty (8,5) with the
      // player's piece on (1,5).
      {"second repetition zeroes",
       {"........", "........", "........", "........", "xx.xxox.", "........", "........",
        "........"},
       {3, 5}, 2, 1},
      {"second repetition with (1,5) empty",
       {"........", "........", "........", "........", ".x.xxox.", "........", "........",
        "........"},
       {3, 5}, 2, 2},
      // The computer's pieces beyond the run reach the edge while cells
      // behind the move remain: the direction keeps its value, whatever lies
      // behind.
      {"ahead runs off the board, player behind",
       {"........", "........", "........", "........", "x.xxoooo", "........", "........",
        "........"},
       {2, 5}, 2, 2},
      {"ahead runs off the board, empty behind",
       {"........", "........", "........", "........", "..xxoooo", "........", "........",
        "........"},
       {2, 5}, 2, 2},
      // The same in a later repetition: (7,5) sends the walk behind to (1,5),
      // (8,5) is the computer's, and then nothing is left ahead.
      {"ahead leaves the board in a later repetition, player behind",
       {"........", "........", "........", "........", "xx.xxoxo", "........", "........",
        "........"},
       {3, 5}, 2, 2},
      {"ahead leaves the board in a later repetition, empty behind",
       {"........", "........", "........", "........", ".x.xxoxo", "........", "........",
        "........"},
       {3, 5}, 2, 2},
  };
  for (const ScoreCase& c : cases) {
    ReversiState s = ComputerToMove(c.rows, 3);
    ASSERT_EQ(s.Marks[c.move.first][c.move.second], 1) << c.name;
    CountTurns(s);
    ScoreMoves(s);
    EXPECT_EQ(s.EvalTable[c.move.first][c.move.second].Turns, c.turns) << c.name;
    EXPECT_EQ(s.EvalTable[c.move.first][c.move.second].Score, c.score) << c.name;
    for (int x = 1; x <= 8; ++x)
      for (int y = 1; y <= 8; ++y)
        if (s.Marks[x][y] != 1) {
          EXPECT_EQ(s.EvalTable[x][y].Turns, 0) << c.name;
          EXPECT_EQ(s.EvalTable[x][y].Score, 0) << c.name;
        }
  }
}

// ---- Picks, on hand-set marks and tables ----

// Legal cells (2,1), (1,2) and (3,3): row order (2,1), (1,2), (3,3); column
// order (1,2), (2,1), (3,3).
ReversiState ThreeLegalCells() {
  ReversiState s;
  for (const Cell& c : Cells{{2, 1}, {1, 2}, {3, 3}}) {
    s.Marks[c.first][c.second] = 1;
    s.EvalTable[c.first][c.second].Safe = 1;
  }
  return s;
}

TEST(Picks, RandomWalksInRowOrder) {
  for (const auto& [r, expected] : std::vector<std::pair<int, Cell>>{
           {0, {2, 1}}, {1, {1, 2}}, {2, {3, 3}}}) {
    ReversiState s = ThreeLegalCells();
    FixedRandom random({r});
    PickRandom(s, random);
    EXPECT_EQ(Selected(s), expected) << "draw " << r;
    EXPECT_EQ(random.asked, std::vector<int32_t>({3}));
  }
}

TEST(Picks, BestScoreAndBestSafeBreakTiesInRowOrder) {
  for (const auto& [r, expected] : std::vector<std::pair<int, Cell>>{{0, {2, 1}}, {1, {1, 2}}}) {
    ReversiState s = ThreeLegalCells();
    s.EvalTable[2][1].Score = 5;
    s.EvalTable[1][2].Score = 5;
    s.EvalTable[3][3].Score = 4;
    ReversiState safe = s;

    FixedRandom random({r});
    PickBestScore(s, random);
    EXPECT_EQ(Selected(s), expected);
    EXPECT_EQ(random.asked, std::vector<int32_t>({2}));

    FixedRandom safeRandom({r});
    PickBestSafe(safe, safeRandom);
    EXPECT_EQ(Selected(safe), expected);
    EXPECT_EQ(safeRandom.asked, std::vector<int32_t>({2}));
  }
}

TEST(Picks, BestSafeSkipsUnsafeAndFallsBackWhenNoneIsSafe) {
  ReversiState s = ThreeLegalCells();
  s.EvalTable[2][1].Score = 5;
  s.EvalTable[1][2].Score = 5;
  s.EvalTable[3][3].Score = 4;
  s.EvalTable[2][1].Safe = 0;
  s.EvalTable[1][2].Safe = 0;
  FixedRandom random;
  PickBestSafe(s, random);
  EXPECT_EQ(Selected(s), Cell(3, 3));

  s.EvalTable[3][3].Safe = 0;
  FixedRandom fallback({1});
  PickBestSafe(s, fallback);
  EXPECT_EQ(Selected(s), Cell(1, 2));  // the best score, second in row order
  EXPECT_EQ(fallback.asked, std::vector<int32_t>({2}));
}

TEST(Picks, MostTurnsWalksInColumnOrder) {
  ReversiState s = ThreeLegalCells();
  s.EvalTable[2][1].Turns = 3;
  s.EvalTable[1][2].Turns = 3;
  s.EvalTable[3][3].Turns = 2;
  PickMostTurns(s);
  EXPECT_EQ(Selected(s), Cell(1, 2));
}

TEST(Picks, CornerPreference) {
  struct Case {
    Cells legal;
    Cell expected;
  };
  const Case cases[] = {
      {{{1, 1}, {1, 8}, {8, 1}, {8, 8}}, {1, 1}},
      {{{1, 8}, {8, 1}, {8, 8}}, {8, 8}},
      {{{1, 8}, {8, 1}}, {8, 1}},
      {{{1, 8}}, {1, 8}},
      {{{2, 2}}, {4, 6}},  // no corner: the earlier pick stays
  };
  for (const Case& c : cases) {
    ReversiState s;
    for (const Cell& l : c.legal) s.Marks[l.first][l.second] = 1;
    s.SelX = 4;
    s.SelY = 6;
    PickCorner(s);
    EXPECT_EQ(Selected(s), c.expected);
  }
}

TEST(Picks, EdgeTakesTheLastMet) {
  struct Case {
    Cells legal;
    Cell expected;
  };
  const Case cases[] = {
      {{{1, 5}, {5, 8}}, {5, 8}},
      {{{8, 3}, {1, 6}}, {1, 6}},
      {{{1, 4}, {4, 1}, {8, 4}, {4, 8}}, {4, 8}},
      {{{1, 4}, {4, 1}, {8, 4}}, {8, 4}},
      {{{1, 4}, {4, 1}}, {4, 1}},
      {{{1, 1}, {2, 1}}, {2, 1}},
      {{{3, 3}}, {0, 0}},  // no edge cell: nothing picked
  };
  for (const Case& c : cases) {
    ReversiState s;
    for (const Cell& l : c.legal) s.Marks[l.first][l.second] = 1;
    PickEdge(s);
    EXPECT_EQ(Selected(s), c.expected);
  }
}

// ---- Levels on real positions ----

// (3,4) turns four in the open; the corner (8,8) turns one.
const Rows kCornerOrMany = {"........", "........", "........", "...xxxxo",
                            "........", ".....o..", "......x.", "........"};
// (1,2) scores best but sits next to the empty corner (1,1); (3,6) is safe.
const Rows kUnsafeBest = {"........", ".xxxo...", "........", "........",
                          "........", "...xo...", "........", "........"};
// The same with (1,1) taken by the player.
const Rows kUnsafeBestCornerTaken = {"x.......", ".xxxo...", "........", "........",
                                     "........", "...xo...", "........", "........"};
// (3,6) and (6,3) both turn two: first in column order is (3,6).
const Rows kTwoEqualMost = {"........", "........", "..oxx...", "..x.....",
                            "..x.....", "........", "........", "........"};
// The edge cell (1,4) turns one, the inner (6,6) turns two.
const Rows kEdgeTurnsOne = {"........", "........", ".....o..", ".xo..x..",
                            ".....x..", "........", "........", "........"};
// The edge cell (1,4) turns two, the inner (6,6) turns three.
const Rows kEdgeTurnsTwo = {"........", ".....o..", ".....x..", ".xxo.x..",
                            ".....x..", "........", "........", "........"};

struct LevelCase {
  const char* name;
  const Rows* rows;
  int level;
  Cell expected;
};

TEST(ChooseMove, LevelsDiffer) {
  const LevelCase cases[] = {
      {"most turns", &kCornerOrMany, 1, {3, 4}},
      {"edge, then most turns, then corner", &kCornerOrMany, 2, {8, 8}},
      {"best score, then corner", &kCornerOrMany, 3, {8, 8}},
      {"best safe, then corner", &kCornerOrMany, 4, {8, 8}},
      {"best safe, no corner override", &kCornerOrMany, 5, {3, 4}},
      {"unsafe best", &kUnsafeBest, 3, {1, 2}},
      {"unsafe best", &kUnsafeBest, 4, {3, 6}},
      {"unsafe best", &kUnsafeBest, 5, {3, 6}},
      {"corner taken", &kUnsafeBestCornerTaken, 4, {1, 2}},
      {"corner taken", &kUnsafeBestCornerTaken, 5, {1, 2}},
      {"tie on most turns", &kTwoEqualMost, 1, {3, 6}},
      {"edge turning one gives way", &kEdgeTurnsOne, 2, {6, 6}},
      {"edge turning two stays", &kEdgeTurnsTwo, 2, {1, 4}},
      {"no edge rule at level 1", &kEdgeTurnsTwo, 1, {6, 6}},
  };
  for (const LevelCase& c : cases) {
    ReversiState s = ComputerToMove(*c.rows, c.level);
    const ReversiState before = s;
    FixedRandom random;
    ChooseMove(s, random);
    EXPECT_EQ(Selected(s), c.expected) << c.name << " at level " << c.level;
    EXPECT_EQ(BoardText(s), BoardText(before)) << c.name;
    EXPECT_EQ(MarkedCells(s, 1), MarkedCells(before, 1)) << c.name;
  }
}

TEST(ChooseMove, LevelOneDrawsOnlyWhenEveryMoveTurnsOne) {
  ReversiState opening;
  ResetBoardArrays(opening, 0);
  opening.MatchPhase = kComputer;
  FindMoves(opening);
  opening.ComputerLevel = 1;
  FixedRandom random({2});
  ChooseMove(opening, random);
  EXPECT_EQ(Selected(opening), Cell(3, 5));  // third legal cell in row order
  EXPECT_EQ(random.asked, std::vector<int32_t>({4}));

  ReversiState many = ComputerToMove(kTwoEqualMost, 1);
  FixedRandom unused;
  ChooseMove(many, unused);
  EXPECT_TRUE(unused.asked.empty());
}

// Every level, on positions from random games, ends on a legal cell and
// leaves the board and the marks alone.
TEST(ChooseMove, AlwaysEndsOnALegalCell) {
  SeededRandom gameRandom(20240611);
  int positions = 0;
  for (int game = 0; game < 60; ++game) {
    ReversiState s;
    ResetBoardArrays(s, 0);
    int32_t side = kPlayer;
    for (int passes = 0; passes < 2;) {
      s.MatchPhase = side;
      FindMoves(s);
      const int n = CountCells(s, 1);
      if (n == 0) {
        ++passes;
        side = 3 - side;
        continue;
      }
      passes = 0;
      if (side == kComputer) {
        ++positions;
        for (int level = 1; level <= 5; ++level)
          for (Level5Defence defence : {Level5Defence::Off, Level5Defence::On}) {
            ReversiState c = s;
            c.ComputerLevel = static_cast<uint8_t>(level);
            SeededRandom random(static_cast<uint32_t>(positions * 7 + level));
            ChooseMove(c, random, defence);
            ASSERT_GE(c.SelX, 1);
            ASSERT_LE(c.SelX, 8);
            ASSERT_GE(c.SelY, 1);
            ASSERT_LE(c.SelY, 8);
            EXPECT_EQ(s.Marks[c.SelX][c.SelY], 1) << BoardText(s) << " level " << level;
            EXPECT_EQ(MarkedCells(c, 1), MarkedCells(s, 1));
            EXPECT_EQ(BoardText(c), BoardText(s));
          }
      }
      const int r = gameRandom.Below(n);
      Cells legal = MarkedCells(s, 1);
      PlayMove(s, legal[r].first, legal[r].second, side);
      side = 3 - side;
    }
  }
  EXPECT_GT(positions, 1000);
}

}  // namespace
