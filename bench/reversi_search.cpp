// Level 6's search: positions visited per second, and the depth its middle-game search
// completes in 100 ms and in 1 s, over positions from seeded random games 10 to 40 plies
// in (more than 20 empty cells, so the end-game search does not take over). Each
// iteration is one whole move's thinking on a fresh table; the counters report the
// median over the positions visited in turn.

#include <benchmark/benchmark.h>

#include <vector>

#include "reversi/random_source.h"
#include "reversi/search.h"

namespace {

struct Position {
  search::Bits own, opp;
};

const std::vector<Position>& MidgamePositions() {
  static const std::vector<Position> positions = [] {
    std::vector<Position> out;
    SeededRandom random(99);
    while (out.size() < 16) {
      search::Bits side[3] = {0, 0, 0};
      side[1] = (search::Bits{1} << search::BitOf(5, 4)) | (search::Bits{1} << search::BitOf(4, 5));
      side[2] = (search::Bits{1} << search::BitOf(4, 4)) | (search::Bits{1} << search::BitOf(5, 5));
      int who = 1;
      const int plies = 10 + random.Below(31);
      bool ok = true;
      for (int ply = 0; ply < plies && ok; ++ply) {
        search::Bits moves = search::LegalMoves(side[who], side[3 - who]);
        if (!moves) {
          who = 3 - who;
          moves = search::LegalMoves(side[who], side[3 - who]);
          if (!moves) ok = false;
          continue;
        }
        for (int n = random.Below(__builtin_popcountll(moves)); n > 0; --n) moves &= moves - 1;
        const int sq = __builtin_ctzll(moves);
        const search::Bits f = search::Flips(side[who], side[3 - who], sq);
        side[who] |= f | (search::Bits{1} << sq);
        side[3 - who] &= ~f;
        who = 3 - who;
      }
      if (ok && __builtin_popcountll(search::LegalMoves(side[who], side[3 - who])) > 1)
        out.push_back({side[who], side[3 - who]});
    }
    return out;
  }();
  return positions;
}

void BM_Think(benchmark::State& state) {
  const int thinkMs = static_cast<int>(state.range(0));
  const auto& positions = MidgamePositions();
  size_t i = 0;
  double nodes = 0, ms = 0, depth = 0;
  int64_t n = 0;
  for (auto _ : state) {
    const Position& p = positions[i++ % positions.size()];
    search::Searcher searcher;
    search::Limits limits;
    limits.thinkMs = thinkMs;
    limits.exactEmpties = 0;  // the middle-game search alone
    const search::Result r = searcher.Think(p.own, p.opp, limits);
    nodes += static_cast<double>(r.nodes);
    ms += r.elapsedMs;
    depth += r.depth;
    ++n;
    benchmark::DoNotOptimize(r);
  }
  state.counters["nodes_per_s"] = ms > 0 ? nodes / (ms / 1000.0) : 0;
  state.counters["depth"] = n ? depth / static_cast<double>(n) : 0;
}
BENCHMARK(BM_Think)->Arg(100)->Arg(1000)->Iterations(16)->Unit(benchmark::kMillisecond);

// The end-game search alone: a whole exact solve of positions with 14 empty cells.
void BM_SolveFourteenEmpties(benchmark::State& state) {
  std::vector<Position> positions;
  SeededRandom random(7);
  while (positions.size() < 8) {
    search::Bits side[3] = {0, 0, 0};
    side[1] = (search::Bits{1} << search::BitOf(5, 4)) | (search::Bits{1} << search::BitOf(4, 5));
    side[2] = (search::Bits{1} << search::BitOf(4, 4)) | (search::Bits{1} << search::BitOf(5, 5));
    int who = 1;
    bool ok = true;
    while (ok && __builtin_popcountll(side[1] | side[2]) < 50) {
      search::Bits moves = search::LegalMoves(side[who], side[3 - who]);
      if (!moves) {
        who = 3 - who;
        moves = search::LegalMoves(side[who], side[3 - who]);
        if (!moves) ok = false;
        continue;
      }
      for (int n = random.Below(__builtin_popcountll(moves)); n > 0; --n) moves &= moves - 1;
      const int sq = __builtin_ctzll(moves);
      const search::Bits f = search::Flips(side[who], side[3 - who], sq);
      side[who] |= f | (search::Bits{1} << sq);
      side[3 - who] &= ~f;
      who = 3 - who;
    }
    if (ok) positions.push_back({side[who], side[3 - who]});
  }
  size_t i = 0;
  double nodes = 0, ms = 0;
  for (auto _ : state) {
    const Position& p = positions[i++ % positions.size()];
    search::Searcher searcher;
    const search::Result r = searcher.Solve(p.own, p.opp);
    nodes += static_cast<double>(r.nodes);
    ms += r.elapsedMs;
    benchmark::DoNotOptimize(r);
  }
  state.counters["nodes_per_s"] = ms > 0 ? nodes / (ms / 1000.0) : 0;
}
BENCHMARK(BM_SolveFourteenEmpties)->Iterations(8)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
