// The real host under offscreen Qt: the window's size, timers on QTimer, the error
// boundary with a real (automatically dismissed) message box, and the keys and wheel it
// passes to the game.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/qt_host.h"
#include "platform/timer.h"

namespace {

// Closes every message box that opens, after `ms`, counting them.
struct BoxCloser {
  explicit BoxCloser(int ms) {
    timer.setInterval(ms);
    QObject::connect(&timer, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        ++closed;
        box->accept();
      }
    });
    timer.start();
  }
  QTimer timer;
  int closed = 0;
};

TEST(QtHost, ShowsAFixedWindowAndTicksTimers) {
  plat::QtHost host(QStringLiteral("トワレーゼ 体験版"));
  plat::Bitmap screen(640, 480);
  host.SetScreen(&screen);
  host.Show();
  EXPECT_EQ(host.ScreenView()->size(), QSize(640, 480));
  EXPECT_EQ(host.Window()->minimumSize(), host.Window()->maximumSize());
  EXPECT_FALSE(host.Window()->windowFlags() & Qt::WindowMaximizeButtonHint);

  plat::Timer t(host, 20);
  int ticks = 0;
  t.OnTimer = [&] {
    if (++ticks == 3) t.SetEnabled(false);
  };
  t.SetEnabled(true);
  QTRY_COMPARE_WITH_TIMEOUT(ticks, 3, 2000);
  QTest::qWait(80);
  EXPECT_EQ(ticks, 3);
  EXPECT_GE(host.NowMs(), 60u);
}

// Sleeping until a deadline wakes at or after it on the host's own clock; a deadline
// already past returns.
TEST(QtHost, SleepsUntilADeadlineOfItsClock) {
  plat::QtHost host(QStringLiteral("t"));
  for (uint64_t ahead : {0, 1, 7, 25}) {
    const uint64_t deadline = host.NowMs() + ahead;
    host.SleepUntilMs(deadline);
    EXPECT_GE(host.NowMs(), deadline) << ahead;
  }
  host.SleepUntilMs(0);  // long past: returns
  EXPECT_GE(host.NowMs(), 25u);
}

TEST(QtHost, AFailingTickShowsOneBoxAndATickDueMeanwhileComesOnceAfterIt) {
  plat::QtHost host(QStringLiteral("test"));
  BoxCloser closer(150);
  plat::Timer failing(host, 10), other(host, 10);
  int failingTicks = 0, otherTicks = 0, otherDuringBox = 0;
  failing.OnTimer = [&] {
    ++failingTicks;
    throw std::runtime_error("damaged pack");
  };
  other.OnTimer = [&] {
    ++otherTicks;
    if (QApplication::activeModalWidget()) ++otherDuringBox;
  };
  failing.SetEnabled(true);
  other.SetEnabled(true);
  // The first failure shows a box for 150 ms; the second failure in a row stops the timer.
  QTRY_VERIFY_WITH_TIMEOUT(!failing.Enabled(), 3000);
  EXPECT_EQ(failingTicks, 2);
  EXPECT_EQ(closer.closed, 2);
  EXPECT_EQ(otherDuringBox, 0);  // nothing runs while a box is open
  const int before = otherTicks;
  QTest::qWait(60);
  EXPECT_GT(otherTicks, before);  // and the other timer goes on afterwards
}

}  // namespace

// What the game was told, in order.
struct InputLog {
  explicit InputLog(plat::QtHost& host) {
    auto name = [](plat::Key k) {
      switch (k) {
        case plat::Key::Enter: return "Enter";
        case plat::Key::Space: return "Space";
        case plat::Key::Right: return "Right";
        case plat::Key::Control: return "Ctrl";
        case plat::Key::Left: return "Left";
        case plat::Key::Up: return "Up";
        case plat::Key::Down: return "Down";
        case plat::Key::PageUp: return "PageUp";
        case plat::Key::PageDown: return "PageDown";
        case plat::Key::Escape: return "Escape";
        case plat::Key::H: return "H";
        case plat::Key::A: return "A";
        case plat::Key::Tab: return "Tab";
        case plat::Key::BackTab: return "BackTab";
        case plat::Key::B: return "B";
        case plat::Key::C: return "C";
        case plat::Key::D: return "D";
        case plat::Key::E: return "E";
        case plat::Key::F: return "F";
        case plat::Key::G: return "G";
        case plat::Key::Digit1: return "1";
        case plat::Key::Digit2: return "2";
        case plat::Key::Digit3: return "3";
        case plat::Key::Digit4: return "4";
        case plat::Key::Digit5: return "5";
        case plat::Key::Digit6: return "6";
        case plat::Key::Digit7: return "7";
        case plat::Key::Digit8: return "8";
        case plat::Key::Other: return "Other";
      }
      return "?";
    };
    host.events.keyDown = [this, name](plat::Key k) { lines.push_back(std::string("down ") + name(k)); };
    host.events.keyUp = [this, name](plat::Key k) { lines.push_back(std::string("up ") + name(k)); };
    host.events.wheel = [this](int n) { lines.push_back("wheel " + std::to_string(n)); };
    host.events.mouseDown = [this](plat::MouseButton b, int, int) {
      if (b == plat::MouseButton::Right) lines.push_back("down right button");
    };
    host.events.mouseUp = [this](plat::MouseButton b, int, int) {
      if (b == plat::MouseButton::Right) lines.push_back("up right button");
    };
  }
  std::vector<std::string> lines;
};

