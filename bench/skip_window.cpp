// Skipping back to a lost match in the real window, with the game's own data. Reads the
// first chapter of a heroine once by clicks on the page button, loses its match, and then,
// several times over, starts the story again from the title, holds Ctrl from the first
// page and times how long the game takes (wipes and pauses included) to reach the match
// set-up, ready for the player. Every input is a real Qt event sent to the game screen;
// the loss is the hidden result command's "負け".
//
// A plain program, not a Google Benchmark: run it from the build folder under a display
// server, e.g.  xvfb-run -a ./bench/bench_skip_window [heroine 0|1] [runs]
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "app/form.h"
#include "platform/qt_host.h"

namespace {

struct Driver {
  plat::QtHost& host;
  TForm1& form;

  bool WaitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
      if (t.elapsed() > ms) return false;
      QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
  }
  bool Idle() { return !form.G_Timer.Enabled() && !form.Koma_Timer.Enabled() && !form.Play_Timer.Enabled(); }
  bool Ready(int scene) {
    return WaitFor([&] { return form.State.Scene == scene && Idle(); }, 20000);
  }
  void Mouse(QEvent::Type type, int x, int y) {
    const QPointF p(x, y);
    QMouseEvent e(type, p, host.ScreenView()->mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(host.ScreenView(), &e);
  }
  void Click(int x, int y) {
    Mouse(QEvent::MouseMove, x, y);
    Mouse(QEvent::MouseButtonPress, x, y);
    Mouse(QEvent::MouseButtonRelease, x, y);
  }
  void Ctrl(bool down) {
    QKeyEvent e(down ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_Control,
                down ? Qt::ControlModifier : Qt::NoModifier);
    QApplication::sendEvent(host.ScreenView(), &e);
  }
  static int Cell(int n, int origin) { return origin + 51 * (n - 1) + 25; }

  // From the ready title to the heroine's first page, the player moving first.
  bool StartStory(int heroine) {
    Click(300, 237);
    if (!Ready(scOrderChoice)) return false;
    Click(395, 256);
    if (!Ready(scHeroineChoice)) return false;
    Click(heroine == 0 ? 215 : 425, 225);
    return Ready(scStory);
  }
  // From the ready match set-up: a colour, then the loss, back to the ready title.
  bool Lose() {
    Click(Cell(3, 14), Cell(4, 36));
    if (!Ready(scMatch)) return false;
    host.Deliver([&] { form.W_Btn1Click(form.L_Btn1); });
    return Ready(scTitle);
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int heroine = argc > 1 ? std::atoi(argv[1]) : 0;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  plat::QtHost host(QStringLiteral("トワレーゼ 体験版"));
  TForm1 form(host);
  form.Create();
  host.Show();
  Driver d{host, form};
  if (form.Tag != 0 || !d.Ready(scTitle) || !d.StartStory(heroine)) {
    std::fprintf(stderr, "the game did not reach the story (run it from the build folder)\n");
    return 1;
  }
  // The first reading, page by page.
  QElapsedTimer firstReading;
  firstReading.start();
  while (form.State.Scene != scMatchSetup) {
    if (form.State.Scene == scPicture)
      d.Click(320, 240);
    else
      d.Click(560, 445);
    if (!d.WaitFor([&] { return d.Idle(); }, 20000)) return 1;
  }
  std::printf("first reading by clicks: %lld ms\n", static_cast<long long>(firstReading.elapsed()));
  std::vector<long long> times;
  for (int r = 0; r < runs; ++r) {
    if (!d.Lose() || !d.StartStory(heroine)) return 1;
    QElapsedTimer t;
    t.start();
    d.Ctrl(true);
    if (!d.Ready(scMatchSetup)) {
      std::fprintf(stderr, "the skip did not reach the match set-up\n");
      return 1;
    }
    times.push_back(t.elapsed());
    d.Ctrl(false);
    std::printf("run %d: %lld ms from Ctrl on the first page to the ready match set-up\n", r + 1, times.back());
  }
  std::sort(times.begin(), times.end());
  std::printf("heroine %d, %d runs: median %lld ms, min %lld, max %lld\n", heroine, runs, times[times.size() / 2],
              times.front(), times.back());
  return 0;
}
