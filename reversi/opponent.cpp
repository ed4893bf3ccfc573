// The computer opponent: five strengths that weigh the computer's own next
// move by the pieces it turns and by rules about edges, corners and lines
// that could be turned straight back. Only level 5 looks at the player's
// replies, in its defence below.

#include "board_internal.h"
#include "reversi.h"

using namespace reversi_detail;

namespace {

// Walk the cells in row order (rows top to bottom, each left to right) and
// return the (k + 1)-th for which `want` holds, as x * 16 + y, or 0.
template <typename Want>
int NthInRowOrder(int k, Want want) {
  for (int y = 1; y <= 8; ++y)
    for (int x = 1; x <= 8; ++x)
      if (want(x, y) && k-- == 0) return x * 16 + y;
  return 0;
}

void Select(ReversiState& s, int packed) {
  if (packed == 0) return;
  s.SelX = packed / 16;
  s.SelY = packed % 16;
}

bool Legal(const ReversiState& s, int x, int y) { return s.Marks[x][y] == kMarkActive; }

// The look-along of ScoreMoves for one closed run: the move on (x, y) in
// direction (dx, dy) turns the player's pieces up to the closing piece on
// (cx, cy). The cells beyond the run (f) are paired with the cells behind the
// move (b): a player's piece ahead with an empty cell behind, or an empty
// cell ahead with a player's piece behind, means the player could turn the
// whole line straight back, and the direction is worth 0. The computer's own
// pieces behind are walked over; the walk ends at the first cell that
// decides, and b moves on one cell past it before the next cell ahead is
// compared.
int LookAlong(const int32_t (&board)[9][9], int x, int y, int dx, int dy, int cx, int cy,
              int v) {
  int fx = cx + dx, fy = cy + dy;
  int bx = x - dx, by = y - dy;
  if (!OnBoard(fx, fy) || !OnBoard(bx, by)) return v;
  while (OnBoard(bx, by)) {
    // The cells ahead have run out while some behind remain: nothing beyond
    // the edge can close the line, so the direction keeps its value.
    if (!OnBoard(fx, fy)) break;
    const int32_t ahead = board[fx][fy];
    if (ahead != kComputer) {
      const int32_t losing = ahead == kPlayer ? kEmpty : kPlayer;
      const int32_t harmless = ahead == kPlayer ? kPlayer : kEmpty;
      for (;;) {
        const int32_t behind = board[bx][by];
        bool done = false;
        if (behind == losing) {
          v = 0;
          done = true;
        } else if (behind == harmless) {
          done = true;
        }
        bx -= dx;
        by -= dy;
        if (done || !OnBoard(bx, by)) break;
      }
    }
    fx += dx;
    fy += dy;
  }
  return v;
}

// The diagonal and edge neighbours of a corner in columns 2 and 7 while that
// corner is empty: the one on the diagonal is worth nothing, the one on the
// top or bottom edge at most 1.
int CornerNeighbourRule(const int32_t (&board)[9][9], int x, int y, int v) {
  if (x != 2 && x != 7) return v;
  const int cornerX = x == 2 ? 1 : 8;
  if (board[cornerX][1] == kEmpty) {
    if (y == 1 && v > 0) v = 1;
    if (y == 2) v = 0;
  }
  if (board[cornerX][8] == kEmpty) {
    if (y == 7) v = 0;
    if (y == 8 && v > 0) v = 1;
  }
  return v;
}

}  // namespace

void CountTurns(ReversiState& s) {
  for (int x = 1; x <= 8; ++x)
    for (int y = 1; y <= 8; ++y) s.EvalTable[x][y].Turns = 0;
  for (int x = 1; x <= 8; ++x)
    for (int y = 1; y <= 8; ++y) {
      if (!Legal(s, x, y)) continue;
      for (const auto& d : kDirections)
        s.EvalTable[x][y].Turns += ClosedRun(s.Board, x, y, d[0], d[1], kComputer);
    }
}

void ScoreMoves(ReversiState& s) {
  for (int x = 1; x <= 8; ++x)
    for (int y = 1; y <= 8; ++y) s.EvalTable[x][y].Score = 0;
  for (int x = 1; x <= 8; ++x)
    for (int y = 1; y <= 8; ++y) {
      if (!Legal(s, x, y)) continue;
      int32_t& score = s.EvalTable[x][y].Score;
      for (const auto& d : kDirections) {
        const int dx = d[0], dy = d[1];
        int cx = 0, cy = 0;
        const int run = ClosedRun(s.Board, x, y, dx, dy, kComputer, &cx, &cy);
        if (run == 0) continue;
        int v = LookAlong(s.Board, x, y, dx, dy, cx, cy, run);
        if (x == 1 || x == 8) ++v;
        if (y == 1 || y == 8) ++v;
        v = CornerNeighbourRule(s.Board, x, y, v);
        // A direction worth nothing still leaves the move a score of 1.
        if (v > 0)
          score += v;
        else if (score == 0)
          score = 1;
      }
    }
}

