// The tall picture's scroll in the real window: each 40 ms tick of the picture moves the
// view by two rows. Timed from outside the game's code, around the event loop's delivery
// of events (QApplication::notify): the tick's timer event handled (the game's handler,
// the window's pixels moved and the two new rows converted), and the window's update
// that follows it handled (the paint of what changed, handed to the X server). The loop
// sleeps between ticks, as a player's does. Then, in the same run, a bare Qt widget does
// the same on its own 40 ms timer: its picture's rows moved down by two, two new rows
// copied in, QWidget::scroll of its pixels and update() of the two rows.
// Runs the game's own data from build/ (the parent of this program's folder):
//   xvfb-run -a -s "-screen 0 2600x1600x24" ./bench/bench_scroll_window [--zoom K]
#include <unistd.h>

#include <QApplication>
#include <QMainWindow>
#include <QPainter>
#include <QPaintEvent>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "app/form.h"
#include "platform/qt_host.h"

namespace {

using benchutil::LoadAverage;
using benchutil::Ms;

using Clock = std::chrono::steady_clock;
// One tick: its timer event handled, and the updates handled until the next tick.
struct Tick {
  double handlerMs = 0;
  double paintMs = 0;
  int updates = 0;
};

class TimedApp : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* e) override {
    const QEvent::Type t = e->type();
    const int who = this->who;  // the handler may change it
    if (who < 0 || (t != QEvent::Timer && t != QEvent::UpdateRequest)) return QApplication::notify(receiver, e);
    if (who == 0 && t == QEvent::Timer && gate && !gate()) return QApplication::notify(receiver, e);
    const auto a = Clock::now();
    const bool r = QApplication::notify(receiver, e);
    const double ms = Ms(Clock::now() - a);
    // An update goes to the top-level widget or to its native window.
    const bool w = window[who] && (receiver == window[who] || receiver == window[who]->windowHandle());
    if (t == QEvent::Timer && qobject_cast<QTimer*>(receiver) && receiver != ignoreTimer) {
      ticks[who].push_back(Tick{ms, 0, 0});
    } else if (t == QEvent::UpdateRequest && w && !ticks[who].empty()) {
      ticks[who].back().paintMs += ms;
      ++ticks[who].back().updates;
    }
    return r;
  }
  int who = -1;  // 0 the game, 1 the bare widget, -1 nothing timed
  QWidget* window[2] = {nullptr, nullptr};
  QObject* ignoreTimer = nullptr;
  std::function<bool()> gate;  // the game's ticks are timed while this holds
  std::vector<Tick> ticks[2];
};

// The bare widget: a tall picture in the window's format; every 40 ms its view moves up
// by two rows, as the game's does.
class BareWidget : public QWidget {
 public:
  explicit BareWidget(int n) : n_(n), shown_(640 * n, 480 * n, QImage::Format_RGB32), tall_(640, 1200, QImage::Format_RGB32) {
    setFixedSize(640 * n, 480 * n);
    setAttribute(Qt::WA_OpaquePaintEvent);
    for (int y = 0; y < tall_.height(); ++y)
      for (int x = 0; x < 640; ++x) tall_.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, (x ^ y) & 0xFF));
    top_ = tall_.height() - 480;
    for (int y = 0; y < 480; ++y) Row(y, top_ + y);
    timer.setInterval(40);
    connect(&timer, &QTimer::timeout, this, [this] { Step(); });
  }
  QTimer timer;
  int ticksLeft = 0;

 protected:
  void paintEvent(QPaintEvent* e) override {
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(e->rect(), shown_, e->rect());
  }

 private:
  void Row(int y, int from) {
    const auto* s = reinterpret_cast<const uint32_t*>(tall_.constScanLine(from));
    for (int k = 0; k < n_; ++k) {
      auto* d = reinterpret_cast<uint32_t*>(shown_.scanLine(y * n_ + k));
      for (int x = 0; x < 640; ++x)
        for (int j = 0; j < n_; ++j) *d++ = s[x];
    }
  }
  void Step() {
    if (--ticksLeft < 0 || top_ < 2) {
      timer.stop();
      return;
    }
    top_ -= 2;
    const int d = 2 * n_;
    for (int y = shown_.height() - 1; y >= d; --y) std::memcpy(shown_.scanLine(y), shown_.constScanLine(y - d), size_t(shown_.bytesPerLine()));
    Row(0, top_);
    Row(1, top_ + 1);
    scroll(0, d, QRect(0, 0, width(), height()));
    update(0, 0, width(), d);
  }
  int n_;
  QImage shown_;
  QImage tall_;
  int top_ = 0;
};

