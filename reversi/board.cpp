// The board model and the move rules: the opening position, the search for
// the legal moves of the side to move, and the marking of turned pieces.

#include "board_internal.h"
#include "reversi.h"

namespace reversi_detail {

const int kDirections[8][2] = {
    {-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1},
};

const CornerGroup kCornerGroups[4] = {
    {1, 1, {{1, 2}, {2, 1}, {2, 2}}},
    {1, 8, {{1, 7}, {2, 7}, {2, 8}}},
    {8, 1, {{7, 1}, {7, 2}, {8, 2}}},
    {8, 8, {{7, 7}, {7, 8}, {8, 7}}},
};

bool IsCornerNeighbour(int x, int y) {
  for (const CornerGroup& g : kCornerGroups)
    for (const auto& n : g.neighbours)
      if (n[0] == x && n[1] == y) return true;
  return false;
}

int ClosedRun(const int32_t (&board)[9][9], int x, int y, int dx, int dy, int32_t own,
              int* closeX, int* closeY) {
  const int32_t opp = own == kPlayer ? kComputer : kPlayer;
  int px = x + dx, py = y + dy;
  int run = 0;
  while (OnBoard(px, py) && board[px][py] == opp) {
    ++run;
    px += dx;
    py += dy;
  }
  if (run == 0 || !OnBoard(px, py) || board[px][py] != own) return 0;
  if (closeX) *closeX = px;
  if (closeY) *closeY = py;
  return run;
}

}  // namespace reversi_detail

using namespace reversi_detail;

void ResetBoardArrays(ReversiState& s, int kind) {
  if (kind != 0 && kind != 1 && kind != 2 && kind != 4) return;
  for (int x = 1; x <= 8; ++x) {
    for (int y = 1; y <= 8; ++y) {
      switch (kind) {
        case 0: {
          // The opening: the computer on the upper-left and lower-right of
          // the centre, the player on the other two.
          int32_t piece = kEmpty;
          if ((x == 4 && y == 4) || (x == 5 && y == 5)) piece = kComputer;
          if ((x == 5 && y == 4) || (x == 4 && y == 5)) piece = kPlayer;
          s.Board[x][y] = piece;
          s.Marks[x][y] = kMarkNone;
          s.EvalTable[x][y].Turns = 0;
          s.EvalTable[x][y].Score = 0;
          s.EvalTable[x][y].Safe = IsCornerNeighbour(x, y) ? 0 : 1;
          break;
        }
        case 1:
          if (s.Marks[x][y] == kMarkActive) s.Marks[x][y] = kMarkNone;
          break;
        case 2:
          if (s.Board[x][y] != kEmpty) s.EvalTable[x][y].Safe = 0;
          break;
        case 4:
          if (s.Board[x][y] != kEmpty) s.Marks[x][y] = kMarkSettled;
          if (s.Marks[x][y] == kMarkActive) s.Marks[x][y] = kMarkNone;
          break;
      }
    }
  }
}

int CountCells(const ReversiState& s, int kind) {
  if (kind == 1) {
    int n = 0;
    for (int x = 1; x <= 8; ++x)
      for (int y = 1; y <= 8; ++y)
        if (s.Marks[x][y] == kMarkActive) ++n;
    return n;
  }
  if (kind == 2) {
    for (int x = 1; x <= 8; ++x)
      for (int y = 1; y <= 8; ++y)
        if (s.EvalTable[x][y].Turns > 1) return 1;
    return 0;
  }
  return 0;
}

void FindMoves(ReversiState& s) {
  ResetBoardArrays(s, 4);
  const int32_t own = s.MatchPhase;
  const int32_t opp = s.MatchPhase == kPlayer ? kComputer : kPlayer;
  for (int x = 1; x <= 8; ++x) {
    for (int y = 1; y <= 8; ++y) {
      if (s.Board[x][y] != kEmpty) continue;
      for (const auto& d : kDirections) {
        const int dx = d[0], dy = d[1];
        if (!OnBoard(x + dx, y + dy) || s.Board[x + dx][y + dy] != opp) continue;
        int px = x + 2 * dx, py = y + 2 * dy;
        // Walk over the opponent's run until the mover's own piece closes
        // it; an empty cell or the edge leaves it open.
        while (OnBoard(px, py) && s.Board[px][py] != kEmpty) {
          if (s.Board[px][py] == own) {
            s.Marks[x][y] = kMarkActive;
            break;
          }
          px += dx;
          py += dy;
        }
        if (s.Marks[x][y] == kMarkActive) break;
      }
    }
  }
}

void MarkFlips(ReversiState& s) {
  ResetBoardArrays(s, 1);
  const int32_t own = s.MatchPhase - 2;
  if (own != kPlayer && own != kComputer) return;
  const int sx = s.SelX, sy = s.SelY;
  if (!OnBoard(sx, sy)) return;
  for (const auto& d : kDirections) {
    const int dx = d[0], dy = d[1];
    int cx = 0, cy = 0;
    if (ClosedRun(s.Board, sx, sy, dx, dy, own, &cx, &cy) == 0) continue;
    for (int px = sx + dx, py = sy + dy; px != cx || py != cy; px += dx, py += dy)
      s.Marks[px][py] = kMarkActive;
  }
  // A corner taken by either side makes its three neighbours fair game again.
  for (const CornerGroup& g : kCornerGroups) {
    if (g.x != sx || g.y != sy) continue;
    for (const auto& n : g.neighbours) s.EvalTable[n[0]][n[1]].Safe = 1;
  }
}
