// Input to pixels in the real window, as a player gets it: each pointer event is a real
// one, made by the X server (XTest) after the window's event loop has slept for at least
// 40 ms, and the time runs from asking the server for it to the window having painted
// its answer (the update handled: the changed rectangles painted and handed to the X
// server). Every figure is paired, in the same run, with a bare Qt widget doing the
// same work the plain way (a picture in the window's format, a rectangle copied into it
// on the event, update() of that rectangle): the game's event, then the bare widget's.
//   move:   the pointer moves onto the title's start button -> the lit button painted
//   still:  a move that changes nothing -> the event handled (and nothing painted)
//   press:  a press on a legal board cell -> the piece painted
// Runs the game's own data: pass the game folder (the one holding data/), or run it
// from build/bench, whose parent is that folder. --zoom K shows the game's window at
// zoom K (each game pixel K×K screen pixels; its events go to the middle of the game
// pixel's square), and the bare widget does the same work at the same size.
//   xvfb-run -a -s "-screen 0 2600x1600x24" ./bench/bench_paint_window [--zoom K] [DIR] [SAMPLES]
// (from build/: DIR defaults to build/, which holds data/; a folder without the pack
// opens the game's message box and the run waits on it)
#include <unistd.h>

#include <QApplication>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_common.h"
#include "app/form.h"
#include "platform/qt_host.h"

// Xlib last: its macros (Bool, Status, None) would break Qt's headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

using benchutil::LoadAverage;
using benchutil::Median;

using Clock = std::chrono::steady_clock;
double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// What the driver waits for: the update of a window handled (its paint done), or a
// mouse event handled by a widget.
struct Watch {
  std::mutex m;
  std::condition_variable cv;
  bool armed = false;
  QEvent::Type type = QEvent::UpdateRequest;
  QObject* target = nullptr;
  Clock::time_point at;
  std::atomic<int> paints{0};     // updates handled for the watched window, any time
  QObject* paintWindow = nullptr;
};

class TimedApp : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* e) override {
    const QEvent::Type t = e->type();
    const bool r = QApplication::notify(receiver, e);
    if (t == QEvent::UpdateRequest || t == QEvent::MouseMove || t == QEvent::MouseButtonPress) {
      const auto now = Clock::now();
      std::lock_guard<std::mutex> g(watch.m);
      // An update may go to the top-level widget or to its native window.
      auto is = [receiver](QObject* o) {
        auto* wd = qobject_cast<QWidget*>(o);
        return o && (receiver == o || (wd && receiver == wd->windowHandle()));
      };
      if (t == QEvent::UpdateRequest && is(watch.paintWindow)) ++watch.paints;
      if (watch.armed && t == watch.type && is(watch.target)) {
        watch.at = now;
        watch.armed = false;
        watch.cv.notify_all();
      }
    }
    return r;
  }
  Watch watch;
};

// The bare widget, at the game window's zoom k: a 640k×480k picture in the window's own
// format; a move onto the button's rectangle copies the lit look there, a move off it
// copies the plain look back (only when that changes), a press in the cell copies the
// piece: each followed by update() of that rectangle, k times the game's. It paints the
// rectangle asked for, converting nothing.
class BareWidget : public QWidget {
 public:
  explicit BareWidget(int k)
      : k_(k),
        shown_(640 * k, 480 * k, QImage::Format_RGB32),
        lit_(98 * k, 25 * k, QImage::Format_RGB32),
        piece_(50 * k, 50 * k, QImage::Format_RGB32) {
    setFixedSize(640 * k, 480 * k);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    shown_.fill(QColor(30, 60, 90));
    lit_.fill(QColor(250, 200, 40));
    plain_ = shown_.copy(Scaled(kButton));
    piece_.fill(Qt::white);
  }
  // In game pixels, as the game's window has them.
  static constexpr QRect kButton{273, 225, 98, 25};
  static constexpr QRect kCell{116, 189, 50, 50};

 protected:
  void paintEvent(QPaintEvent* e) override {
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(e->rect(), shown_, e->rect());
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    const bool on = Scaled(kButton).contains(e->position().toPoint());
    if (on == lit) return;
    lit = on;
    Copy(on ? lit_ : plain_, Scaled(kButton).topLeft());
    update(Scaled(kButton));
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (!Scaled(kCell).contains(e->position().toPoint())) return;
    Copy(piece_, Scaled(kCell).topLeft());
    update(Scaled(kCell));
  }

