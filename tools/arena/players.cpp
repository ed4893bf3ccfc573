/*
 * Builds the arena's players by name and lets each pick a square for a given position. Engine
 * levels 1 to 5 go through EngineStateFor and ChooseMove, which report a 1-based cell that is then
 * checked and turned into a bit index. Level 6 asks a long-lived searcher with a per-move time
 * limit. The reference players work directly on bitboards: one plays at random, one looks one ply
 * ahead, and one runs alpha-beta. The two table-based players score positions through the shared
 * weight masks and break ties with the caller's random source.
 */
#include "players.h"

#include <limits>
#include <stdexcept>

#include "reversi/position.h"
#include "reversi/search.h"

namespace arena {

namespace {

// ---- The engine at one of its levels ----

class EnginePlayer : public Player {
 public:
  EnginePlayer(int level, Level5Defence defence) : level_(level), defence_(defence) {}
  int Choose(const Position& pos, int who, SeededRandom& random) override {
    ReversiState s;
    EngineStateFor(pos, who, s);
    s.ComputerLevel = static_cast<uint8_t>(level_);
    ChooseMove(s, random, defence_);
    // SelX and SelY run 1 to 8, and a Marks value of 1 is what EngineStateFor leaves on a legal
    // cell.
    if (s.SelX < 1 || s.SelX > 8 || s.SelY < 1 || s.SelY > 8 || s.Marks[s.SelX][s.SelY] != 1)
      throw std::runtime_error("level " + std::to_string(level_) + " chose an illegal cell");
    return BitIndex(s.SelX, s.SelY);
  }

 private:
  int level_;
  Level5Defence defence_;
};

// Level 6, the search, with a time per move.
class SearchPlayer : public Player {
 public:
  explicit SearchPlayer(int thinkMs) : thinkMs_(thinkMs) {}
  int Choose(const Position& pos, int who, SeededRandom&) override {
    search::Limits limits;
    limits.thinkMs = thinkMs_;
    // The searcher is kept across calls, and this player never draws from `random`.
    return searcher_.Think(pos.side[who], pos.side[3 - who], limits).move;
  }

 private:
  int thinkMs_;
  search::Searcher searcher_;
};

// ---- Reference players ----

int NthBit(Bits b, int n) {
  // This needs n below the number of set bits in b. For b with bits 2 and 7 and n = 1, the result
  // is 7.
  for (; n > 0; --n) b &= b - 1;
  return __builtin_ctzll(b);
}

class RandomPlayer : public Player {
 public:
  int Choose(const Position& pos, int who, SeededRandom& random) override {
    const Bits moves = LegalMoves(pos.side[who], pos.side[3 - who]);
    // Callers only ask when a move exists, so Count(moves) is at least 1.
    return NthBit(moves, random.Below(Count(moves)));
  }
};

// The square-weight table the reference players share: corners high, the
// cells next to them low.
const int kWeights[8][8] = {
    {100, -20, 10, 5, 5, 10, -20, 100}, {-20, -50, -2, -2, -2, -2, -50, -20},
    {10, -2, -1, -1, -1, -1, -2, 10},   {5, -2, -1, -1, -1, -1, -2, 5},
    {5, -2, -1, -1, -1, -1, -2, 5},     {10, -2, -1, -1, -1, -1, -2, 10},
    {-20, -50, -2, -2, -2, -2, -50, -20}, {100, -20, 10, 5, 5, 10, -20, 100},
};

// The table as one mask per distinct weight, so a position is weighed with a
// handful of popcounts.
struct WeightMasks {
  int count = 0;
  int weight[16];
  Bits mask[16];
  // The loop collects one mask for each distinct weight in the table, which gives seven. For
  // example, the four cells diagonal to the corners, bits 9, 14, 49 and 54, share the −50 mask.
  WeightMasks() {
    for (int i = 0; i < 64; ++i) {
      const int w = kWeights[i / 8][i % 8];
      int k = 0;
      while (k < count && weight[k] != w) ++k;
      if (k == count) {
        weight[count] = w;
        mask[count++] = 0;
      }
      mask[k] |= Bits{1} << i;
    }
  }
};
// The masks are built once, at static initialisation, before any player weighs a position.
const WeightMasks kMasks;

// With only corner 0 owned and the opponent on bit 9, the value is 100·1 + (−50)·(0 − 1) = 150.
int Weigh(Bits own, Bits opp) {
  int v = 0;
  for (int k = 0; k < kMasks.count; ++k)
    v += kMasks.weight[k] * (Count(own & kMasks.mask[k]) - Count(opp & kMasks.mask[k]));
  return v;
}

constexpr int kWin = 1000000;

int FinalValue(Bits own, Bits opp) {
  const int margin = Count(own) - Count(opp);
  // Table values stay within ±6400, so the ±kWin offset ranks every won game above every heuristic
  // value. A win by 6 scores 1000006, a loss by 4 scores −1000004, and a draw scores 0.
  return margin > 0 ? kWin + margin : margin < 0 ? -kWin + margin : 0;
}

// One ply: the move whose resulting position weighs best; ties to a random one.
class WeightsPlayer : public Player {
 public:
  int Choose(const Position& pos, int who, SeededRandom& random) override {
    const Bits own = pos.side[who], opp = pos.side[3 - who];
    Bits moves = LegalMoves(own, opp);
    // Starting at the minimum makes the first move set `best` and reset `bestMoves`.
    int best = std::numeric_limits<int>::min();
    Bits bestMoves = 0;
    while (moves) {
      const int sq = __builtin_ctzll(moves);
      moves &= moves - 1;
      const Bits f = Flips(own, opp, sq);
      // This weighs the position after the move: the mover gains the flipped discs and the new
      // one, and the opponent loses the flips.
      const int v = Weigh(own | f | (Bits{1} << sq), opp & ~f);
      if (v > best) {
        best = v;
        bestMoves = 0;
      }
      if (v == best) bestMoves |= Bits{1} << sq;
    }
    return NthBit(bestMoves, random.Below(Count(bestMoves)));
  }
};

// Negamax with alpha-beta on the same table; a pass is one ply, a finished
// game is worth a win or a loss by its disc margin.
class AlphaBetaPlayer : public Player {
 public:
  explicit AlphaBetaPlayer(int depth) : depth_(depth) {}
  int Choose(const Position& pos, int who, SeededRandom& random) override {
    const Bits own = pos.side[who], opp = pos.side[3 - who];
    Bits moves = LegalMoves(own, opp);
    // The −2·kWin start lies below any reachable score, whose lowest is −kWin − 64.
    int alpha = -kWin * 2;
    int bestSq = -1;
    Bits bestMoves = 0;
    while (moves) {
      const int sq = __builtin_ctzll(moves);
      moves &= moves - 1;
      const Bits f = Flips(own, opp, sq);
      // A window one below the best so far keeps equal moves exact, so that
      // ties can be broken at random.
      const int v = -Search(opp & ~f, own | f | (Bits{1} << sq), depth_ - 1, -kWin * 2,
                            -(alpha - 1));
      if (v > alpha || bestSq < 0) {
        alpha = v;
        bestSq = sq;
        bestMoves = 0;
      }
      if (v == alpha) bestMoves |= Bits{1} << sq;
    }
    return NthBit(bestMoves, random.Below(Count(bestMoves)));
  }

