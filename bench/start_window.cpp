// Start-up as a player sees it: from starting the program to its window being mapped
// on the X server, timed from outside, paired run by run with a bare Qt window (a
// QApplication and one plain 640×480 QWidget, shown; this same program with --bare)
// and with a bare Qt window with a menu bar (a QMainWindow whose menu bar, kept in the
// window as the game's is, holds three menus of a few items in Japanese, over a plain
// 640×480 widget; --bare-menu): a menu bar makes Qt load its fonts before the window is
// mapped, which the plain widget never does.
// Each run starts the program, waits for the X server to map a new top-level window
// (MapNotify on the root window), then ends the program and waits for it.
//   xvfb-run -a ./bench/bench_start_window [RUNS] [GAME [ARGS...]]
// GAME defaults to the towareze beside this folder (build/towareze) run with --fresh (a
// first run, which reads and writes no kept files), from build/.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_common.h"

// Xlib last: its macros (Bool, Status, None) would break Qt's headers.
#include <X11/Xlib.h>

namespace {

using benchutil::LoadAverage;
using benchutil::Median;

using Clock = std::chrono::steady_clock;

// Milliseconds from fork to the first MapNotify of a top-level window; -1 on failure.
double TimeToMap(Display* dpy, const std::vector<std::string>& cmd) {
  XSync(dpy, True);  // forget older events
  std::vector<char*> argv;
  for (const std::string& s : cmd) argv.push_back(const_cast<char*>(s.c_str()));
  argv.push_back(nullptr);
  const auto t0 = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    execv(argv[0], argv.data());
    _exit(127);
  }
  double ms = -1;
  const auto limit = t0 + std::chrono::seconds(20);
  while (Clock::now() < limit) {
    while (XPending(dpy)) {
      XEvent e;
      XNextEvent(dpy, &e);
      if (e.type == MapNotify && ms < 0) ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    }
    if (ms >= 0) break;
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return -1;  // ended without a window
    usleep(200);
  }
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && !std::strcmp(argv[1], "--bare")) {
    QApplication app(argc, argv);
    QWidget w;
    w.setFixedSize(640, 480);
    w.show();
    return app.exec();
  }
  if (argc > 1 && !std::strcmp(argv[1], "--bare-menu")) {
    QApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);  // in the window, as the game's
    QApplication app(argc, argv);
    QMainWindow w;
    const char* menus[][6] = {{"GAME", "最初から", "続きから", "戻る", "終了", nullptr},
                              {"設定", "効果音 ON", "オート", "画面の大きさ", "全画面", nullptr},
                              {"バージョン情報", nullptr}};
    for (const auto& m : menus) {
      if (!m[1]) {
        w.menuBar()->addAction(QString::fromUtf8(m[0]));
        continue;
      }
      QMenu* menu = w.menuBar()->addMenu(QString::fromUtf8(m[0]));
      for (int i = 1; i < 6 && m[i]; ++i) menu->addAction(QString::fromUtf8(m[i]));
    }
    auto* view = new QWidget;
    view->setFixedSize(640, 480);
    w.setCentralWidget(view);
    w.show();
    return app.exec();
  }
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  const std::filesystem::path self = std::filesystem::canonical("/proc/self/exe");
  std::vector<std::string> game;
  if (argc > 2)
    for (int i = 2; i < argc; ++i) game.push_back(argv[i]);
  else
    game = {(self.parent_path().parent_path() / "towareze").string(), "--fresh"};
  const std::vector<std::string> bare = {self.string(), "--bare"};
  const std::vector<std::string> bareMenu = {self.string(), "--bare-menu"};

  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "no X display\n");
    return 2;
  }
  XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
  const std::string loadStart = LoadAverage();
  TimeToMap(dpy, game);  // warm-up: the files in the page cache
  TimeToMap(dpy, bare);
  TimeToMap(dpy, bareMenu);
  std::vector<double> g, b, bm, ratio, ratioMenu;
  for (int i = 0; i < runs; ++i) {
    const double tg = TimeToMap(dpy, game);
    const double tb = TimeToMap(dpy, bare);
    const double tm = TimeToMap(dpy, bareMenu);
    if (tg < 0 || tb < 0 || tm < 0) {
      std::fprintf(stderr, "run %d: no window\n", i + 1);
      continue;
    }
    g.push_back(tg);
    b.push_back(tb);
    bm.push_back(tm);
    ratio.push_back(tg / tb);
    ratioMenu.push_back(tg / tm);
  }
  XCloseDisplay(dpy);
  auto line = [](const char* who, std::vector<double> v) {
    std::sort(v.begin(), v.end());
    if (v.empty()) return;
    std::printf("  %-10s n=%2zu  median %6.1f ms  min %6.1f  max %6.1f\n", who, v.size(), Median(v), v.front(), v.back());
  };
  std::printf("start -> window mapped; load average at start: %s, at end: %s\n", loadStart.c_str(),
              LoadAverage().c_str());
  line("game", g);
  line("bare Qt", b);
  line("bare+menu", bm);
  auto ratios = [](const char* what, std::vector<double> r) {
    std::sort(r.begin(), r.end());
    if (!r.empty())
      std::printf("  %s, pair by pair: median %.2f  p25 %.2f  p75 %.2f  (min %.2f, max %.2f)\n", what, Median(r),
                  r[r.size() / 4], r[r.size() * 3 / 4], r.front(), r.back());
  };
  ratios("game/bare", ratio);
  ratios("game/bare+menu", ratioMenu);
  return 0;
}