 private:
  QRect Scaled(const QRect& r) const { return QRect(r.topLeft() * k_, r.size() * k_); }
  void Copy(const QImage& from, QPoint at) {
    for (int y = 0; y < from.height(); ++y)
      std::memcpy(shown_.scanLine(at.y() + y) + 4 * at.x(), from.constScanLine(y), size_t(from.width()) * 4);
  }
  int k_;
  bool lit = false;
  QImage shown_;
  QImage lit_;
  QImage plain_;
  QImage piece_;
};

void Report(const char* what, const std::vector<double>& game, const std::vector<double>& bare) {
  std::vector<double> ratio;
  for (size_t i = 0; i < std::min(game.size(), bare.size()); ++i)
    if (game[i] >= 0 && bare[i] > 0) ratio.push_back(game[i] / bare[i]);
  auto line = [](const char* who, std::vector<double> v) {
    v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return x < 0; }), v.end());
    std::sort(v.begin(), v.end());
    if (v.empty()) {
      std::printf("  %-5s no samples\n", who);
      return;
    }
    std::printf("  %-5s n=%3zu  median %7.1f us  min %7.1f  p90 %7.1f  max %8.1f\n", who, v.size(), Median(v), v.front(),
                v[v.size() * 9 / 10], v.back());
  };
  std::printf("%s\n", what);
  line("game", game);
  line("bare", bare);
  std::sort(ratio.begin(), ratio.end());
  if (!ratio.empty())
    std::printf("  game/bare, pair by pair: median %.2f  p25 %.2f  p75 %.2f  (min %.2f, max %.2f)\n", Median(ratio),
                ratio[ratio.size() / 4], ratio[ratio.size() * 3 / 4], ratio.front(), ratio.back());
}

}  // namespace

