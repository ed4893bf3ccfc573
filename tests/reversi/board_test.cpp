// The board model and move rules: opening, legal moves, turned pieces,
// corner Safe flags and the counting helpers.

#include <algorithm>
#include <string>

#include "boards.h"

namespace {

// An empty board that RunsInEveryDirection copies for each case and then lays out the pieces of
// one direction on.
const Rows kEmptyRows = {"........", "........", "........", "........",
                         "........", "........", "........", "........"};

// Kind 0 lays out the opening four pieces, clears every mark and the Turns and Score of every
// cell, and sets Safe to 0 only on the three neighbours of each corner. It leaves the selection
// and MatchPhase as they were.
TEST(ResetBoardArrays, NewMatchSetsOpeningAndCornerNeighboursUnsafe) {
  ReversiState s;
  s.SelX = 3;
  s.SelY = 6;
  s.MatchPhase = 7;
  // Stale mark and table values, so the checks below show that kind 0 clears them.
  s.Marks[2][2] = 4;
  s.EvalTable[5][5] = {9, 9, 0};
  ResetBoardArrays(s, 0);

  EXPECT_EQ(BoardText(s), Joined({"........", "........", "........", "...ox...",
                                  "...xo...", "........", "........", "........"}));
  // The neighbours in column order, the same order the loop below collects them: corner (1,1)
  // gives (1,2), (2,1) and (2,2).
  const Cells unsafeExpected = {{1, 2}, {1, 7}, {2, 1}, {2, 2}, {2, 7}, {2, 8},
                                {7, 1}, {7, 2}, {7, 7}, {7, 8}, {8, 2}, {8, 7}};
  Cells unsafe;
  for (int x = 1; x <= 8; ++x)
    for (int y = 1; y <= 8; ++y) {
      EXPECT_EQ(s.Marks[x][y], 0);
      EXPECT_EQ(s.EvalTable[x][y].Turns, 0);
      EXPECT_EQ(s.EvalTable[x][y].Score, 0);
      if (s.EvalTable[x][y].Safe == 0) unsafe.emplace_back(x, y);
    }
  EXPECT_EQ(unsafe, unsafeExpected);
  EXPECT_EQ(Selected(s), Cell(3, 6));
  EXPECT_EQ(s.MatchPhase, 7);
}

TEST(ResetBoardArrays, ClearSettleAndUnknownKinds) {
  ReversiState s = FromRows({"xo......", "........", "........", "........",
                             "........", "........", "........", "........"});
  s.Marks[1][1] = 3;  // the cell just played
  s.Marks[2][1] = 4;  // a piece being turned
  s.Marks[3][1] = 1;  // a legal move
  // On this row of the board only (1,1) and (2,1) hold pieces, so this mark 2 sits on an empty
  // cell.
  s.Marks[4][1] = 2;  // stale value on an empty cell

  ReversiState cleared = s;
  // Kind 1 clears only the legal-move marks (1 becomes 0); marks 3, 4 and 2 stay.
  ResetBoardArrays(cleared, 1);
  EXPECT_EQ(cleared.Marks[1][1], 3);
  EXPECT_EQ(cleared.Marks[2][1], 4);
  EXPECT_EQ(cleared.Marks[3][1], 0);
  EXPECT_EQ(cleared.Marks[4][1], 2);

  ReversiState settled = s;
  // Kind 4 turns marks 3 and 4 into 2, clears 1 and leaves the stale 2 as it is.
  ResetBoardArrays(settled, 4);
  EXPECT_EQ(settled.Marks[1][1], 2);
  EXPECT_EQ(settled.Marks[2][1], 2);
  EXPECT_EQ(settled.Marks[3][1], 0);
  EXPECT_EQ(settled.Marks[4][1], 2);

  // Kinds that no branch handles must leave the marks and the board unchanged. Kind 2 is not
  // tested here because it resets Safe, as CornerMadeSafeByEitherSide shows.
  for (int kind : {-1, 3, 5, 99}) {
    ReversiState other = s;
    ResetBoardArrays(other, kind);
    EXPECT_EQ(MarkedCells(other, 3), MarkedCells(s, 3)) << "kind " << kind;
    EXPECT_EQ(MarkedCells(other, 1), MarkedCells(s, 1)) << "kind " << kind;
    EXPECT_EQ(BoardText(other), BoardText(s)) << "kind " << kind;
  }
}

TEST(FindMoves, OpeningMarksForEitherSide) {
  struct Case {
    int32_t side;
    Cells legal;
  };
  const Case cases[] = {
      {kPlayer, {{3, 4}, {4, 3}, {5, 6}, {6, 5}}},
      {kComputer, {{3, 5}, {4, 6}, {5, 3}, {6, 4}}},
  };
  for (const Case& c : cases) {
    ReversiState s;
    ResetBoardArrays(s, 0);
    s.MatchPhase = c.side;
    FindMoves(s);
    EXPECT_EQ(MarkedCells(s, 1), c.legal) << "side " << c.side;
    // FindMoves also marks each occupied cell 2, so the four centre cells carry mark 2 for either
    // side.
    EXPECT_EQ(MarkedCells(s, 2), Cells({{4, 4}, {4, 5}, {5, 4}, {5, 5}})) << "side " << c.side;
    EXPECT_EQ(CountCells(s, 1), 4);
  }
}

// From (4,4), each of the eight directions in turn holds two of the other
// side's pieces, then: the mover's piece (closed), an empty cell (open) or
// more of the other side's pieces up to the edge (open).
TEST(MoveRules, RunsInEveryDirection) {
  enum End { kClosed, kOpenEmpty, kOpenEdge };
  const int dirs[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};
  for (int32_t mover : {kPlayer, kComputer}) {
    const int32_t opp = mover == kPlayer ? kComputer : kPlayer;
    for (const auto& d : dirs)
      for (End end : {kClosed, kOpenEmpty, kOpenEdge}) {
        ReversiState s = FromRows(kEmptyRows);
        int x = 4 + d[0], y = 4 + d[1];
        // After this loop (x, y) is the third cell out from (4,4). For direction (1,1), (5,5) and
        // (6,6) become the other side's, and kOpenEdge then fills (7,7) and (8,8) as well.
        for (int i = 0; i < 2; ++i, x += d[0], y += d[1]) s.Board[x][y] = opp;
        if (end == kClosed) s.Board[x][y] = mover;
        if (end == kOpenEdge)
          for (; x >= 1 && x <= 8 && y >= 1 && y <= 8; x += d[0], y += d[1]) s.Board[x][y] = opp;
        const std::string what = "mover " + std::to_string(mover) + " direction " +
                                 std::to_string(d[0]) + "," + std::to_string(d[1]) + " end " +
                                 std::to_string(end);

        s.MatchPhase = mover;
        FindMoves(s);
        EXPECT_EQ(s.Marks[4][4], end == kClosed ? 1 : 0) << what;

        PlayMove(s, 4, 4, mover);  // leaves an illegal cell as it was
        Cells turned;
        if (end == kClosed) {
          turned = {{4 + d[0], 4 + d[1]}, {4 + 2 * d[0], 4 + 2 * d[1]}};
          std::sort(turned.begin(), turned.end());
        }
        Cells nowMover;
        for (const Cell& c : turned)
          if (s.Board[c.first][c.second] == mover) nowMover.push_back(c);
        EXPECT_EQ(nowMover, turned) << what;
        EXPECT_EQ(s.Board[4][4], end == kClosed ? mover : kEmpty) << what;
      }
  }
}

TEST(FindMoves, CellNextOnlyToOwnPiecesIsNotLegal) {
  // (4,4) is ringed by the player's pieces with the computer's behind them.
  ReversiState s = WithMoves({"........", ".o.o.o..", "..xxx...", ".ox.xo..",
                              "..xxx...", ".o.o.o..", "........", "........"},
                             kPlayer);
  // Every neighbour of (4,4) is the mover's own piece, so no run in any direction starts with a
  // piece of the other side.
  EXPECT_EQ(s.Marks[4][4], 0);
}

TEST(MarkFlips, SeveralDirectionsTurnTogetherOpenOnesStay) {
  // The player plays (4,4): north-west and east are closed; south ends on an
  // empty cell and south-east runs to the edge, so both stay.
  const Rows rows = {"........", ".x......", "..o.....", "....oox.",
                     "...oo...", "...o.o..", "......o.", ".......o"};
  ReversiState s = WithMoves(rows, kPlayer);
  ASSERT_EQ(s.Marks[4][4], 1);
  s.Board[4][4] = kPlayer;
  s.Marks[4][4] = 3;
  s.SelX = 4;
  s.SelY = 4;
  // (4,4) already holds the player's piece, is marked 3 and is selected, which is the state
  // MarkFlips expects to be called in.
  s.MatchPhase = kPlayer + 2;
  MarkFlips(s);

  // MarkFlips marks the pieces to turn with 1. North-west gives (3,3), closed by (2,2); east gives
  // (5,4) and (6,4), closed by (7,4).
  EXPECT_EQ(MarkedCells(s, 1), Cells({{3, 3}, {5, 4}, {6, 4}}));
  EXPECT_EQ(s.Marks[4][4], 3);
  ReversiState before = FromRows(rows);
  before.Board[4][4] = kPlayer;
  EXPECT_EQ(BoardText(s), BoardText(before));  // MarkFlips turns nothing itself
  EXPECT_EQ(Selected(s), Cell(4, 4));
}

TEST(MoveRules, FullBoardHasNoMoves) {
  const Rows full = {"xoxoxoxo", "oxoxoxox", "xxxxoooo", "oooxxxxx",
                     "xoxoxoxo", "oooooooo", "xxxxxxxx", "oxxxxxxo"};
  for (int32_t side : {kPlayer, kComputer}) {
    ReversiState s = WithMoves(full, side);
    EXPECT_EQ(CountCells(s, 1), 0);
    // With no empty cell left, all 64 cells carry mark 2 and none carries mark 1.
    EXPECT_EQ(MarkedCells(s, 2).size(), 64u);
  }
}

TEST(MarkFlips, CornerMadeSafeByEitherSide) {
  // (1,1) turns (2,2); (1,2) is occupied, (2,1) stays empty.
  const Rows playerRows = {"........", "xo......", "..x.....", "........",
                           "........", "........", "........", "........"};
  const Rows computerRows = {"........", "ox......", "..o.....", "........",
                             "........", "........", "........", "........"};
  for (int32_t side : {kPlayer, kComputer}) {
    ReversiState s = WithMoves(side == kPlayer ? playerRows : computerRows, side);
    for (const Cell& n : Cells{{1, 2}, {2, 1}, {2, 2}})
      ASSERT_EQ(s.EvalTable[n.first][n.second].Safe, 0);

    ASSERT_EQ(PlayMove(s, 1, 1, side), 1);
    for (const Cell& n : Cells{{1, 2}, {2, 1}, {2, 2}})
      EXPECT_EQ(s.EvalTable[n.first][n.second].Safe, 1) << "side " << side;
    // (7,7) is the diagonal neighbour of the corner (8,8), so playing (1,1) does not touch it.
    EXPECT_EQ(s.EvalTable[7][7].Safe, 0);  // the other corners keep theirs

    // Kind 2 sets Safe to 0 on the occupied cells (1,1), (1,2) and (2,2). Only the empty (2,1)
    // keeps the 1 that the corner move gave it.
    ResetBoardArrays(s, 2);
    EXPECT_EQ(s.EvalTable[1][2].Safe, 0);
    EXPECT_EQ(s.EvalTable[2][2].Safe, 0);
    EXPECT_EQ(s.EvalTable[2][1].Safe, 1);
    EXPECT_EQ(s.EvalTable[1][1].Safe, 0);
  }
}

TEST(CountCells, ManyTurnsIsAFlagNotACount) {
  ReversiState s;
  EXPECT_EQ(CountCells(s, 2), 0);
  s.EvalTable[1][1].Turns = 1;
  s.EvalTable[8][8].Turns = 1;
  // Cells with Turns of 1 do not count.
  EXPECT_EQ(CountCells(s, 2), 0);
  s.EvalTable[3][4].Turns = 2;
  s.EvalTable[6][2].Turns = 5;
  s.EvalTable[8][8].Turns = 3;
  // Three cells now have Turns of 2 or more, yet the result is 1. Kind 2 reports whether any such
  // cell exists, not how many there are.
  EXPECT_EQ(CountCells(s, 2), 1);
  s.Marks[2][2] = 1;
  // Kinds 0 and 3 return 0 here even though (2,2) carries a legal-move mark.
  EXPECT_EQ(CountCells(s, 0), 0);
  EXPECT_EQ(CountCells(s, 3), 0);
}

}  // namespace
