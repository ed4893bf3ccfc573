// The wipes in the real window: runs 20 scene-entry wipes (10 vertical, 10 horizontal,
// alternating between two pictures) in a shown QtHost window and reports, per wipe, its
// measured length (SurfaceBegin to SurfaceEnd); the wake lateness of its frames (the
// moment each sleep until a frame's deadline returned, minus that deadline on the
// host's monotonic clock: median and worst per wipe); and its worst paint lateness (the
// time a frame was fully painted minus the deadline it waited for: the vertical wipe
// paints frame k right after the deadline of frame k - 1, t0 + (k - 1) x 27 ms; the
// horizontal one paints frame k right after its own, t0 + k x 37 ms).
//
// Each frame's painting is timed too: the time the wipe's thread spends in the window's
// surface calls between two of its sleeps (converting the frame's bands or strip into the
// window's picture and painting them on the window, handed to the X server), with the
// paint events the window got for it. Every wipe is followed by a bare Qt widget doing
// the same copy of the same pictures, frame by frame, from the same sleeping loop: each
// frame's bands converted into a 32-bit picture n×n pixels per game pixel, then one
// repaint of their rectangle. Frames are paired one to one (game ÷ bare).
//
// A plain program, not a Google Benchmark: run it under a real display server, e.g.
//   xvfb-run -a -s "-screen 0 4000x1600x24" ./bench/bench_wipe_window [--zoom K]
#include <QApplication>
#include <QMainWindow>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <memory>
#include <vector>

#include "bench/bench_common.h"
#include "app/form.h"
#include "platform/bitmap.h"
#include "platform/qt_host.h"

namespace {

using benchutil::LoadAverage;
using benchutil::Median;
using benchutil::Ms;

using Clock = std::chrono::steady_clock;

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
    shown.clear();
    wakes.clear();
    frames.clear();
    frames.emplace_back();
    awaitT0 = true;
  }
  void SurfacePaint(const plat::Bitmap& pic, int x, int y) override {
    if (frames.back().bands.size() == perFrame) {  // the frame before had all its bands
      Close();
      frames.emplace_back();
    }
    const auto a = Clock::now();
    QtHost::SurfacePaint(pic, x, y);
    Frame& f = frames.back();
    f.workMs += Ms(Clock::now() - a);
    f.bands.push_back(Band{pic, x, y});
    f.shownAt = Clock::now();
  }
  void SurfaceShow() override {
    const auto a = Clock::now();
    QtHost::SurfaceShow();
    frames.back().workMs += Ms(Clock::now() - a);
    frames.back().shownAt = Clock::now();
  }
  void SurfaceEnd() override {
    end = Clock::now();
    QtHost::SurfaceEnd();
    Close();
  }
  void SleepUntilMs(uint64_t deadlineMs) override {
    Close();
    QtHost::SleepUntilMs(deadlineMs);
    wakes.push_back(Ms(Clock::now() - (ClockOrigin() + std::chrono::milliseconds(deadlineMs))));
    frames.emplace_back();
  }

  struct Band {
    plat::Bitmap pic;
    int x, y;
  };
  // What the wipe painted between two sleeps: one frame.
  struct Frame {
    std::vector<Band> bands;
    double workMs = 0;
    int paintEvents = 0;
    Clock::time_point shownAt;
  };
  size_t perFrame = 8;  // bands a frame paints: 8 in the vertical wipe, 1 in the horizontal
  std::vector<Frame> frames;  // the frames painted, in order
  std::vector<Clock::time_point> shown;  // when each frame was fully painted
  int paintEvents = 0;  // counted by the event filter on the view

 private:
  void Close() {
    if (frames.empty()) return;
    Frame& f = frames.back();
    f.paintEvents = paintEvents;
    paintEvents = 0;
    if (f.bands.empty()) {
      frames.pop_back();
      return;
    }
    shown.push_back(f.shownAt);
  }

 public:

  bool awaitT0 = false;
  Clock::time_point begin, end, t0;
  uint64_t t0Ms = 0;
  std::vector<double> wakes;  // ms after each deadline slept to
};

