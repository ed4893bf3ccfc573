// The real window on an X server at QT_SCALE_FACTOR=2: every pixel the server shows in
// the game's screen area is the game's screen picture scaled ×2 by nearest neighbour,
// crisp like the picture itself, never smoothed. Run under xvfb-run by CTest.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include "app/form.h"
#include "platform/qt_host.h"

namespace {

TEST(RealWindow, ScaledTwiceByNearestNeighbour) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "needs a real X server";
  ASSERT_EQ(::chdir(TOWAREZE_BUILD_DIR), 0);  // the game's own data
  plat::QtHost host(QStringLiteral("トワレーゼ 体験版"));
  TForm1 form(host);
  form.Create();
  host.Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(host.Window()));
  ASSERT_EQ(form.Tag, 0) << "the game's data is missing from the build folder";
  // The title is ready: the screen picture holds the pack's title picture and its buttons.
  QTRY_VERIFY_WITH_TIMEOUT(form.Start_Btn1.IsEnabled(), 10000);
  QTest::qWait(300);  // let the server show the last paint

  QWidget* view = host.ScreenView();
  EXPECT_DOUBLE_EQ(view->devicePixelRatioF(), 2.0);
  EXPECT_EQ(host.Window()->width() * 2, 1280);
  const QPoint at = view->mapToGlobal(QPoint(0, 0));
  const QImage shown = view->screen()->grabWindow(0, at.x(), at.y(), 640, 480).toImage()
                           .convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shown.size(), QSize(1280, 960)) << "the server's pixels of the game screen";

  const QImage& picture = form.ImageBa.Image();
  long differ = 0;
  QString first;
  for (int y = 0; y < 960; ++y)
    for (int x = 0; x < 1280; ++x) {
      const QRgb want = picture.pixel(x / 2, y / 2) & 0xFFFFFFu;
      const QRgb got = shown.pixel(x, y) & 0xFFFFFFu;
      if (want != got && differ++ == 0)
        first = QStringLiteral("(%1,%2): shown %3, picture %4")
                    .arg(x).arg(y).arg(got, 6, 16, QLatin1Char('0')).arg(want, 6, 16, QLatin1Char('0'));
    }
  EXPECT_EQ(differ, 0) << "pixels differing from the picture scaled ×2; first at " << first.toStdString();
}

}  // namespace
