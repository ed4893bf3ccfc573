// The wipes in the real window: runs 20 scene-entry wipes (10 vertical, 10 horizontal,
// alternating between two pictures) in a shown QtHost window and reports, per wipe, its
// measured length (from the first to the last paint of the surface's life: SurfaceBegin
// to SurfaceEnd) and its worst frame lateness: the time a frame was fully painted minus
// the clock deadline it waited for. The vertical wipe paints frame k right after the
// deadline of frame k - 1 (t0 + (k - 1) x 27 ms); the horizontal one paints frame k right
// after its own deadline (t0 + k x 37 ms). t0 is the wipe's one clock reading.
//
// A plain program, not a Google Benchmark: run it under a real display server, e.g.
//   xvfb-run -a ./bench/bench_wipe_window
#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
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

  bool awaitT0 = false;
  Clock::time_point begin, end, t0;
  uint64_t t0Ms = 0;
  std::vector<Clock::time_point> paints;
};

struct Result {
  bool vertical;
  double lengthMs;
  double worstLateMs;
  size_t frames;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : (v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2);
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
    Result r{vertical, Ms(host.end - host.begin), -1e9, host.paints.size() / per};
    for (size_t k = 0; k < r.frames; ++k) {
      const double due = vertical ? (k == 0 ? 0 : double(k - 1) * delay) : double(k) * delay;
      const double painted = Ms(host.paints[k * per + per - 1] - host.t0);
      r.worstLateMs = std::max(r.worstLateMs, painted - due);
    }
    results.push_back(r);
    ++n;
    QTimer::singleShot(150, next);  // let the window show the new scene between wipes
  };
  QTimer::singleShot(500, next);
  app.exec();

  std::printf("wipe  kind        frames  length_ms  worst_late_ms\n");
  std::vector<double> lenV, lenH, lateV, lateH;
  for (size_t i = 0; i < results.size(); ++i) {
    const Result& r = results[i];
    std::printf("%4zu  %-10s  %6zu  %9.2f  %13.2f\n", i + 1, r.vertical ? "vertical" : "horizontal", r.frames,
                r.lengthMs, r.worstLateMs);
    (r.vertical ? lenV : lenH).push_back(r.lengthMs);
    (r.vertical ? lateV : lateH).push_back(r.worstLateMs);
  }
  std::printf("median vertical:   length %.2f ms (paced 972), worst lateness %.2f ms (max %.2f)\n", Median(lenV),
              Median(lateV), lateV.empty() ? 0 : *std::max_element(lateV.begin(), lateV.end()));
  std::printf("median horizontal: length %.2f ms (paced 962), worst lateness %.2f ms (max %.2f)\n", Median(lenH),
              Median(lateH), lateH.empty() ? 0 : *std::max_element(lateH.begin(), lateH.end()));
  return 0;
}
