// The wipes in the real window: runs 20 scene-entry wipes (10 vertical, 10 horizontal,
// alternating between two pictures) in a shown QtHost window and reports, per wipe, its
// measured length (SurfaceBegin to SurfaceEnd); the wake lateness of its frames (the
// moment each sleep until a frame's deadline returned, minus that deadline on the
// host's monotonic clock: median and worst per wipe); and its worst paint lateness (the
// time a frame was fully painted minus the deadline it waited for: the vertical wipe
// paints frame k right after the deadline of frame k - 1, t0 + (k - 1) x 27 ms; the
// horizontal one paints frame k right after its own, t0 + k x 37 ms).
//
// A plain program, not a Google Benchmark: run it under a real display server, e.g.
//   xvfb-run -a ./bench/bench_wipe_window
#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <memory>
#include <vector>

#include "app/form.h"
#include "platform/qt_host.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// QtHost that timestamps the wipe's surface: its start, the clock reading that becomes
// t0, every paint, and its end.
class TimedHost : public plat::QtHost {
 public:
  using QtHost::QtHost;
  uint64_t NowMs() override {
    const uint64_t v = QtHost::NowMs();
    if (awaitT0) {
      awaitT0 = false;
      t0 = Clock::now();
      t0Ms = v;
    }
    return v;
  }
  void SurfaceBegin(int w, int h) override {
    QtHost::SurfaceBegin(w, h);
    begin = Clock::now();
    paints.clear();
    wakes.clear();
    awaitT0 = true;
  }
  void SurfacePaint(const plat::Bitmap& pic, int x, int y) override {
    QtHost::SurfacePaint(pic, x, y);
    paints.push_back(Clock::now());
  }
  void SurfaceEnd() override {
    end = Clock::now();
    QtHost::SurfaceEnd();
  }
  void SleepUntilMs(uint64_t deadlineMs) override {
    QtHost::SleepUntilMs(deadlineMs);
    wakes.push_back(Ms(Clock::now() - (ClockOrigin() + std::chrono::milliseconds(deadlineMs))));
  }

