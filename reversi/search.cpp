#include "search.h"

#include <algorithm>
#include <chrono>

namespace search {

namespace {

constexpr Bits kNotColumn1 = 0xfefefefefefefefeULL;  // every cell but column 1
constexpr Bits kNotColumn8 = 0x7f7f7f7f7f7f7f7fULL;  // every cell but column 8
constexpr Bits kCorners = 0x8100000000000081ULL;
constexpr Bits kBorder = 0xff818181818181ffULL;

inline int Count(Bits b) { return __builtin_popcountll(b); }
inline int Lowest(Bits b) { return __builtin_ctzll(b); }

// One step in direction d (0..7) for every bit, dropping what leaves the board.
inline Bits Step(Bits b, int d) {
  switch (d) {
    case 0: return (b >> 9) & kNotColumn8;  // up-left
    case 1: return b >> 8;                  // up
    case 2: return (b >> 7) & kNotColumn1;  // up-right
    case 3: return (b >> 1) & kNotColumn8;  // left
    case 4: return (b << 1) & kNotColumn1;  // right
    case 5: return (b << 7) & kNotColumn8;  // down-left
    case 6: return b << 8;                  // down
    default: return (b << 9) & kNotColumn1; // down-right
  }
}

// The cells beyond runs of `mask` pieces that start next to `own`, along one axis in
// both senses (a shift of 1 is a row, 8 a column, 7 and 9 the diagonals). `mask` leaves
// out columns 1 and 8 for every axis but the column's, so no run wraps past a row's end.
inline Bits FillMoves(Bits own, Bits mask, int shift) {
  Bits up = mask & (own >> shift), down = mask & (own << shift);
  for (int i = 0; i < 5; ++i) {
    up |= mask & (up >> shift);
    down |= mask & (down << shift);
  }
  return (up >> shift) | (down << shift);
}

// The cells of every diagonal of each sense, for the full-line test of stability.
struct Lines {
  Bits diagDown[15];  // up-left to down-right
  Bits diagUp[15];    // down-left to up-right
  Lines() {
    for (int k = 0; k < 15; ++k) diagDown[k] = diagUp[k] = 0;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        diagDown[x - y + 7] |= Bits{1} << (y * 8 + x);
        diagUp[x + y] |= Bits{1} << (y * 8 + x);
      }
  }
};
const Lines kLines;

// The cells of full lines along each of the four axes.
void FullLines(Bits occupied, Bits full[4]) {
  full[0] = full[1] = full[2] = full[3] = 0;
  for (int r = 0; r < 8; ++r) {
    const Bits row = Bits{0xff} << (8 * r);
    if ((occupied & row) == row) full[0] |= row;
    const Bits col = Bits{0x0101010101010101ULL} << r;
    if ((occupied & col) == col) full[1] |= col;
  }
  for (int k = 0; k < 15; ++k) {
    if ((occupied & kLines.diagDown[k]) == kLines.diagDown[k]) full[2] |= kLines.diagDown[k];
    if ((occupied & kLines.diagUp[k]) == kLines.diagUp[k]) full[3] |= kLines.diagUp[k];
  }
}

Bits StableFrom(Bits own, const Bits full[4]) {
  // A piece is stable when, along each of the four axes, its line is full, or it
  // stands on the board's edge across that axis, or a neighbour along it is a stable
  // piece of the same side: no run through it can then be closed at both ends.
  constexpr Bits kColumns18 = 0x8181818181818181ULL;
  constexpr Bits kRows18 = 0xff000000000000ffULL;
  Bits stable = 0;
  for (;;) {
    const Bits h = full[0] | kColumns18 | ((stable << 1) & kNotColumn1) | ((stable >> 1) & kNotColumn8);
    const Bits v = full[1] | kRows18 | (stable << 8) | (stable >> 8);
    const Bits d1 = full[2] | kBorder | ((stable << 9) & kNotColumn1) | ((stable >> 9) & kNotColumn8);
    const Bits d2 = full[3] | kBorder | ((stable << 7) & kNotColumn8) | ((stable >> 7) & kNotColumn1);
    const Bits next = own & h & v & d1 & d2;
    if (next == stable) return stable;
    stable = next;
  }
}

// Cells next to a corner: the diagonal ones (X) and those on the edges (C), each with
// its corner, as 64-bit masks.
struct CornerNeighbours {
  Bits corner[4];
  Bits x[4];
  Bits c[4];
  CornerNeighbours() {
    const int cs[4][2] = {{1, 1}, {8, 1}, {1, 8}, {8, 8}};
    for (int i = 0; i < 4; ++i) {
      const int cx = cs[i][0], cy = cs[i][1];
      const int dx = cx == 1 ? 1 : -1, dy = cy == 1 ? 1 : -1;
      corner[i] = Bits{1} << BitOf(cx, cy);
      x[i] = Bits{1} << BitOf(cx + dx, cy + dy);
      c[i] = (Bits{1} << BitOf(cx + dx, cy)) | (Bits{1} << BitOf(cx, cy + dy));
    }
  }
};
const CornerNeighbours kNear;

// The edge cells that are neither corners nor next to one.
constexpr Bits kInnerEdges = 0x3c0081818181003cULL;

inline Bits Neighbours(Bits b) {
  return ((b << 1) & kNotColumn1) | ((b >> 1) & kNotColumn8) | (b << 8) | (b >> 8) |
         ((b << 9) & kNotColumn1) | ((b >> 9) & kNotColumn8) | ((b << 7) & kNotColumn8) |
         ((b >> 7) & kNotColumn1);
}

// The final margin of a finished game for `own`: its pieces minus the other side's,
// as the match's counters show them.
inline int FinalMargin(Bits own, Bits opp) { return Count(own) - Count(opp); }

inline int FinalValue(Bits own, Bits opp) {
  const int m = FinalMargin(own, opp);
  return m > 0 ? kWinValue + m : m < 0 ? -kWinValue + m : 0;
}

inline uint64_t Hash(Bits own, Bits opp) {
  uint64_t h = own * 0x9e3779b97f4a7c15ULL;
  h ^= (opp + 0x632be59bd9b4e019ULL) * 0xc2b2ae3d27d4eb4fULL;
  h ^= h >> 29;
  h *= 0xbf58476d1ce4e5b9ULL;
  return h ^ (h >> 32);
}

// A static order of the cells for shallow nodes: corners first, the cells next to an
// empty corner last.
constexpr int kCellRank[64] = {
    9, 1, 7, 6, 6, 7, 1, 9,  //
    1, 0, 3, 3, 3, 3, 0, 1,  //
    7, 3, 5, 4, 4, 5, 3, 7,  //
    6, 3, 4, 4, 4, 4, 3, 6,  //
    6, 3, 4, 4, 4, 4, 3, 6,  //
    7, 3, 5, 4, 4, 5, 3, 7,  //
    1, 0, 3, 3, 3, 3, 0, 1,  //
    9, 1, 7, 6, 6, 7, 1, 9,  //
};

uint64_t NowNs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

enum : uint8_t { kBoundExact = 0, kBoundLower = 1, kBoundUpper = 2 };

}  // namespace

