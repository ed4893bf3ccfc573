// The real host under offscreen Qt: the window's size, timers on QTimer, and the error
// boundary with a real (automatically dismissed) message box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <stdexcept>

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
