// A story page turn against how much the player has read before: nothing, 60,000 script
// lines of this scenario kept from earlier runs, and the same with read.txt's lock
// impossible to take (a folder in its place). Every turn shows a page not read before,
// so it marks one more line read, as reading on does; the writer thread saves the marks
// meanwhile, on the other core. "CPU" is the window's thread's own time.
//
//   build/bench/bench_page_turn --benchmark_repetitions=7
#include <benchmark/benchmark.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "app/form.h"
#include "bench/bench_common.h"
#include "tests/support/fixture_pack.h"

namespace {

constexpr int kScriptLines = 65000;
constexpr int kFirstUnread = 60003;  // the first line of a page, past every line read

const std::string& Script() {
  static const std::string script = [] {
    std::string s = "*rinoha_0\r\n<B>\r\n0\r\n";
    for (int line = 3; line < kScriptLines - 1; ++line) s += "line " + std::to_string(line) + "\r\n";
    return s + "<GAME>\r\n";
  }();
  return script;
}

enum Case { kNothingRead, kRead60000, kRead60000LockInTheWay };

struct Reading {
  explicit Reading(Case c) {
    const keep::Places places{root.path() + "/config", root.path() + "/data"};
    QDir().mkpath(places.dataDir);
    if (c != kNothingRead) {
      QByteArray read = "towareze read-marks 1\n" +
                        QCryptographicHash::hash(QByteArray::fromStdString(Script()), QCryptographicHash::Sha256).toHex();
      for (int line = 0; line < 60000; ++line) read += " " + QByteArray::number(line);
      QFile f(places.dataDir + "/read.txt");
      if (!f.open(QIODevice::WriteOnly)) std::abort();
      f.write(read + "\nend\n");
    }
    if (c == kRead60000LockInTheWay) QDir().mkpath(places.dataDir + "/read.txt.lock");
    fixture::PackRecipe recipe;
    recipe.script = Script();
    dir = std::make_unique<fixture::TempGameDir>(true, recipe);
    host = std::make_unique<plat::SimHost>(dir->Path());
    form = std::make_unique<TForm1>(*host);
    form->Kept.SetReporter([](const QString&) {});
    form->Kept.Open(places);
    form->Create();
    host->Advance(3000);  // the title, ready
    form->State.Heroine = 0;
    form->State.Chapter = 0;
    form->State.ScriptCursor = 0;
    form->SetScene(scStory, rtHeroine);
    for (int i = 0; i < 20000 && form->G_Timer.Enabled(); ++i) host->Advance(1);
    form->State.ScriptCursor = kFirstUnread;
  }
  ~Reading() {
    form.reset();  // saves what is not saved yet
    host.reset();
  }
  void TurnPage() {
    host->Click(560, 445);
    host->Advance(1);
  }
  QTemporaryDir root;
  std::unique_ptr<fixture::TempGameDir> dir;
  std::unique_ptr<plat::SimHost> host;
  std::unique_ptr<TForm1> form;
};

void BM_PageTurn(benchmark::State& state) {
  Reading r(Case(state.range(0)));
  const int start = r.form->State.ScriptCursor;
  for (auto _ : state) r.TurnPage();
  const int pages = (r.form->State.ScriptCursor - start) / 3;
  if (pages != int(state.iterations())) state.SkipWithError("a click did not turn exactly one page");
  state.SetLabel(state.range(0) == kNothingRead ? "nothing read"
                 : state.range(0) == kRead60000 ? "60000 lines read"
                                                : "60000 lines read, read.txt's lock in the way");
}

double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double Max(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

// Paired in one run: the cases take turns, repetition by repetition.
BENCHMARK(BM_PageTurn)
    ->Arg(kNothingRead)
    ->Arg(kRead60000)
    ->Arg(kRead60000LockInTheWay)
    ->Iterations(1500)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", Min)
    ->ComputeStatistics("max", Max);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  std::printf("load average before: %s\n", benchutil::LoadAverage().c_str());
  benchmark::RunSpecifiedBenchmarks();
  std::printf("load average after: %s\n", benchutil::LoadAverage().c_str());
  benchmark::Shutdown();
  return 0;
}