// Counts the paint events the window's view gets.
struct PaintCounter : QObject {
  int* count;
  explicit PaintCounter(int* c) : count(c) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++*count;
    return false;
  }
};

// The bare widget: a picture of 640n×480n in the window's own format. A frame converts
// its bands (24-bit) into it, each game pixel n×n, and repaints their rectangle once.
class BareWidget : public QWidget {
 public:
  explicit BareWidget(int n) : n_(n), shown_(640 * n, 480 * n, QImage::Format_RGB32) {
    setFixedSize(640 * n, 480 * n);
    setAttribute(Qt::WA_OpaquePaintEvent);
    shown_.fill(Qt::black);
  }
  void Frame(const std::vector<TimedHost::Band>& bands) {
    QRect all;
    for (const TimedHost::Band& b : bands) {
      const QRect r = QRect(b.x, b.y, b.pic.Width(), b.pic.Height()) & QRect(0, 0, 640, 480);
      if (r.isEmpty()) continue;
      for (int y = r.top(); y <= r.bottom(); ++y) {
        const uint8_t* s = b.pic.ScanLine(y - b.y);
        auto* out = reinterpret_cast<uint32_t*>(shown_.scanLine(y * n_)) + r.left() * n_;
        for (int x = r.left(); x <= r.right(); ++x) {
          const uint8_t* p = s + 3 * (x - b.x);
          const uint32_t v = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
          for (int k = 0; k < n_; ++k) *out++ = v;
        }
        for (int k = 1; k < n_; ++k)
          std::memcpy(shown_.scanLine(y * n_ + k) + 4 * r.left() * n_, shown_.constScanLine(y * n_) + 4 * r.left() * n_,
                      size_t(r.width()) * n_ * 4);
      }
      all |= r;
    }
    repaint(QRect(all.topLeft() * n_, all.size() * n_));
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(e->rect(), shown_, e->rect());
  }

 private:
  int n_;
  QImage shown_;
};

// Sleeps until `at` on the monotonic clock, in one sleep, as the game's pacer does.
void SleepUntil(Clock::time_point at) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
  timespec ts{};
  ts.tv_sec = time_t(ns / 1000000000);
  ts.tv_nsec = long(ns % 1000000000);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

double Max(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }
double Min(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }
double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

struct Result {
  bool vertical;
  double lengthMs;
  double worstLateMs;
  size_t frames;
  size_t sleeps;
  double wakeMedianMs, wakeWorstMs;
  double floorMedianMs = 0, floorWorstMs = 0;  // the same sleeps with nothing painted
  size_t slowest = 0;       // the frame whose painting took longest, and how long
  double slowestMs = 0;
};

}  // namespace

