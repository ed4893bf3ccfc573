// Level 5's defence against the player's strongest reply.
//
// The other levels, and level 5's PickBestSafe, weigh only the computer's own
// move. Level 5 then takes a second look at what the player could answer:
//
//  1. For every legal cell c of the computer, play c on a scratch copy of the
//     board (turning its runs) and search the player's legal replies there,
//     the move search with the sides exchanged. For each reply count, per
//     direction, the computer's pieces it would turn: the run closed by a
//     player's piece. threat(c) is the longest single run any reply closes;
//     loss(c) is the most pieces any single reply turns in all directions.
//  2. A corner pick always stands: no run the player wins back is worth a
//     corner handed over. Otherwise the defence takes over only when
//     threat(pick) of the cell PickBestSafe chose is larger than that cell's
//     Score, the best safe score: the player would win back more in one line
//     than the move was worth. Otherwise the pick stands.
//  3. When it takes over, it looks for a cell with a smaller threat, among
//     the safe legal cells if the pick was a safe one (so it does not trade a
//     long run for a corner given away), else among all legal cells. The
//     smallest threat wins; ties go to the higher Score (a cell that keeps
//     its worth), then to the smaller loss, then to the first in row order.
//     If no cell lowers the threat, the pick stands. Cells of Score 1 stay
//     candidates: they are often the only ones that close the line, and
//     leaving them out made level 5 measurably weaker.
//
// It reads Board, Marks, EvalTable and SelX/SelY, writes only SelX/SelY, and
// always ends on a cell with Marks 1. No allocation: the scratch board lives
// on the stack.

#include "board_internal.h"
#include "reversi.h"

using namespace reversi_detail;

namespace {

struct ReplyThreat {
  int longestRun = 0;  // the longest run of the computer's pieces one reply closes
  int mostTurned = 0;  // the most pieces one reply turns in all directions
};

ReplyThreat ThreatAfter(const int32_t (&board)[9][9], int mx, int my) {
  int32_t after[9][9];
  for (int x = 0; x <= 8; ++x)
    for (int y = 0; y <= 8; ++y) after[x][y] = board[x][y];
  after[mx][my] = kComputer;
  for (const auto& d : kDirections) {
    const int run = ClosedRun(board, mx, my, d[0], d[1], kComputer);
    for (int i = 1; i <= run; ++i) after[mx + i * d[0]][my + i * d[1]] = kComputer;
  }
  ReplyThreat t;
  for (int x = 1; x <= 8; ++x)
    for (int y = 1; y <= 8; ++y) {
      if (after[x][y] != kEmpty) continue;
      int turned = 0;
      for (const auto& d : kDirections) {
        const int run = ClosedRun(after, x, y, d[0], d[1], kPlayer);
        turned += run;
        if (run > t.longestRun) t.longestRun = run;
      }
      if (turned > t.mostTurned) t.mostTurned = turned;
    }
  return t;
}

}  // namespace

void DefendAgainstReply(ReversiState& s) {
  const int px = s.SelX, py = s.SelY;
  if (!OnBoard(px, py) || s.Marks[px][py] != kMarkActive) return;
  if ((px == 1 || px == 8) && (py == 1 || py == 8)) return;
  const ReplyThreat picked = ThreatAfter(s.Board, px, py);
  if (picked.longestRun <= s.EvalTable[px][py].Score) return;

  const bool safeOnly = s.EvalTable[px][py].Safe == 1;
  int bestX = px, bestY = py;
  ReplyThreat best = picked;
  int bestScore = s.EvalTable[px][py].Score;
  for (int y = 1; y <= 8; ++y)
    for (int x = 1; x <= 8; ++x) {
      if (s.Marks[x][y] != kMarkActive) continue;
      if (safeOnly && s.EvalTable[x][y].Safe != 1) continue;
      const ReplyThreat t = ThreatAfter(s.Board, x, y);
      const int score = s.EvalTable[x][y].Score;
      const bool better =
          t.longestRun < best.longestRun ||
          (t.longestRun == best.longestRun &&
           (score > bestScore || (score == bestScore && t.mostTurned < best.mostTurned)));
      if (better && t.longestRun < picked.longestRun) {
        bestX = x;
        bestY = y;
        best = t;
        bestScore = score;
      }
    }
  s.SelX = bestX;
  s.SelY = bestY;
}