Bits LegalMoves(Bits own, Bits opp) {
  const Bits empty = ~(own | opp);
  const Bits inner = opp & kNotColumn1 & kNotColumn8;  // a run along a row or diagonal never wraps
  Bits moves = FillMoves(own, inner, 1);
  moves |= FillMoves(own, opp, 8);
  moves |= FillMoves(own, inner, 7);
  moves |= FillMoves(own, inner, 9);
  return moves & empty;
}

Bits Flips(Bits own, Bits opp, int sq) {
  const Bits from = Bits{1} << sq;
  if ((own | opp) & from) return 0;
  Bits flips = 0;
  for (int d = 0; d < 8; ++d) {
    Bits run = 0;
    Bits m = Step(from, d);
    while (m & opp) {
      run |= m;
      m = Step(m, d);
    }
    if (m & own) flips |= run;
  }
  return flips;
}

Bits StableDiscs(Bits own, Bits opp) {
  const Bits occupied = own | opp;
  Bits full[4];
  FullLines(occupied, full);
  return StableFrom(own, full);
}

int Evaluate(Bits own, Bits opp) {
  const Bits occupied = own | opp;
  const Bits empty = ~occupied;
  const int empties = Count(empty);
  int v = 0;

  // Mobility: the moves each side has, and the frontier pieces that give the other side
  // moves later.
  const int mobOwn = Count(LegalMoves(own, opp));
  const int mobOpp = Count(LegalMoves(opp, own));
  v += 80 * (mobOwn - mobOpp);
  const Bits nearEmpty = Neighbours(empty);
  v -= 25 * (Count(own & nearEmpty) - Count(opp & nearEmpty));

  // Corners, and the cells next to a corner still empty.
  v += 700 * (Count(own & kCorners) - Count(opp & kCorners));
  for (int i = 0; i < 4; ++i) {
    if (occupied & kNear.corner[i]) continue;
    v -= 200 * (Count(own & kNear.x[i]) - Count(opp & kNear.x[i]));
    v -= 60 * (Count(own & kNear.c[i]) - Count(opp & kNear.c[i]));
  }
  // Edges away from the corners.
  v += 15 * (Count(own & kInnerEdges) - Count(opp & kInnerEdges));

  // Stable pieces: none can exist before a corner or a full line is taken.
  if (occupied & kCorners) {
    Bits full[4];
    FullLines(occupied, full);
    v += 110 * (Count(StableFrom(own, full)) - Count(StableFrom(opp, full)));
  }

  // Late in the game the pieces themselves start to count.
  if (empties < 16) v += (16 - empties) * 6 * (Count(own) - Count(opp));
  return v;
}