void SendWheel(QWidget* view, int angleY) {
  QWheelEvent e(QPointF(100, 100), view->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, angleY), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(view, &e);
}

// The board's column letters A … H and row digits 1 … 8 are the game's keys too.
TEST(QtHost, TheGamesKeysAndTheWheelReachTheGameAndNoOtherKey) {
  plat::QtHost host(QStringLiteral("test"));
  plat::Bitmap screen(640, 480);
  host.SetScreen(&screen);
  host.Show();
  QWidget* view = host.ScreenView();
  ASSERT_TRUE(QTest::qWaitForWindowActive(host.Window()));
  EXPECT_TRUE(view->hasFocus());
  InputLog log(host);
  for (Qt::Key k : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_Right, Qt::Key_Left, Qt::Key_Up,
                    Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Escape, Qt::Key_H, Qt::Key_A, Qt::Key_B,
                    Qt::Key_G, Qt::Key_1, Qt::Key_8, Qt::Key_I, Qt::Key_0, Qt::Key_9, Qt::Key_Tab, Qt::Key_Backtab,
                    Qt::Key_Alt, Qt::Key_F10})
    QTest::keyClick(view, k);
  EXPECT_TRUE(view->hasFocus()) << "Tab moves the focus nowhere";
  QTest::keyPress(view, Qt::Key_Control);
  QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier, QString(), true);
  QApplication::sendEvent(view, &repeat);  // a held key's repeat is no new press
  // Any other key with Ctrl held is told, also one a shortcut takes (Ctrl+- makes the
  // window smaller); a known key is told as itself as well.
  for (auto [key, text] : {std::pair{Qt::Key_B, "b"}, {Qt::Key_Minus, "-"}, {Qt::Key_Return, "\r"}}) {
    QTest::simulateEvent(view, true, key, Qt::ControlModifier, QString::fromLatin1(text), false);
    QTest::simulateEvent(view, false, key, Qt::ControlModifier, QString::fromLatin1(text), false);
  }
  QTest::keyRelease(view, Qt::Key_Control);
  QTest::keyClick(view, Qt::Key_Minus);  // without Ctrl: nothing
  SendWheel(view, -60);  // half a notch towards the player: nothing yet
  SendWheel(view, -60);
  SendWheel(view, -240);
  SendWheel(view, 120);
  EXPECT_EQ(log.lines,
            (std::vector<std::string>{"down Enter", "up Enter", "down Enter", "up Enter", "down Space", "up Space",
                                      "down Right", "up Right", "down Left", "up Left", "down Up", "up Up",
                                      "down Down", "up Down", "down PageUp", "up PageUp", "down PageDown",
                                      "up PageDown", "down Escape", "up Escape", "down H", "up H", "down A", "up A",
                                      "down B", "up B", "down G", "up G", "down 1", "up 1", "down 8", "up 8", "down Tab", "up Tab", "down BackTab", "up BackTab",
                                      "down Ctrl", "down Other", "down B", "up B", "down Other", "down Other",
                                      "down Enter", "up Enter", "up Ctrl", "wheel 1", "wheel 2", "wheel -1"}));
}

TEST(QtHost, CtrlAndTheRightButtonAreLetGoWhenAMessageBoxTakesTheFocus) {
  plat::QtHost host(QStringLiteral("test"));
  plat::Bitmap screen(640, 480);
  host.SetScreen(&screen);
  host.Show();
  QWidget* view = host.ScreenView();
  ASSERT_TRUE(QTest::qWaitForWindowActive(host.Window()));
  InputLog log(host);
  QTest::keyPress(view, Qt::Key_Control);
  QTest::mousePress(view, Qt::RightButton, {}, QPoint(50, 50));
  BoxCloser closer(100);
  plat::Timer t(host, 10);
  t.OnTimer = [&] {
    t.SetEnabled(false);
    log.lines.push_back("box");
    host.ShowMessage(QStringLiteral("x"));
    log.lines.push_back("box closed");
  };
  t.SetEnabled(true);
  QTRY_COMPARE_WITH_TIMEOUT(log.lines.size(), size_t(6), 3000);
  QTest::qWait(50);
  // The let-goes come after the box, never inside the handler that showed it, and once.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"down Ctrl", "down right button", "box", "box closed", "up Ctrl",
                                                 "up right button"}));
  QTest::keyRelease(view, Qt::Key_Control);
  QTest::qWait(20);
  EXPECT_EQ(log.lines.size(), 6u) << "the real let-go of Ctrl is not told twice";
}