int main(int argc, char** argv) {
  int zoom = 1;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--zoom" && i + 1 < argc)
      zoom = std::max(1, std::atoi(argv[++i]));
    else
      args.push_back(argv[i]);
  }
  std::filesystem::path dir = !args.empty() ? std::filesystem::path(args[0])
                                            : std::filesystem::canonical("/proc/self/exe").parent_path().parent_path();
  const int samples = args.size() > 1 ? std::max(1, std::atoi(args[1].c_str())) : 100;
  if (::chdir(dir.c_str()) != 0) {
    std::fprintf(stderr, "cannot change into %s\n", dir.c_str());
    return 2;
  }
  TimedApp app(argc, argv);
  plat::QtHost host(QStringLiteral("トワレーゼ 体験版"));
  TForm1 form(host);
  form.Create();
  host.SetZoom(zoom);
  host.Show();
  host.Window()->move(640 * zoom + 20, 0);
  if (host.Zoom() != zoom) {
    std::fprintf(stderr, "zoom %d does not fit on this screen\n", zoom);
    return 2;
  }
  std::printf("zoom %d, %d screen pixels per game pixel\n", host.Zoom(), host.PixelsPerGamePixel());
  BareWidget bare(zoom);
  bare.move(0, 0);
  bare.show();
  QWidget* view = host.ScreenView();
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "no X display\n");
    return 2;
  }
  const std::string loadStart = LoadAverage();

  // The driver thread: the main thread only runs the event loop, asleep between events.
  std::vector<double> move[2], still[2], press[2];
  int stillPaints[2] = {0, 0};
  bool failed = false;
  std::thread driver([&] {
    Watch& w = app.watch;
    auto onMain = [&](const std::function<void()>& fn) {
      QMetaObject::invokeMethod(&app, fn, Qt::BlockingQueuedConnection);
    };
    auto waitFor = [&](const std::function<bool()>& done, int ms) {
      for (int i = 0; i < ms / 20 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      return done();
    };
    QPoint origin[2];
    auto pointer = [&](int who, int x, int y) {
      const int k = zoom;  // both windows show each game pixel k×k
      XTestFakeMotionEvent(dpy, -1, origin[who].x() + x * k + k / 2, origin[who].y() + y * k + k / 2, CurrentTime);
      XFlush(dpy);
    };
    auto button = [&](bool down) {
      XTestFakeButtonEvent(dpy, 1, down ? True : False, CurrentTime);
      XFlush(dpy);
    };
    // Sends one event after the loop has slept, and times it to what `type` says.
    auto timed = [&](int who, QObject* target, QEvent::Type type, const std::function<void()>& send) {
      std::this_thread::sleep_for(std::chrono::milliseconds(40));  // the loop falls asleep
      Clock::time_point t0;
      {
        std::lock_guard<std::mutex> g(w.m);
        w.armed = true;
        w.type = type;
        w.target = target;
      }
      t0 = Clock::now();
      send();
      std::unique_lock<std::mutex> l(w.m);
      const bool ok = w.cv.wait_for(l, std::chrono::milliseconds(500), [&] { return !w.armed; });
      w.armed = false;
      (void)who;
      return ok ? Us(w.at - t0) : -1.0;
    };
    QObject* windows[2];
    QWidget* widgets[2] = {view, &bare};
    onMain([&] {
      origin[0] = view->mapToGlobal(QPoint(0, 0));
      origin[1] = bare.mapToGlobal(QPoint(0, 0));
      windows[0] = host.Window();
      windows[1] = &bare;
    });
    if (!waitFor([&] {
          bool ready = false;
          onMain([&] { ready = form.State.Scene == scTitle && !form.G_Timer.Enabled(); });
          return ready;
        },
                 20000)) {
      std::fprintf(stderr, "the title never became ready\n");
      failed = true;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int i = 0; i < samples; ++i)
      for (int who = 0; who < 2; ++who) {
        pointer(who, 20, 20);  // off the button: it goes plain again
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        move[who].push_back(timed(who, windows[who], QEvent::UpdateRequest, [&] { pointer(who, 300, 235); }));
        pointer(who, 20, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        {
          std::lock_guard<std::mutex> g(w.m);
          w.paintWindow = windows[who];
        }
        const int before = w.paints;
        still[who].push_back(timed(who, widgets[who], QEvent::MouseMove, [&] { pointer(who, 22 + i % 3, 24); }));
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        stillPaints[who] += w.paints - before;
        std::lock_guard<std::mutex> g(w.m);
        w.paintWindow = nullptr;
      }

    // A match where the player moves first, at the player's turn.
    onMain([&] {
      form.State.OrderMode = 2;
      form.State.Heroine = 0;
      form.State.Chapter = 1;
      form.SetScene(scMatchSetup, rtHeroine);
    });
    if (!waitFor([&] {
          bool ready = false;
          onMain([&] { ready = form.State.Scene == scMatchSetup && !form.G_Timer.Enabled(); });
          return ready;
        },
                 20000)) {
      std::fprintf(stderr, "the board set-up never became ready\n");
      failed = true;
      return;
    }
    const int colourX = 14 + 51 * 2 + 25, colourY = 36 + 51 * 3 + 25;  // the first colour
    pointer(0, colourX, colourY);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    button(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    button(false);
    int cx = 0, cy = 0;
    if (!waitFor([&] {
          bool ready = false;
          onMain([&] {
            ready = form.State.Scene == scMatch && form.Rv.MatchPhase == mpPlayer && !form.G_Timer.Enabled();
            for (int x = 1; ready && x <= 8 && !cx; ++x)
              for (int y = 1; y <= 8 && !cx; ++y)
                if (form.Rv.Marks[x][y] == 1) cx = x, cy = y;
          });
          return ready && cx;
        },
                 30000)) {
      std::fprintf(stderr, "the match never came to the player's turn\n");
      failed = true;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const int px[2] = {14 + 51 * (cx - 1) + 25, BareWidget::kCell.center().x()};
    const int py[2] = {36 + 51 * (cy - 1) + 25, BareWidget::kCell.center().y()};
    for (int i = 0; i < samples; ++i)
      for (int who = 0; who < 2; ++who) {
        pointer(who, px[who], py[who]);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        press[who].push_back(timed(who, windows[who], QEvent::UpdateRequest, [&] { button(true); }));
        // The game forgets the cell before the release, which then places nothing.
        if (who == 0) onMain([&] { form.Rv.SelX = 0; form.Rv.SelY = 0; });
        button(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
  });
  std::thread waiter([&] {
    driver.join();
    QMetaObject::invokeMethod(&app, [&] { app.quit(); }, Qt::QueuedConnection);
  });
  app.exec();
  waiter.join();
  XCloseDisplay(dpy);
  if (failed) return 1;
  std::printf("load average at start: %s, at end: %s\n", loadStart.c_str(), LoadAverage().c_str());
  Report("move -> lit button painted", move[0], move[1]);
  Report("still move -> handled", still[0], still[1]);
  std::printf("  paints after still moves: game %d, bare %d (of %d moves each)\n", stillPaints[0], stillPaints[1],
              samples);
  Report("press -> piece painted", press[0], press[1]);
  return 0;
}