double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

void Report(const char* who, const std::vector<Tick>& ticks) {
  std::vector<double> handler, paint, total;
  int updates = 0;
  for (const Tick& t : ticks) {
    handler.push_back(t.handlerMs);
    paint.push_back(t.paintMs);
    total.push_back(t.handlerMs + t.paintMs);
    updates += t.updates;
  }
  auto line = [](const char* what, const std::vector<double>& v) {
    std::printf("    %-22s median %.3f ms  min %.3f  p90 %.3f  max %.3f\n", what, Quantile(v, 0.5), Quantile(v, 0),
                Quantile(v, 0.9), Quantile(v, 1));
  };
  std::printf("  %s: %zu ticks, %d updates\n", who, ticks.size(), updates);
  line("tick handled", handler);
  line("its update painted", paint);
  line("tick + paint", total);
}

}  // namespace

int main(int argc, char** argv) {
  int zoom = 1;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--zoom") zoom = std::max(1, std::atoi(argv[i + 1]));
  const auto dir = std::filesystem::canonical("/proc/self/exe").parent_path().parent_path();
  if (::chdir(dir.c_str()) != 0) return 2;
  TimedApp app(argc, argv);
  plat::QtHost host(QStringLiteral("トワレーゼ 体験版"));
  TForm1 form(host);
  form.Create();
  host.SetZoom(zoom);
  host.Show();
  host.Window()->move(0, 0);
  if (host.Zoom() != zoom) {
    std::fprintf(stderr, "zoom %d does not fit on this screen\n", zoom);
    return 2;
  }
  const int n = host.PixelsPerGamePixel();
  BareWidget bare(n);
  bare.move(640 * n + 20, 0);
  bare.show();
  app.window[0] = host.Window();
  app.window[1] = &bare;
  app.gate = [&form] { return form.CG_Timer.Enabled(); };
  const std::string loadStart = LoadAverage();
  std::printf("zoom %d, %d screen pixels per game pixel; load average at start %s\n", host.Zoom(), n,
              loadStart.c_str());

  QTimer poll;
  int phase = 0;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (phase == 0 && form.State.Scene == scTitle && !form.G_Timer.Enabled()) {
      form.State.PictureNo = 1;
      form.SetScene(scPicture, rtHeroine);
      phase = 1;
    } else if (phase == 1 && form.CG_Timer.Enabled() && !form.G_Timer.Enabled()) {
      app.ignoreTimer = &poll;
      app.who = 0;
      phase = 2;
    } else if (phase == 2 && !form.CG_Timer.Enabled()) {
      if (!app.ticks[0].empty()) app.ticks[0].pop_back();  // the last tick ends the picture: a wipe follows
      app.who = 1;
      bare.ticksLeft = int(app.ticks[0].size());
      bare.timer.start();
      phase = 3;
    } else if (phase == 3 && !bare.timer.isActive()) {
      app.who = -1;
      app.quit();
    }
  });
  poll.start(200);
  app.exec();
  std::printf("load average at end %s\n", LoadAverage().c_str());
  Report("game", app.ticks[0]);
  Report("bare widget", app.ticks[1]);
  return 0;
}