// ---- the transposition table

struct Searcher::Entry {
  uint64_t key = 0;
  int32_t value = 0;
  int8_t depth = -1;
  uint8_t bound = kBoundExact;
  int8_t move = -1;
  uint8_t exact = 0;  // 1: a disc margin of the exact end-game search
};

Searcher::Searcher(int tableBits) {
  table_.resize(size_t{1} << tableBits);
  tableMask_ = (Bits{1} << tableBits) - 1;
}

Searcher::~Searcher() = default;

Searcher::Entry* Searcher::Probe(Bits own, Bits opp) { return &table_[Hash(own, opp) & tableMask_]; }

void Searcher::CheckTime() {
  if (stop_ && stop_->load(std::memory_order_relaxed)) throw Aborted{};
  if (timed_ && NowNs() >= deadlineNs_) throw Aborted{};
}

// The moves in the order to try them: the table's move first, then (deep nodes) the
// moves that leave the opponent the fewest replies, corners before the rest, or
// (shallow nodes) a static order of the cells.
void Searcher::OrderMoves(Bits own, Bits opp, Bits moves, int hashMove, int* out, int& n, bool deep) {
  int keys[32];
  n = 0;
  while (moves) {
    const int sq = Lowest(moves);
    moves &= moves - 1;
    int key;
    if (sq == hashMove) {
      key = -1000000;
    } else if (deep) {
      const Bits f = Flips(own, opp, sq);
      const Bits after = own | f | (Bits{1} << sq);
      const Bits rest = opp & ~f;
      const Bits replies = LegalMoves(rest, after);
      key = 64 * Count(replies) - 24 * kCellRank[sq] + 16 * Count(replies & kCorners);
    } else {
      key = -kCellRank[sq];
    }
    int i = n++;
    while (i > 0 && keys[i - 1] > key) {
      keys[i] = keys[i - 1];
      out[i] = out[i - 1];
      --i;
    }
    keys[i] = key;
    out[i] = sq;
  }
}

