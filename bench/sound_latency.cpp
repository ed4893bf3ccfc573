// Sound effects at a real sound server: how long from the game's call to play an effect
// to its first sample at the sink, timed from outside the game's code. A PulseAudio
// daemon of the benchmark's own runs a null sink whose monitor is recorded in 1 ms
// fragments; each fragment's arrival is noted on the same monotonic clock the call is
// timed with. An effect's first sample "arrives" with the fragment that holds it, so a
// figure is at most one fragment late.
//   first:    the first effect of the run, 1.5 s after the window opened (the game's
//             logo time); a run is one process, so run the program several times
//   paused:   later effects, each 600 ms after the last one (the output paused between)
//   replace:  an effect called 60 ms into re_4: it follows the fade that cuts re_4
// It also checks what a player hears: every effect whole (the played part of a replaced
// one, then its fade) and the step where a replacement takes over.
// Runs the game's own data: pass the game folder (the one holding data/ and wav/), or
// run it from build/bench, whose parent is that folder.
//   ./bench/bench_sound_latency [DIR] [--plays N] [--gap MS] [--fragment MS]
//                               [--pipewire | --server ADDRESS]
// --gap: the silence before each later effect (600 ms).
// --fragment: the monitor's fragment (1 ms). PipeWire mixes in blocks no longer than
//   its clients ask for, so 1 ms fragments make it mix every few milliseconds; with
//   50 ms the game's own stream decides, and a figure is up to 50 ms late.
// --pipewire: PipeWire with its PulseAudio-protocol server instead of a PulseAudio
//   daemon, both of the benchmark's own.
// --server: a running PulseAudio-protocol server whose default sink is a null sink
//   named towareze_test (44,100 Hz, mono), instead of a daemon of the benchmark's own.
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "app/form.h"
#include "platform/qt_host.h"
#include "platform/wav.h"
#include "tests/support/pulse_rig.h"