  bool awaitT0 = false;
  Clock::time_point begin, end, t0;
  uint64_t t0Ms = 0;
  std::vector<Clock::time_point> paints;
  std::vector<double> wakes;  // ms after each deadline slept to
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : (v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2);
}
double Max(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }
double Min(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

struct Result {
  bool vertical;
  double lengthMs;
  double worstLateMs;
  size_t frames;
  size_t sleeps;
  double wakeMedianMs, wakeWorstMs;
  double floorMedianMs = 0, floorWorstMs = 0;  // the same sleeps with nothing painted
};

std::string LoadAverage() {
  std::ifstream f("/proc/loadavg");
  std::string a, b, c;
  f >> a >> b >> c;
  return a + " " + b + " " + c;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  TimedHost host(QStringLiteral("トワレーゼ 体験版"));
  TForm1 form(host);
  host.SetScreen(&form.ImageBa);
  host.BindMenu(form.MenuBar());
  form.BackBuffer = std::make_unique<plat::Bitmap>(640, 480);

  plat::Bitmap pics[2] = {plat::Bitmap(640, 480), plat::Bitmap(640, 480)};
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      pics[0].SetPixel(x, y, uint32_t(x * 255 / 639) << 16 | uint32_t(y * 255 / 479) << 8 | 0x40);
      pics[1].SetPixel(x, y, uint32_t(0x30) << 16 | uint32_t(x * 255 / 639) << 8 | uint32_t(y * 255 / 479));
    }
  form.ImageBa.Draw(0, 0, pics[0]);
  host.Show();

  std::vector<Result> results;
  int n = 0;
  std::function<void()> next = [&] {
    if (n == 20) {
      app.quit();
      return;
    }
    const bool vertical = n % 2 == 0;
    form.BackBuffer->Draw(0, 0, pics[(n + 1) % 2]);
    form.State.Scene = vertical ? scTitle : scStory;
    form.RunTransition();
    const double delay = vertical ? 27 : 37;
    const size_t per = vertical ? 8 : 1;  // paints per frame
    Result r{vertical, Ms(host.end - host.begin), -1e9, host.paints.size() / per, host.wakes.size(),
             Median(host.wakes), Max(host.wakes)};
    for (size_t k = 0; k < r.frames; ++k) {
      const double due = vertical ? (k == 0 ? 0 : double(k - 1) * delay) : double(k) * delay;
      const double painted = Ms(host.paints[k * per + per - 1] - host.t0);
      r.worstLateMs = std::max(r.worstLateMs, painted - due);
    }
    // The scheduler's floor beside it: the same deadlines slept to on the same thread,
    // with nothing computed or painted between them.
    {
      std::vector<double> floor;
      const uint64_t t0 = host.NowMs();
      const uint64_t d = vertical ? 27 : 37;
      for (size_t k = 1; k < r.sleeps + 1; ++k) {
        host.plat::QtHost::SleepUntilMs(t0 + k * d);
        floor.push_back(Ms(Clock::now() - (host.ClockOrigin() + std::chrono::milliseconds(t0 + k * d))));
      }
      r.floorMedianMs = Median(floor);
      r.floorWorstMs = Max(floor);
    }
    results.push_back(r);
    ++n;
    QTimer::singleShot(150, next);  // let the window show the new scene between wipes
  };
  const std::string loadStart = LoadAverage();
  QTimer::singleShot(500, next);
  app.exec();
  std::printf("load average at start: %s, at end: %s\n", loadStart.c_str(), LoadAverage().c_str());

  std::printf("wipe  kind        frames  sleeps  length_ms  wake_median_ms  wake_worst_ms  paint_worst_ms  "
              "floor_median_ms  floor_worst_ms\n");
  std::vector<double> len[2], late[2], wakeMed[2], wakeWorst[2], floorWorst[2];
  for (size_t i = 0; i < results.size(); ++i) {
    const Result& r = results[i];
    std::printf("%4zu  %-10s  %6zu  %6zu  %9.2f  %14.3f  %13.3f  %14.2f  %15.3f  %14.3f\n", i + 1,
                r.vertical ? "vertical" : "horizontal", r.frames, r.sleeps, r.lengthMs, r.wakeMedianMs, r.wakeWorstMs,
                r.worstLateMs, r.floorMedianMs, r.floorWorstMs);
    const int k = r.vertical ? 0 : 1;
    len[k].push_back(r.lengthMs);
    late[k].push_back(r.worstLateMs);
    wakeMed[k].push_back(r.wakeMedianMs);
    wakeWorst[k].push_back(r.wakeWorstMs);
    floorWorst[k].push_back(r.floorWorstMs);
  }
  for (int k = 0; k < 2; ++k)
    std::printf("%s: length %.2f ms (paced %d); per-wipe wake median: median %.3f (%.3f-%.3f) ms; per-wipe wake "
                "worst: median %.3f (%.3f-%.3f) ms; paint worst: median %.2f, max %.2f ms\n",
                k == 0 ? "vertical  " : "horizontal", Median(len[k]), k == 0 ? 972 : 962, Median(wakeMed[k]),
                Min(wakeMed[k]), Max(wakeMed[k]), Median(wakeWorst[k]), Min(wakeWorst[k]), Max(wakeWorst[k]),
                Median(late[k]), Max(late[k]));
  for (int k = 0; k < 2; ++k)
    std::printf("%s: worst frame of a wipe (paint lateness) median %.2f (%.2f-%.2f) ms; the floor beside it, worst "
                "wake of the same sleeps with nothing painted: median %.2f (%.2f-%.2f) ms\n",
                k == 0 ? "vertical  " : "horizontal", Median(late[k]), Min(late[k]), Max(late[k]), Median(floorWorst[k]),
                Min(floorWorst[k]), Max(floorWorst[k]));
  return 0;
}