int main(int argc, char** argv) {
  int zoom = 1;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--zoom") zoom = std::max(1, std::atoi(argv[i + 1]));
  QApplication app(argc, argv);
  TimedHost host(QStringLiteral("トワレーゼ 体験版"));
  TForm1 form(host);
  host.SetScreen(&form.ImageBa);
  host.BindMenu(form.MenuBar());
  form.BackBuffer = std::make_unique<plat::Bitmap>(640, 480);
  PaintCounter counter(&host.paintEvents);
  host.ScreenView()->installEventFilter(&counter);

  plat::Bitmap pics[2] = {plat::Bitmap(640, 480), plat::Bitmap(640, 480)};
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      pics[0].SetPixel(x, y, uint32_t(x * 255 / 639) << 16 | uint32_t(y * 255 / 479) << 8 | 0x40);
      pics[1].SetPixel(x, y, uint32_t(0x30) << 16 | uint32_t(x * 255 / 639) << 8 | uint32_t(y * 255 / 479));
    }
  form.ImageBa.Draw(0, 0, pics[0]);
  host.SetZoom(zoom);
  host.Show();
  host.Window()->move(0, 0);
  if (host.Zoom() != zoom) {
    std::fprintf(stderr, "zoom %d does not fit on this screen\n", zoom);
    return 2;
  }
  const int pixels = host.PixelsPerGamePixel();
  std::printf("zoom %d, %d screen pixels per game pixel\n", host.Zoom(), pixels);
  BareWidget bare(pixels);
  bare.move(640 * pixels + 20, 0);  // beside the game's window, not over it
  bare.show();
  // Per kind (0 vertical, 1 horizontal): each frame's painting, the game's and the bare
  // widget's, and the paint events per frame.
  std::vector<double> work[2][2];
  std::vector<int> events[2];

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
    host.perFrame = vertical ? 8 : 1;
    form.RunTransition();
    const double delay = vertical ? 27 : 37;
    Result r{vertical, Ms(host.end - host.begin), -1e9, host.frames.size(), host.wakes.size(),
             Median(host.wakes), Max(host.wakes)};
    for (size_t k = 0; k < r.frames; ++k) {
      const double due = vertical ? (k == 0 ? 0 : double(k - 1) * delay) : double(k) * delay;
      const double painted = Ms(host.shown[k] - host.t0);
      r.worstLateMs = std::max(r.worstLateMs, painted - due);
      if (host.frames[k].workMs > r.slowestMs) {
        r.slowestMs = host.frames[k].workMs;
        r.slowest = k;
      }
    }
    const int kind = vertical ? 0 : 1;
    // The bare widget does the same frames' copies from the same sleeping loop.
    {
      const auto start = Clock::now();
      for (size_t k = 0; k < host.frames.size(); ++k) {
        SleepUntil(start + std::chrono::milliseconds(int64_t(k + 1) * int64_t(delay)));
        const auto a = Clock::now();
        bare.Frame(host.frames[k].bands);
        work[kind][1].push_back(Ms(Clock::now() - a));
        work[kind][0].push_back(host.frames[k].workMs);
        events[kind].push_back(host.frames[k].paintEvents);
      }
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
              "floor_median_ms  floor_worst_ms  slowest_frame (painting ms)\n");
  std::vector<double> len[2], late[2], wakeMed[2], wakeWorst[2], floorWorst[2];
  for (size_t i = 0; i < results.size(); ++i) {
    const Result& r = results[i];
    std::printf("%4zu  %-10s  %6zu  %6zu  %9.2f  %14.3f  %13.3f  %14.2f  %15.3f  %14.3f  %4zu (%.3f)\n", i + 1,
                r.vertical ? "vertical" : "horizontal", r.frames, r.sleeps, r.lengthMs, r.wakeMedianMs, r.wakeWorstMs,
                r.worstLateMs, r.floorMedianMs, r.floorWorstMs, r.slowest, r.slowestMs);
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
  for (int k = 0; k < 2; ++k) {
    std::vector<double> ratio;
    for (size_t i = 0; i < work[k][0].size(); ++i) ratio.push_back(work[k][0][i] / work[k][1][i]);
    std::vector<double> ev(events[k].begin(), events[k].end());
    std::printf("%s frame painting, %zu frames: game median %.3f ms (min %.3f, p90 %.3f, max %.3f); bare widget "
                "median %.3f ms (min %.3f, p90 %.3f, max %.3f); game/bare pair by pair median %.2f (p25 %.2f, p75 "
                "%.2f); paint events a frame: median %.0f, max %.0f\n",
                k == 0 ? "vertical  " : "horizontal", work[k][0].size(), Median(work[k][0]), Min(work[k][0]),
                Quantile(work[k][0], 0.9), Max(work[k][0]), Median(work[k][1]), Min(work[k][1]),
                Quantile(work[k][1], 0.9), Max(work[k][1]), Median(ratio), Quantile(ratio, 0.25),
                Quantile(ratio, 0.75), Median(ev), Max(ev));
  }
  for (int k = 0; k < 2; ++k)
    std::printf("%s: worst frame of a wipe (paint lateness) median %.2f (%.2f-%.2f) ms; the floor beside it, worst "
                "wake of the same sleeps with nothing painted: median %.2f (%.2f-%.2f) ms\n",
                k == 0 ? "vertical  " : "horizontal", Median(late[k]), Min(late[k]), Max(late[k]), Median(floorWorst[k]),
                Min(floorWorst[k]), Max(floorWorst[k]));
  return 0;
}