int Searcher::Pvs(Bits own, Bits opp, int depth, int alpha, int beta, bool passed) {
  if ((++nodes_ & 1023) == 0) CheckTime();
  if (depth <= 0) return Evaluate(own, opp);
  const Bits moves = LegalMoves(own, opp);
  if (moves == 0) {
    if (passed || LegalMoves(opp, own) == 0) return FinalValue(own, opp);
    return -Pvs(opp, own, depth, -beta, -alpha, true);
  }

  const uint64_t key = Hash(own, opp);
  Entry& e = table_[key & tableMask_];
  int hashMove = -1;
  if (e.key == key && !e.exact) {
    hashMove = e.move;
    if (e.depth >= depth) {
      if (e.bound == kBoundExact) return e.value;
      if (e.bound == kBoundLower && e.value >= beta) return e.value;
      if (e.bound == kBoundUpper && e.value <= alpha) return e.value;
    }
  }

  int order[32], n;
  OrderMoves(own, opp, moves, hashMove, order, n, depth >= 3);
  const int alpha0 = alpha;
  int best = -2 * kWinValue, bestMove = order[0];
  for (int i = 0; i < n; ++i) {
    const int sq = order[i];
    const Bits f = Flips(own, opp, sq);
    const Bits nOwn = opp & ~f, nOpp = own | f | (Bits{1} << sq);
    int v;
    if (i == 0) {
      v = -Pvs(nOwn, nOpp, depth - 1, -beta, -alpha, false);
    } else {
      v = -Pvs(nOwn, nOpp, depth - 1, -alpha - 1, -alpha, false);
      if (v > alpha && v < beta) v = -Pvs(nOwn, nOpp, depth - 1, -beta, -v, false);
    }
    if (v > best) {
      best = v;
      bestMove = sq;
      if (v > alpha) alpha = v;
      if (alpha >= beta) break;
    }
  }
  e.key = key;
  e.value = best;
  e.depth = static_cast<int8_t>(depth);
  e.move = static_cast<int8_t>(bestMove);
  e.exact = 0;
  e.bound = best <= alpha0 ? kBoundUpper : best >= beta ? kBoundLower : kBoundExact;
  return best;
}

// The last few empties: every empty cell tried in turn, no ordering, no table.
int Searcher::ExactShallow(Bits own, Bits opp, int empties, int alpha, int beta, bool passed) {
  ++nodes_;
  if (empties == 0) return Count(own) - Count(opp);
  Bits empty = ~(own | opp);
  int best = -65;
  bool moved = false;
  while (empty) {
    const int sq = Lowest(empty);
    empty &= empty - 1;
    const Bits f = Flips(own, opp, sq);
    if (!f) continue;
    moved = true;
    const int v = -ExactShallow(opp & ~f, own | f | (Bits{1} << sq), empties - 1, -beta, -alpha, false);
    if (v > best) {
      best = v;
      if (v > alpha) alpha = v;
      if (alpha >= beta) return best;
    }
  }
  if (moved) return best;
  if (passed) return FinalMargin(own, opp);
  return -ExactShallow(opp, own, empties, -beta, -alpha, true);
}

