// The strongest computer opponent (level 6): a search of the game tree instead of a
// look at its own next move only.
//
// The board is held as two 64-bit sets, one per side, bit (row - 1) * 8 + (column - 1).
// The search is principal-variation alpha-beta with iterative deepening, a
// transposition table whose best move is tried first, and the other moves ordered by
// the opponent's replies; its evaluation weighs mobility, frontier discs, corners, the
// cells next to an empty corner, edges and stable discs. In the last empties it plays
// the game out exactly and chooses by the final disc margin.
//
// Plain C++, no Qt. A Searcher is not shared between threads; the game runs one on a
// worker thread of its own and can stop it through the stop flag.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "reversi.h"

namespace search {

using Bits = uint64_t;

inline int BitOf(int x, int y) { return (y - 1) * 8 + (x - 1); }

// The empty cells where `own` closes at least one run of `opp`.
Bits LegalMoves(Bits own, Bits opp);
// The pieces of `opp` that `own` turns by playing on bit `sq` (0 when the move is not legal).
Bits Flips(Bits own, Bits opp, int sq);
// The pieces of `own` that can never be turned again, whatever either side plays.
Bits StableDiscs(Bits own, Bits opp);
// The evaluation of a position for the side to move (`own`), in hundredths of a disc
// or so; the same position seen from the other side weighs the opposite.
int Evaluate(Bits own, Bits opp);

// The value of a finished game for `own`: a win or loss always outweighs any
// evaluation, and among them the larger margin counts more.
constexpr int kWinValue = 1000000;

struct Limits {
  int thinkMs = 1000;        // the time for the move; the search stops soon after it
  int maxDepth = 60;         // the deepest middle-game iteration
  int exactEmpties = -1;     // play out exactly at this many empties or fewer; -1: sized to the time
  const std::atomic<bool>* stop = nullptr;  // set from another thread: stop at once
};

struct Result {
  int move = -1;          // the bit to play, -1 when the side has no legal move
  int value = 0;          // the value of the move for the side to move
  int depth = 0;          // the deepest middle-game iteration completed
  bool exact = false;     // `value` is the exact final disc margin with best play
  uint64_t nodes = 0;     // positions visited
  int elapsedMs = 0;
};

class Searcher {
 public:
  // `tableBits`: the transposition table holds 2^tableBits entries (16 bytes each).
  explicit Searcher(int tableBits = 18);
  ~Searcher();
  Searcher(const Searcher&) = delete;
  Searcher& operator=(const Searcher&) = delete;

  // The move for `own` to play. Always a legal move when one exists, also when the
  // time runs out or the stop flag is set early.
  Result Think(Bits own, Bits opp, const Limits& limits);

  // The exact final disc margin for `own` (own's pieces minus opp's at the end, as
  // the match's counters show them), with both sides playing best, and the move that
  // reaches it (-1 when `own` must pass). No time limit: for small numbers of empties.
  Result Solve(Bits own, Bits opp);

 private:
  struct Entry;
  struct Aborted {};
  int Pvs(Bits own, Bits opp, int depth, int alpha, int beta, bool passed);
  int Exact(Bits own, Bits opp, int alpha, int beta, bool passed);
  int ExactShallow(Bits own, Bits opp, int empties, int alpha, int beta, bool passed);
  void OrderMoves(Bits own, Bits opp, Bits moves, int hashMove, int* out, int& n, bool deep);
  void CheckTime();
  Entry* Probe(Bits own, Bits opp);

  std::vector<Entry> table_;
  Bits tableMask_ = 0;
  uint64_t nodes_ = 0;
  uint64_t deadlineNs_ = 0;
  bool timed_ = false;
  const std::atomic<bool>* stop_ = nullptr;
};

// The move level 6 plays in the game's arrays: side 2 (the computer) to move, its
// legal cells marked by FindMoves. Sets SelX, SelY to a cell with Marks 1 and returns
// the search's figures.
Result ChooseSearchMove(ReversiState& s, Searcher& searcher, const Limits& limits);

// The default time of a move in the game: well within the game's own pace.
constexpr int kGameThinkMs = 800;

}  // namespace search