 private:
  int Search(Bits own, Bits opp, int depth, int alpha, int beta) {
    Bits moves = LegalMoves(own, opp);
    if (moves == 0) {
      // When both sides lack moves, the exact end value is returned at any depth.
      if (LegalMoves(opp, own) == 0) return FinalValue(own, opp);
      if (depth == 0) return Weigh(own, opp);
      // A pass swaps sides and spends one ply, with the window negated and swapped.
      return -Search(opp, own, depth - 1, -beta, -alpha);
    }
    if (depth == 0) return Weigh(own, opp);
    // The search is fail-soft: `best` may lie outside the window, and at a cutoff it is only a
    // bound.
    int best = -kWin * 2;
    while (moves) {
      const int sq = __builtin_ctzll(moves);
      moves &= moves - 1;
      const Bits f = Flips(own, opp, sq);
      const int v = -Search(opp & ~f, own | f | (Bits{1} << sq), depth - 1, -beta, -alpha);
      if (v > best) best = v;
      if (v > alpha) alpha = v;
      if (alpha >= beta) break;
    }
    return best;
  }

  int depth_;
};

}  // namespace

void EngineStateFor(const Position& pos, int who, ReversiState& s) {
  // Index i of the text stands for bit i. A '.' is empty, 'o' is the side to move and 'x' is the
  // other side.
  std::string text(64, '.');
  for (int i = 0; i < 64; ++i) {
    if (pos.side[who] >> i & 1) text[i] = 'o';
    if (pos.side[3 - who] >> i & 1) text[i] = 'x';
  }
  LoadPosition(s, text);
  s.MatchPhase = kComputer;
  // FindMoves runs after the board and phase are set, so its marks match this position.
  FindMoves(s);
}

const std::vector<PlayerName>& PlayerNames() {
  // The list is built once, on the first call.
  static const std::vector<PlayerName> names = {
      {"1", "level 1 (most turns, else random)"},
      {"2", "level 2 (edges, most turns, corners)"},
      {"3", "level 3 (best score, corners) - the level of every story match"},
      {"4", "level 4 (best safe score, corners)"},
      {"5", "level 5 as the game plays it (best safe score, defence against the reply)"},
      {"5-nodefence", "level 5 without its defence"},
      {"6", "level 6, the search (--think MS a move, 100 by default)"},
      {"random", "reference: a uniformly random legal move"},
      {"weights", "reference: one ply on the square-weight table"},
      {"ab2", "reference: alpha-beta, depth 2, square-weight table"},
      {"ab4", "reference: alpha-beta, depth 4, square-weight table"},
  };
  return names;
}

std::unique_ptr<Player> MakePlayer(const std::string& name, int thinkMs) {
  if (name == "6") return std::make_unique<SearchPlayer>(thinkMs);
  // "6" is already handled above. The test accepts only one-character names '1' to '5', so
  // "5-nodefence" falls through to its own check.
  if (name.size() == 1 && name[0] >= '1' && name[0] <= '5')
    return std::make_unique<EnginePlayer>(name[0] - '0', Level5Defence::On);
  if (name == "5-nodefence") return std::make_unique<EnginePlayer>(5, Level5Defence::Off);
  if (name == "random") return std::make_unique<RandomPlayer>();
  if (name == "weights") return std::make_unique<WeightsPlayer>();
  if (name == "ab2") return std::make_unique<AlphaBetaPlayer>(2);
  if (name == "ab4") return std::make_unique<AlphaBetaPlayer>(4);
  // An unknown name yields nullptr, and callers must check for it.
  return nullptr;
}

}  // namespace arena