int Searcher::Exact(Bits own, Bits opp, int alpha, int beta, bool passed) {
  const int empties = 64 - Count(own | opp);
  if (empties <= 6) return ExactShallow(own, opp, empties, alpha, beta, passed);
  if ((++nodes_ & 1023) == 0) CheckTime();
  const Bits moves = LegalMoves(own, opp);
  if (moves == 0) {
    if (passed || LegalMoves(opp, own) == 0) return FinalMargin(own, opp);
    return -Exact(opp, own, -beta, -alpha, true);
  }

  Entry* e = nullptr;
  int hashMove = -1;
  uint64_t key = 0;
  if (empties >= 10) {
    key = Hash(own, opp);
    e = &table_[key & tableMask_];
    if (e->key == key && e->exact) {
      hashMove = e->move;
      if (e->bound == kBoundExact) return e->value;
      if (e->bound == kBoundLower && e->value >= beta) return e->value;
      if (e->bound == kBoundUpper && e->value <= alpha) return e->value;
    }
  }

  int order[32], n;
  OrderMoves(own, opp, moves, hashMove, order, n, true);
  const int alpha0 = alpha;
  int best = -65, bestMove = order[0];
  for (int i = 0; i < n; ++i) {
    const int sq = order[i];
    const Bits f = Flips(own, opp, sq);
    const Bits nOwn = opp & ~f, nOpp = own | f | (Bits{1} << sq);
    int v;
    if (i == 0) {
      v = -Exact(nOwn, nOpp, -beta, -alpha, false);
    } else {
      v = -Exact(nOwn, nOpp, -alpha - 1, -alpha, false);
      if (v > alpha && v < beta) v = -Exact(nOwn, nOpp, -beta, -v, false);
    }
    if (v > best) {
      best = v;
      bestMove = sq;
      if (v > alpha) alpha = v;
      if (alpha >= beta) break;
    }
  }
  if (e) {
    e->key = key;
    e->value = best;
    e->depth = static_cast<int8_t>(empties);
    e->move = static_cast<int8_t>(bestMove);
    e->exact = 1;
    e->bound = best <= alpha0 ? kBoundUpper : best >= beta ? kBoundLower : kBoundExact;
  }
  return best;
}

Result Searcher::Think(Bits own, Bits opp, const Limits& limits) {
  const uint64_t start = NowNs();
  Result r;
  nodes_ = 0;
  stop_ = limits.stop;
  timed_ = true;
  deadlineNs_ = start + static_cast<uint64_t>(std::max(1, limits.thinkMs)) * 1000000ULL;
  auto finish = [&] {
    r.nodes = nodes_;
    r.elapsedMs = static_cast<int>((NowNs() - start) / 1000000);
    return r;
  };

  const Bits moves = LegalMoves(own, opp);
  if (moves == 0) return finish();
  int order[32], n;
  OrderMoves(own, opp, moves, -1, order, n, true);
  r.move = order[0];
  if (n == 1) return finish();  // nothing to weigh

  const int empties = 64 - Count(own | opp);
  int exactAt = limits.exactEmpties;
  if (exactAt < 0)
    exactAt = limits.thinkMs >= 700 ? 18 : limits.thinkMs >= 250 ? 16 : limits.thinkMs >= 60 ? 14 : 12;
  const bool tryExact = empties <= exactAt;
  // Before an exact search, a short middle-game search only orders the root's moves.
  const uint64_t midBudget = static_cast<uint64_t>(std::max(1, limits.thinkMs)) * 1000000ULL *
                             (tryExact ? 2 : 4) / 8;

  int values[32];
  for (int depth = 1; depth <= limits.maxDepth && depth <= empties; ++depth) {
    try {
      int alpha = -2 * kWinValue;
      const int beta = 2 * kWinValue;
      int bestMove = -1, best = -2 * kWinValue;
      for (int i = 0; i < n; ++i) {
        const int sq = order[i];
        const Bits f = Flips(own, opp, sq);
        const Bits nOwn = opp & ~f, nOpp = own | f | (Bits{1} << sq);
        int v;
        if (i == 0) {
          v = -Pvs(nOwn, nOpp, depth - 1, -beta, -alpha, false);
        } else {
          v = -Pvs(nOwn, nOpp, depth - 1, -alpha - 1, -alpha, false);
          if (v > alpha) v = -Pvs(nOwn, nOpp, depth - 1, -beta, -v, false);
        }
        values[i] = v;
        if (v > best) {
          best = v;
          bestMove = sq;
          if (v > alpha) alpha = v;
        }
        // The moves searched so far count even if the time runs out before this
        // iteration ends: the first is the last iteration's choice, and any other
        // took its place only by a search to the full depth.
        r.move = bestMove;
        r.value = best;
      }
      r.depth = depth;
      // The next iteration tries this one's moves best first.
      for (int i = 1; i < n; ++i)
        for (int j = i; j > 0 && values[j] > values[j - 1]; --j) {
          std::swap(values[j], values[j - 1]);
          std::swap(order[j], order[j - 1]);
        }
    } catch (const Aborted&) {
      return finish();
    }
    // The next iteration takes several times as long as this one.
    if (NowNs() - start > midBudget) break;
  }

  if (tryExact) {
    try {
      int alpha = -65;
      int bestMove = order[0], best = -65;
      for (int i = 0; i < n; ++i) {
        const int sq = order[i];
        const Bits f = Flips(own, opp, sq);
        const Bits nOwn = opp & ~f, nOpp = own | f | (Bits{1} << sq);
        int v;
        if (i == 0) {
          v = -Exact(nOwn, nOpp, -65, -alpha, false);
        } else {
          v = -Exact(nOwn, nOpp, -alpha - 1, -alpha, false);
          if (v > alpha) v = -Exact(nOwn, nOpp, -65, -v, false);
        }
        if (v > best) {
          best = v;
          bestMove = sq;
          if (v > alpha) alpha = v;
        }
      }
      r.move = bestMove;
      r.value = best;
      r.exact = true;
    } catch (const Aborted&) {
      // Out of time: the middle-game search's move stands.
    }
  }
  return finish();
}

