// Input to pixels in the real window: how long from a pointer event reaching the
// window to the window having painted its answer (the window's update handled: the
// changed rectangles painted and handed to the display server).
//   move:    the pointer moves onto the title's start button -> the lit button painted
//   still:   a move that changes nothing -> the event handled (nothing to paint)
//   press:   a press on a legal board cell -> the piece painted
// Events are sent straight to the window's client area, one at a time, each after the
// previous answer was painted. Runs the game's own data: pass the game folder (the one
// holding data/), or run it from build/bench, whose parent is that folder. --zoom K shows
// the window at zoom K (each game pixel K×K screen pixels; events are sent to the middle
// of the game pixel's square).
//   xvfb-run -a -s "-screen 0 2560x1600x24" ./bench/bench_paint_window [--zoom K] [DIR]
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QMainWindow>
#include <QMouseEvent>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/form.h"
#include "platform/qt_host.h"

namespace {

using Clock = std::chrono::steady_clock;
double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }
// The game thread's own processor time: what the answer costs, whatever else the shared
// cores are running meanwhile.
double ThreadCpuUs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

// Notes when the window finished handling an update request: its repaint is done.
class TimedApp : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* e) override {
    const bool update = e->type() == QEvent::UpdateRequest;
    const bool r = QApplication::notify(receiver, e);
    if (update && armed) {
      painted = Clock::now();
      paintedCpu = ThreadCpuUs();
      armed = false;
    }
    return r;
  }
  bool armed = false;
  Clock::time_point painted;
  double paintedCpu = 0;
};

std::string LoadAverage() {
  std::ifstream f("/proc/loadavg");
  std::string a, b, c;
  f >> a >> b >> c;
  return a + " " + b + " " + c;
}

void Report(const char* what, std::vector<double> v) {
  std::sort(v.begin(), v.end());
  if (v.empty()) {
    std::printf("%-8s no samples\n", what);
    return;
  }
  const double med = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  std::printf("%-8s n=%3zu  median %7.1f us  min %7.1f  p10 %7.1f  p90 %7.1f  max %8.1f\n", what, v.size(), med,
              v.front(), v[v.size() / 10], v[v.size() * 9 / 10], v.back());
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path dir = std::filesystem::canonical("/proc/self/exe").parent_path().parent_path();
  int zoom = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--zoom" && i + 1 < argc)
      zoom = std::max(1, std::atoi(argv[++i]));
    else
      dir = argv[i];
  }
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
  QWidget* view = host.ScreenView();
  if (host.Zoom() != zoom) {
    std::fprintf(stderr, "zoom %d does not fit on this screen\n", zoom);
    return 2;
  }
  std::printf("zoom %d, %d screen pixels per game pixel\n", host.Zoom(), host.PixelsPerGamePixel());
  std::printf("load average at start: %s\n", LoadAverage().c_str());

  auto runFor = [&](const std::function<bool()>& done, int ms) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (!done() && Clock::now() < until) app.processEvents(QEventLoop::AllEvents, 5);
    return done();
  };
  auto settle = [&](int ms) { runFor([] { return false; }, ms); };
  auto send = [&](QEvent::Type type, int x, int y) {
    const QPointF at(x * zoom + zoom / 2, y * zoom + zoom / 2);  // game pixel (x, y)
    const Qt::MouseButton b = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent e(type, at, at, view->mapToGlobal(at), b, held, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &e);
  };
  // One event's time to its painted answer, in microseconds (-1: nothing was painted);
  // lastCpu the game thread's processor time over the same span.
  double lastCpu = -1;
  auto timed = [&](QEvent::Type type, int x, int y) {
    settle(3);
    app.armed = true;
    const double c0 = ThreadCpuUs();
    const auto t0 = Clock::now();
    send(type, x, y);
    const bool ok = runFor([&] { return !app.armed; }, 500);
    app.armed = false;
    lastCpu = ok ? app.paintedCpu - c0 : -1.0;
    return ok ? Us(app.painted - t0) : -1.0;
  };

  if (!runFor([&] { return form.State.Scene == scTitle && !form.G_Timer.Enabled(); }, 20000)) {
    std::fprintf(stderr, "the title never became ready\n");
    return 1;
  }
  settle(200);
  std::vector<double> move, still, moveCpu, pressCpu;
  for (int i = 0; i < 200; ++i) {
    timed(QEvent::MouseMove, 20, 20);  // off the button: it goes plain again
    const double t = timed(QEvent::MouseMove, 300, 235);
    if (t >= 0) move.push_back(t);
    if (t >= 0) moveCpu.push_back(lastCpu);
    timed(QEvent::MouseMove, 20, 20);
    settle(3);
    const auto t0 = Clock::now();
    send(QEvent::MouseMove, 22, 22 + i % 3);
    app.processEvents();
    still.push_back(Us(Clock::now() - t0));
  }

  // A match where the player moves first, at the player's turn.
  form.State.OrderMode = 2;
  form.State.Heroine = 0;
  form.State.Chapter = 1;
  form.SetScene(scMatchSetup, rtHeroine);
  if (!runFor([&] { return form.State.Scene == scMatchSetup && !form.G_Timer.Enabled(); }, 20000)) {
    std::fprintf(stderr, "the board set-up never became ready\n");
    return 1;
  }
  send(QEvent::MouseButtonPress, 14 + 51 * 2 + 25, 36 + 51 * 3 + 25);  // the first colour
  send(QEvent::MouseButtonRelease, 14 + 51 * 2 + 25, 36 + 51 * 3 + 25);
  if (!runFor([&] { return form.State.Scene == scMatch && form.Rv.MatchPhase == mpPlayer; }, 30000)) {
    std::fprintf(stderr, "the match never came to the player's turn (scene %d, phase %d)\n", int(form.State.Scene), int(form.Rv.MatchPhase));
    return 1;
  }
  settle(500);
  int cx = 0, cy = 0;
  for (int x = 1; x <= 8 && !cx; ++x)
    for (int y = 1; y <= 8 && !cx; ++y)
      if (form.Rv.Marks[x][y] == 1) cx = x, cy = y;
  std::vector<double> press;
  for (int i = 0; cx && i < 100; ++i) {
    const double t = timed(QEvent::MouseButtonPress, 14 + 51 * (cx - 1) + 25, 36 + 51 * (cy - 1) + 25);
    if (t >= 0) press.push_back(t);
    if (t >= 0) pressCpu.push_back(lastCpu);
    // A press off the board forgets the cell; its release places nothing.
    send(QEvent::MouseButtonPress, 600, 460);
    send(QEvent::MouseButtonRelease, 600, 460);
    settle(10);
  }
  std::printf("load average at end: %s\n", LoadAverage().c_str());
  Report("move", move);
  Report("still", still);
  Report("press", press);
  std::printf("processor time of the game thread over the same spans:\n");
  Report("move", moveCpu);
  Report("press", pressCpu);
  return 0;
}
