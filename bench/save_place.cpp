// What a saved place costs: handing the resume place to the kept files' writer, as each
// page turn does (the window's thread's own time; the writer encodes and saves it on the
// other core, at most once a second), with the longest look-back the game keeps; and
// making and reading a slot's file with its thumbnail, as the save and load screen does.
//
//   build/bench/bench_save_place --benchmark_repetitions=7
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>

#include "app/keep.h"
#include "app/saves.h"
#include "bench/bench_common.h"

namespace {

saves::Record Place(bool withThumb) {
  saves::Record r;
  r.place.Route = 2;
  r.place.Chapter = 3;
  r.place.ScriptCursor = 60000;
  for (size_t i = 0; i < Reader::kPageLogSize; ++i) r.place.Pages.push_back({uint16_t(50000 + i * 3), 3});
  r.scriptHash = QByteArray(64, 'a');
  r.label = "*heroine_1";
  r.pageHash = "0123456789abcdef";
  r.savedAt = QDateTime(QDate(2026, 12, 18), QTime(1, 2, 3));
  r.firstLine = QString(40, QChar(0x3042));
  r.gameVersion = "1.0.0";
  if (withThumb) {
    r.thumb = QImage(saves::kThumbW, saves::kThumbH, QImage::Format_RGB32);
    for (int y = 0; y < saves::kThumbH; ++y)
      for (int x = 0; x < saves::kThumbW; ++x) r.thumb.setPixel(x, y, qRgb(x * 2, y * 2, x ^ y));
  }
  return r;
}

void BM_HandOverTheResumePlace(benchmark::State& state) {
  QTemporaryDir root;
  keep::Store store;
  store.SetReporter([](const QString&) {});
  store.Open({QString(), root.path() + "/data"});
  saves::Saves saves(store);
  saves::Record r = Place(false);
  for (auto _ : state) {
    r.pageInChapter = (r.pageInChapter + 1) & 0xFFFF;
    saves.KeepResume(r);
  }
  state.SetLabel("load " + benchutil::LoadAverage());
}
BENCHMARK(BM_HandOverTheResumePlace)->Unit(benchmark::kMicrosecond);

void BM_EncodeASlot(benchmark::State& state) {
  const saves::Record r = Place(true);
  for (auto _ : state) benchmark::DoNotOptimize(saves::Encode(r));
  state.SetLabel("load " + benchutil::LoadAverage());
}
BENCHMARK(BM_EncodeASlot)->Unit(benchmark::kMicrosecond);

void BM_DecodeASlot(benchmark::State& state) {
  const QByteArray bytes = saves::Encode(Place(true));
  for (auto _ : state) {
    saves::Record r;
    QString why;
    if (saves::Decode(bytes, r, why) != saves::Decoded::Ok) state.SkipWithError("not read");
    benchmark::DoNotOptimize(r);
  }
  state.SetLabel("load " + benchutil::LoadAverage());
}
BENCHMARK(BM_DecodeASlot)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