namespace {

using benchutil::LoadAverage;
using benchutil::Ms;

using Clock = std::chrono::steady_clock;
void Report(const char* what, std::vector<double> v) {
  std::sort(v.begin(), v.end());
  if (v.empty()) {
    std::printf("%-8s no samples\n", what);
    return;
  }
  const double med = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  // The 90th percentile: the smallest value that at least 90 % of the samples do not exceed.
  const double p90 = v[std::min(v.size() - 1, (v.size() * 9 + 9) / 10 - 1)];
  std::printf("%-8s n=%3zu  median %6.2f ms  p90 %6.2f  min %6.2f  max %6.2f\n", what, v.size(), med, p90, v.front(),
              v.back());
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path dir = std::filesystem::canonical("/proc/self/exe").parent_path().parent_path();
  int plays = 30;
  int gapMs = 600;  // the silence before each later effect
  double fragmentMs = 1.0;  // how much sound each read of the monitor waits for
  fixture::ServerKind kind = fixture::ServerKind::kPulseAudio;  // the daemon of our own
  std::string address;  // another running server instead of a daemon of our own
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--plays") == 0 && i + 1 < argc)
      plays = std::max(1, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--pipewire") == 0)
      kind = fixture::ServerKind::kPipeWire;
    else if (std::strcmp(argv[i], "--fragment") == 0 && i + 1 < argc)
      fragmentMs = std::max(1.0, std::atof(argv[++i]));
    else if (std::strcmp(argv[i], "--gap") == 0 && i + 1 < argc)
      gapMs = std::max(300, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--server") == 0 && i + 1 < argc)
      address = argv[++i];
    else if (argv[i][0] != '-')
      dir = argv[i];
  }
  if (::chdir(dir.c_str()) != 0) {
    std::fprintf(stderr, "cannot change into %s\n", dir.c_str());
    return 2;
  }
  plat::WavSound fx[5];
  size_t lead[5] = {};  // the silent samples an effect starts with
  for (int n = 1; n <= 4; ++n) {
    const std::string err = plat::ReadWav("wav/re_" + std::to_string(n) + ".wav", fx[n]);
    if (!err.empty() || fx[n].channels != 1 || fx[n].rate != fixture::PulseServer::kRate) {
      std::fprintf(stderr, "wav/re_%d.wav: not the game's 44,100 Hz mono effect %s\n", n, err.c_str());
      return 2;
    }
    while (lead[n] < fx[n].samples.size() && fx[n].samples[lead[n]] == 0) ++lead[n];
  }

  fixture::PulseServer server;
  std::string err;
  if (address.empty()) {
    err = server.Start(kind);
    address = server.Address();
  } else {
    ::setenv("PULSE_SERVER", address.c_str(), 1);
  }
  if (!err.empty()) {
    std::fprintf(stderr, "%s\n", err.c_str());
    return 1;
  }
  fixture::MonitorRecorder rec;
  err = rec.Start(address, fragmentMs, /*withReference=*/false);
  if (err.empty() && !rec.WaitLive()) err = "the null sink's monitor hands over no sound";
  if (!err.empty()) {
    std::fprintf(stderr, "%s\n", err.c_str());
    return 1;
  }
  std::printf("load average at start: %s\n", LoadAverage().c_str());

  QApplication app(argc, argv);
  plat::QtHost host(QStringLiteral("トワレーゼ 体験版"));
  TForm1 form(host);
  form.Create();
  host.Show();
  // Runs the game's events for `ms`, sleeping between them.
  auto settle = [&](int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
  };

  // Each timed call, and where its effect's first sound sample came in the recording.
  std::vector<std::pair<Clock::time_point, size_t>> calls[3];
  // Plays effect n; returns ms from the call to the fragment holding its first sample
  // (-1: not heard within a second), and where it starts in the recording.
  auto timedPlay = [&](int n, size_t* startOut, int kind) {
    const size_t from = rec.Count();
    const auto t0 = Clock::now();
    form.PlayEffect(n);
    const auto& pcm = fx[n].samples;
    for (;;) {
      const std::vector<int16_t> s = rec.Samples(from);
      for (size_t i = 0; i < s.size(); ++i)
        if (s[i] == pcm[lead[n]] && i + 16 <= s.size() &&
            std::equal(pcm.begin() + long(lead[n]), pcm.begin() + long(lead[n] + 16), s.begin() + long(i))) {
          if (startOut) *startOut = from + i - lead[n];
          calls[kind].push_back({t0, from + i});
          return Ms(rec.ArrivalOf(from + i) - t0);
        }
      if (Clock::now() - t0 > std::chrono::seconds(1)) return -1.0;
      ::usleep(200);  // the sound has a thread of its own: this one only watches
    }
  };
  // How many samples of effect n the recording holds unchanged from `start`.
  auto wholeFrom = [&](int n, size_t start) {
    const std::vector<int16_t> s = rec.Samples(start);
    const auto& pcm = fx[n].samples;
    size_t k = 0;
    while (k < pcm.size() && k < s.size() && s[k] == pcm[k]) ++k;
    return k;
  };

  settle(1500);
  std::vector<double> first, paused, replace;
  int whole = 0, heard = 0, wholeReplacing = 0, heardReplacing = 0;
  size_t start = 0;
  double t = timedPlay(1, &start, 0);
  if (t >= 0) first.push_back(t);
  for (int i = 0; i < plays; ++i) {
    settle(gapMs);
    const int n = 1 + i % 4;
    t = timedPlay(n, &start, 1);
    if (t < 0) {
      std::printf("re_%d after a pause (play %d): its first samples not heard within 1 s\n", n, i + 1);
      continue;
    }
    paused.push_back(t);
    settle(int(fx[n].samples.size() * 1000 / fx[n].rate) + 100);
    ++heard;
    if (const size_t k = wholeFrom(n, start); k == fx[n].samples.size())
      ++whole;
    else
      std::printf("re_%d after a pause: the recording departs from it at sample %zu of %zu\n", n, k,
                  fx[n].samples.size());
  }
  // Replacements: re_4, then re_3 60 ms into it.
  int steps = 0;
  int worstStep = 0;
  for (int i = 0; i < plays; ++i) {
    settle(600);
    form.PlayEffect(4);
    settle(60);
    size_t next = 0;
    t = timedPlay(3, &next, 2);
    if (t < 0) {
      std::printf("re_3 replacing (play %d): its first samples not heard within 1 s\n", i + 1);
      continue;
    }
    replace.push_back(t);
    settle(300);
    const std::vector<int16_t> s = rec.Samples(next - 1);
    if (next > 0 && s.size() >= 2) {
      worstStep = std::max(worstStep, std::abs(int(s[1]) - int(s[0])));
      ++steps;
    }
    ++heardReplacing;
    if (const size_t k = wholeFrom(3, next); k == fx[3].samples.size())
      ++wholeReplacing;
    else
      std::printf("re_3 replacing: the recording departs from it at sample %zu of %zu\n", k, fx[3].samples.size());
  }
  std::printf("load average at end: %s\n", LoadAverage().c_str());
  std::printf("call -> first sample at the sink (%g ms fragments of the sink's monitor)\n", fragmentMs);
  Report("first", first);
  Report("paused", paused);
  Report("replace", replace);
  std::printf("call -> first sample played (each sample's time from the whole recording, see PlayedAt)\n");
  const char* names[3] = {"first", "paused", "replace"};
  for (int k = 0; k < 3; ++k) {
    std::vector<double> v;
    for (auto [t0, i] : calls[k]) v.push_back(Ms(rec.PlayedAt(i) - t0));
    Report(names[k], v);
  }
  std::printf("heard whole: %d of %d effects after a pause, %d of %d replacing ones\n", whole, heard, wholeReplacing,
              heardReplacing);
  std::printf("output streams the game made: %d (for %d effects)\n", host.SoundStreamsMade(), 1 + 3 * plays);
  std::printf("largest step where a replacement takes over: %.4f of full scale (%d replacements)\n", worstStep / 32768.0,
              steps);
  return 0;
}
