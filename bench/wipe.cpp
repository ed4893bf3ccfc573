// The screen wipes' cost. One frame of each wipe's blending (all eight levels, as a
// frame computes them) against a plain memcpy of the same bytes through the same row
// pointers; the 64-bit word loop the byte vectors replaced, for comparison; and a whole
// RunTransition on the simulated host, whose clock never waits, so what is measured is
// the computation and the painting on the recorded surface, not the one-second pacing.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "app/form.h"
#include "gfx/blend.h"
#include "platform/sim_host.h"

namespace {

using plat::Bitmap;

struct Pictures {
  Pictures() : from(640, 480), to(640, 480), band(640, 16), strip(256, 480) {
    for (int y = 0; y < 480; ++y) {
      uint8_t* f = from.ScanLine(y);
      uint8_t* t = to.ScanLine(y);
      for (int i = 0; i < 1920; ++i) {
        f[i] = uint8_t(i * 7 + y);
        t[i] = uint8_t(255 - i * 3 - y);
      }
    }
  }
  Bitmap from, to, band, strip;
};

// Row addresses fetched once, as the wipes fetch them: the blend and its memcpy
// baseline both go through these plain pointers.
struct Rows {
  explicit Rows(Pictures& p) : to(480), from(480), band(16), strip(480) {
    for (int y = 0; y < 480; ++y) {
      to[size_t(y)] = p.to.ScanLine(y);
      from[size_t(y)] = p.from.ScanLine(y);
      strip[size_t(y)] = p.strip.ScanLine(y);
    }
    for (int r = 0; r < 16; ++r) band[size_t(r)] = p.band.ScanLine(r);
  }
  std::vector<const uint8_t*> to, from;
  std::vector<uint8_t*> band, strip;
};

// One frame of the vertical wipe: eight bands of 16 rows, level i on band i (one call
// per level, as the wipe makes it). Arg: the instruction set (0 portable, 1 SSE2, 2 AVX2).
void BM_VerticalFrameBlend(benchmark::State& state) {
  const auto isa = blend::Isa(state.range(0));
  if (isa == blend::Isa::Avx2 && blend::BestIsa() != blend::Isa::Avx2) {
    state.SkipWithError("no AVX2 here");
    return;
  }
  Pictures p;
  Rows rows(p);
  const int top = 160;  // a frame with all eight bands inside the picture
  for (auto _ : state) {
    for (int level = 0; level < 8; ++level) {
      const int y = top + 16 * level;
      blend::RowsWith(isa, rows.band.data(), 0, rows.to.data() + y, rows.from.data() + y, 0, 1920, 16, level);
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 8 * 16 * 1920);
}
BENCHMARK(BM_VerticalFrameBlend)->Arg(0)->Arg(1)->Arg(2);

// The same frame with the 64-bit word loop the byte vectors replaced, for comparison.
template <int L>
void WordRows(uint8_t* const* dst, size_t dstX, const uint8_t* const* to, const uint8_t* const* from, size_t srcX,
              int words, int rows) {
  for (int r = 0; r < rows; ++r) blend::RowAtLevel<L>(dst[r] + dstX, to[r] + srcX, from[r] + srcX, words);
}
void WordFrameLevel(uint8_t* const* dst, size_t dstX, const uint8_t* const* to, const uint8_t* const* from,
                    size_t srcX, int words, int rows, int level) {
  switch (level) {
    case 0:
      for (int r = 0; r < rows; ++r) std::memcpy(dst[r] + dstX, to[r] + srcX, size_t(words) * 4);
      break;
    case 1: WordRows<1>(dst, dstX, to, from, srcX, words, rows); break;
    case 2: WordRows<2>(dst, dstX, to, from, srcX, words, rows); break;
    case 3: WordRows<3>(dst, dstX, to, from, srcX, words, rows); break;
    case 4: WordRows<4>(dst, dstX, to, from, srcX, words, rows); break;
    case 5: WordRows<5>(dst, dstX, to, from, srcX, words, rows); break;
    case 6: WordRows<6>(dst, dstX, to, from, srcX, words, rows); break;
    default: WordRows<7>(dst, dstX, to, from, srcX, words, rows); break;
  }
}

void BM_VerticalFrameBlendWords(benchmark::State& state) {
  Pictures p;
  Rows rows(p);
  const int top = 160;
  for (auto _ : state) {
    for (int level = 0; level < 8; ++level) {
      const int y = top + 16 * level;
      WordFrameLevel(rows.band.data(), 0, rows.to.data() + y, rows.from.data() + y, 0, 480, 16, level);
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 8 * 16 * 1920);
}
BENCHMARK(BM_VerticalFrameBlendWords);

void BM_VerticalFrameCopy(benchmark::State& state) {
  Pictures p;
  Rows rows(p);
  const int top = 160;
  for (auto _ : state) {
    for (int level = 0; level < 8; ++level)
      for (int r = 0; r < 16; ++r) std::memcpy(rows.band[size_t(r)], rows.to[size_t(top + 16 * level + r)], 1920);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 8 * 16 * 1920);
}
BENCHMARK(BM_VerticalFrameCopy);

// One frame of the horizontal wipe: eight columns of 32 pixels over all 480 rows into
// the eight slots of the strip. Arg: the instruction set, as above.
void BM_HorizontalFrameBlend(benchmark::State& state) {
  const auto isa = blend::Isa(state.range(0));
  if (isa == blend::Isa::Avx2 && blend::BestIsa() != blend::Isa::Avx2) {
    state.SkipWithError("no AVX2 here");
    return;
  }
  Pictures p;
  Rows rows(p);
  const int left = 192;
  for (auto _ : state) {
    for (int level = 0; level < 8; ++level) {
      const int x = left + 32 * level;
      blend::RowsWith(isa, rows.strip.data(), size_t(96) * level, rows.to.data(), rows.from.data(), size_t(3) * x, 96,
                      480, level);
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 8 * 480 * 96);
}
BENCHMARK(BM_HorizontalFrameBlend)->Arg(0)->Arg(1)->Arg(2);

void BM_HorizontalFrameBlendWords(benchmark::State& state) {
  Pictures p;
  Rows rows(p);
  const int left = 192;
  for (auto _ : state) {
    for (int level = 0; level < 8; ++level)
      WordFrameLevel(rows.strip.data(), size_t(96) * level, rows.to.data(), rows.from.data(),
                     size_t(3) * (left + 32 * level), 24, 480, level);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 8 * 480 * 96);
}
BENCHMARK(BM_HorizontalFrameBlendWords);

void BM_HorizontalFrameCopy(benchmark::State& state) {
  Pictures p;
  Rows rows(p);
  const int left = 192;
  for (auto _ : state) {
    for (int level = 0; level < 8; ++level) {
      const int x = left + 32 * level;
      for (int y = 0; y < 480; ++y) std::memcpy(rows.strip[size_t(y)] + 96 * level, rows.to[size_t(y)] + 3 * x, 96);
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 8 * 480 * 96);
}
BENCHMARK(BM_HorizontalFrameCopy);

// A whole scene entry's wipe: pictures prepared, 37 or 27 frames computed and painted,
// BackBuffer put on the screen. Arg 1: the title's vertical wipe; 0: the horizontal one.
void BM_RunTransition(benchmark::State& state) {
  plat::SimHost host;
  TForm1 form(host);
  host.SetScreen(&form.ImageBa);
  form.BackBuffer = std::make_unique<Bitmap>(640, 480);
  Pictures p;
  form.ImageBa.Draw(0, 0, p.from);
  form.BackBuffer->Draw(0, 0, p.to);
  form.State.Scene = state.range(0) ? scTitle : scStory;
  for (auto _ : state) {
    host.frames.clear();
    form.RunTransition();
    benchmark::DoNotOptimize(form.ImageBa.ScanLine(0));
  }
  state.counters["frames"] = double(host.frames.size());
  state.counters["virtual_ms"] = double(state.range(0) ? 36 * 27 : 26 * 37);
}
BENCHMARK(BM_RunTransition)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
