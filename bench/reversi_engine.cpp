// Time per call of the engine's move search, flip marking and the computer's
// choice at each level, over a table of midgame positions with the computer
// to move. Every call works on a prepared state and leaves it ready for the
// next call, so the loop measures the call alone.

#include <benchmark/benchmark.h>

#include <vector>

#include "reversi/position.h"
#include "reversi/random_source.h"
#include "reversi/reversi.h"

namespace {

// 64 positions from seeded random games, 20 to 40 plies in, computer to move.
const std::vector<ReversiState>& MidgamePositions() {
  static const std::vector<ReversiState> positions = [] {
    std::vector<ReversiState> out;
    SeededRandom random(4242);
    while (out.size() < 64) {
      ReversiState s;
      ResetBoardArrays(s, 0);
      const int plies = 20 + random.Below(21);
      int32_t side = kPlayer;
      bool finished = false;
      for (int ply = 0; ply < plies && !finished; ++ply) {
        s.MatchPhase = side;
        FindMoves(s);
        int n = CountCells(s, 1);
        if (n == 0) {
          side = 3 - side;
          s.MatchPhase = side;
          FindMoves(s);
          n = CountCells(s, 1);
          if (n == 0) finished = true;
          continue;
        }
        int r = random.Below(n);
        for (int y = 1; y <= 8; ++y)
          for (int x = 1; x <= 8; ++x)
            if (s.Marks[x][y] == kMarkActive && r-- == 0) PlayMove(s, x, y, side);
        side = 3 - side;
      }
      s.MatchPhase = kComputer;
      FindMoves(s);
      if (!finished && CountCells(s, 1) > 0) out.push_back(s);
    }
    return out;
  }();
  return positions;
}

void BM_FindMoves(benchmark::State& state) {
  std::vector<ReversiState> table = MidgamePositions();
  size_t i = 0;
  for (auto _ : state) {
    ReversiState& s = table[i++ & 63];
    FindMoves(s);
    benchmark::DoNotOptimize(s.Marks);
  }
}
BENCHMARK(BM_FindMoves);

void BM_MarkFlips(benchmark::State& state) {
  // The computer's first legal cell in each position, placed as PlacePiece does.
  std::vector<ReversiState> table = MidgamePositions();
  for (ReversiState& s : table) {
    bool placed = false;
    for (int x = 1; x <= 8 && !placed; ++x)
      for (int y = 1; y <= 8 && !placed; ++y)
        if (s.Marks[x][y] == kMarkActive) {
          s.Board[x][y] = kComputer;
          s.Marks[x][y] = kMarkPlayed;
          s.SelX = x;
          s.SelY = y;
          s.MatchPhase = kComputer + 2;
          placed = true;
        }
  }
  size_t i = 0;
  for (auto _ : state) {
    ReversiState& s = table[i++ & 63];
    MarkFlips(s);
    benchmark::DoNotOptimize(s.Marks);
  }
}
BENCHMARK(BM_MarkFlips);

void BM_ChooseMove(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  const Level5Defence defence = state.range(1) ? Level5Defence::On : Level5Defence::Off;
  std::vector<ReversiState> table = MidgamePositions();
  for (ReversiState& s : table) s.ComputerLevel = static_cast<uint8_t>(level);
  SeededRandom random(7);
  size_t i = 0;
  for (auto _ : state) {
    ReversiState& s = table[i++ & 63];
    ChooseMove(s, random, defence);
    benchmark::DoNotOptimize(s.SelX);
  }
}
// Arguments: level, defence (level 5 only: 0 without, 1 with).
BENCHMARK(BM_ChooseMove)
    ->ArgNames({"level", "defence"})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({3, 0})
    ->Args({4, 0})
    ->Args({5, 0})
    ->Args({5, 1});

}  // namespace

BENCHMARK_MAIN();