void PickRandom(ReversiState& s, RandomSource& random) {
  const int n = CountCells(s, 1);
  if (n == 0) return;
  const int r = random.Below(n);
  Select(s, NthInRowOrder(r, [&](int x, int y) { return Legal(s, x, y); }));
}

void PickCorner(ReversiState& s) {
  if (Legal(s, 1, 1)) {
    s.SelX = 1;
    s.SelY = 1;
    return;
  }
  // The last legal one wins: (8,8) over (8,1) over (1,8).
  static const int kOthers[3][2] = {{1, 8}, {8, 1}, {8, 8}};
  for (const auto& c : kOthers)
    if (Legal(s, c[0], c[1])) {
      s.SelX = c[0];
      s.SelY = c[1];
    }
}

void PickEdge(ReversiState& s) {
  // The legal edge cell met last wins.
  for (int k = 1; k <= 8; ++k) {
    const int cells[4][2] = {{1, k}, {k, 1}, {8, k}, {k, 8}};
    for (const auto& c : cells)
      if (Legal(s, c[0], c[1])) {
        s.SelX = c[0];
        s.SelY = c[1];
      }
  }
}

void PickMostTurns(ReversiState& s) {
  int best = 0;
  for (int x = 1; x <= 8; ++x)
    for (int y = 1; y <= 8; ++y)
      if (Legal(s, x, y) && s.EvalTable[x][y].Turns > best) {
        best = s.EvalTable[x][y].Turns;
        s.SelX = x;
        s.SelY = y;
      }
}

void PickBestScore(ReversiState& s, RandomSource& random) {
  int best = 0;
  for (int x = 1; x <= 8; ++x)
    for (int y = 1; y <= 8; ++y)
      if (Legal(s, x, y) && s.EvalTable[x][y].Score > best) best = s.EvalTable[x][y].Score;
  int count = 0;
  for (int x = 1; x <= 8; ++x)
    for (int y = 1; y <= 8; ++y)
      if (s.EvalTable[x][y].Score == best) ++count;
  if (count == 0) return;
  const int r = random.Below(count);
  Select(s, NthInRowOrder(r, [&](int x, int y) {
           return Legal(s, x, y) && s.EvalTable[x][y].Score == best;
         }));
}

void PickBestSafe(ReversiState& s, RandomSource& random) {
  ResetBoardArrays(s, 2);
  auto safeLegal = [&](int x, int y) { return Legal(s, x, y) && s.EvalTable[x][y].Safe == 1; };
  int best = 0;
  for (int x = 1; x <= 8; ++x)
    for (int y = 1; y <= 8; ++y)
      if (safeLegal(x, y) && s.EvalTable[x][y].Score > best) best = s.EvalTable[x][y].Score;
  if (best == 0) {
    PickBestScore(s, random);
    return;
  }
  int count = 0;
  for (int x = 1; x <= 8; ++x)
    for (int y = 1; y <= 8; ++y)
      if (safeLegal(x, y) && s.EvalTable[x][y].Score == best) ++count;
  const int r = random.Below(count);
  Select(s, NthInRowOrder(r, [&](int x, int y) {
           return safeLegal(x, y) && s.EvalTable[x][y].Score == best;
         }));
}

void ChooseMove(ReversiState& s, RandomSource& random) {
  ChooseMove(s, random, Level5Defence::On);
}

void ChooseMove(ReversiState& s, RandomSource& random, Level5Defence defence) {
  CountTurns(s);
  s.SelX = 0;
  s.SelY = 0;
  const int many = CountCells(s, 2);
  switch (s.ComputerLevel) {
    case 1:
      if (many == 1)
        PickMostTurns(s);
      else
        PickRandom(s, random);
      break;
    case 2:
      PickEdge(s);
      if (s.SelX == 0) {
        if (many == 1)
          PickMostTurns(s);
        else
          PickRandom(s, random);
      }
      // An edge cell that turns a single piece gives way when some other
      // move turns more.
      if (s.SelX != 0 && s.EvalTable[s.SelX][s.SelY].Turns == 1 && many == 1) PickMostTurns(s);
      PickCorner(s);
      break;
    case 3:
      ScoreMoves(s);
      PickBestScore(s, random);
      PickCorner(s);
      break;
    case 4:
      ScoreMoves(s);
      PickBestSafe(s, random);
      PickCorner(s);
      break;
    case 5:
      ScoreMoves(s);
      PickBestSafe(s, random);
      if (defence == Level5Defence::On) DefendAgainstReply(s);
      break;
    default:
      break;
  }
}
