/*
 * Turns 64-character board text into a ReversiState and back, plays single moves with the same
 * MarkFlips marking a match turn uses, and counts move sequences for testing. Perft works on
 * copies, so the caller's state is never changed; it builds on FindMoves, CountCells and PlayMove.
 */
#include "position.h"

#include "board_internal.h"

using namespace reversi_detail;

bool LoadPosition(ReversiState& s, std::string_view cells, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (cells.size() != 64)
    return fail("a board is 64 characters, this one has " + std::to_string(cells.size()));
  // Every character is checked before ResetBoardArrays runs, so rejected text leaves s untouched.
  // Column and row in the message count from 1: index 10 gives column 3, row 2.
  for (size_t i = 0; i < cells.size(); ++i) {
    const char c = cells[i];
    if (c != '.' && c != 'x' && c != 'o')
      return fail(std::string("unexpected character '") + c + "' at column " +
                  std::to_string(i % 8 + 1) + ", row " + std::to_string(i / 8 + 1) +
                  " (use '.', 'x' or 'o')");
  }
  ResetBoardArrays(s, 0);
  for (size_t i = 0; i < 64; ++i) {
    // Text index i runs row by row, while the arrays are [column][row] from 1: i = 10 maps to x =
    // 3, y = 2.
    const int x = static_cast<int>(i % 8) + 1, y = static_cast<int>(i / 8) + 1;
    const char c = cells[i];
    s.Board[x][y] = c == 'x' ? kPlayer : c == 'o' ? kComputer : kEmpty;
  }
  for (const CornerGroup& g : kCornerGroups)
    if (s.Board[g.x][g.y] != kEmpty)
      for (const auto& n : g.neighbours) s.EvalTable[n[0]][n[1]].Safe = 1;
  s.SelX = 0;
  s.SelY = 0;
  return true;
}

std::string BoardText(const ReversiState& s) {
  std::string text;
  text.reserve(64);
  for (int y = 1; y <= 8; ++y)
    for (int x = 1; x <= 8; ++x)
      text += s.Board[x][y] == kPlayer ? 'x' : s.Board[x][y] == kComputer ? 'o' : '.';
  return text;
}

int PlayMove(ReversiState& s, int x, int y, int32_t side) {
  if (!OnBoard(x, y) || s.Board[x][y] != kEmpty || (side != kPlayer && side != kComputer))
    return 0;
  s.Board[x][y] = side;
  s.Marks[x][y] = kMarkPlayed;
  s.SelX = x;
  s.SelY = y;
  // MarkFlips reads the mover as MatchPhase - 2, so side 1 is stored as 3.
  s.MatchPhase = side + 2;
  MarkFlips(s);
  int turned = 0;
  for (int cx = 1; cx <= 8; ++cx)
    for (int cy = 1; cy <= 8; ++cy)
      if (s.Marks[cx][cy] == kMarkActive) {
        s.Board[cx][cy] = side;
        s.Marks[cx][cy] = kMarkSettled;
        ++turned;
      }
  // Only the cell and its mark are undone; SelX, SelY and MatchPhase keep the values set above.
  if (turned == 0) {
    s.Board[x][y] = kEmpty;
    s.Marks[x][y] = kMarkNone;
  }
  return turned;
}

uint64_t Perft(const ReversiState& s, int32_t side, int depth) {
  if (depth <= 0) return 1;
  // The copy keeps s unchanged, and FindMoves reads the side to move from MatchPhase.
  ReversiState here = s;
  here.MatchPhase = side;
  FindMoves(here);
  const int32_t other = side == kPlayer ? kComputer : kPlayer;
  if (CountCells(here, 1) == 0) {
    here.MatchPhase = other;
    FindMoves(here);
    if (CountCells(here, 1) == 0) return 1;  // neither side can move: the line ends
    // A pass recurses from s with the other side to move and uses up one ply of depth.
    return Perft(s, other, depth - 1);       // a pass is one ply
  }
  uint64_t total = 0;
  for (int x = 1; x <= 8; ++x)
    for (int y = 1; y <= 8; ++y) {
      // Only the cells FindMoves marked as legal for side are expanded.
      if (here.Marks[x][y] != kMarkActive) continue;
      ReversiState child = here;
      PlayMove(child, x, y, side);
      total += Perft(child, other, depth - 1);
    }
  return total;
}