Result Searcher::Solve(Bits own, Bits opp) {
  const uint64_t start = NowNs();
  Result r;
  nodes_ = 0;
  stop_ = nullptr;
  timed_ = false;
  const Bits moves = LegalMoves(own, opp);
  if (moves == 0) {
    if (LegalMoves(opp, own) == 0)
      r.value = FinalMargin(own, opp);
    else
      r.value = -Exact(opp, own, -65, 65, true);
  } else {
    int order[32], n;
    OrderMoves(own, opp, moves, -1, order, n, true);
    int alpha = -65, best = -65;
    for (int i = 0; i < n; ++i) {
      const int sq = order[i];
      const Bits f = Flips(own, opp, sq);
      const int v = -Exact(opp & ~f, own | f | (Bits{1} << sq), -65, -alpha, false);
      if (v > best) {
        best = v;
        r.move = sq;
        if (v > alpha) alpha = v;
      }
    }
    r.value = best;
  }
  r.exact = true;
  r.nodes = nodes_;
  r.elapsedMs = static_cast<int>((NowNs() - start) / 1000000);
  return r;
}

Result ChooseSearchMove(ReversiState& s, Searcher& searcher, const Limits& limits) {
  Bits own = 0, opp = 0;
  for (int x = 1; x <= 8; ++x)
    for (int y = 1; y <= 8; ++y) {
      if (s.Board[x][y] == kComputer) own |= Bits{1} << BitOf(x, y);
      if (s.Board[x][y] == kPlayer) opp |= Bits{1} << BitOf(x, y);
    }
  const Result r = searcher.Think(own, opp, limits);
  if (r.move >= 0) {
    const int x = r.move % 8 + 1, y = r.move / 8 + 1;
    if (s.Marks[x][y] == kMarkActive) {
      s.SelX = x;
      s.SelY = y;
      return r;
    }
  }
  // The rules of the arrays are the final word on what is legal: should the search's
  // cell not be marked, the first marked cell is played instead.
  for (int y = 1; y <= 8; ++y)
    for (int x = 1; x <= 8; ++x)
      if (s.Marks[x][y] == kMarkActive) {
        s.SelX = x;
        s.SelY = y;
        return r;
      }
  return r;
}

}  // namespace search
