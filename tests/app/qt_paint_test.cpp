// The real window (offscreen Qt) repaints only what drawing changed: after every step of
// a sequence of scenes, the pixels the window holds equal the screen picture. Every
// picture of the pack is a pattern of its own, so a rectangle left unpainted shows.
#include <gtest/gtest.h>

#include <QAction>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPaintEvent>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <functional>

#include "app/form.h"
#include "platform/qt_host.h"
#include "tests/support/qt_game.h"

namespace {

fixture::PackRecipe PatternPack() {
  fixture::PackRecipe recipe;
  recipe.paint = [](int index, QImage& img) {
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        img.setPixel(x, y, qRgb((x * 7 + index * 40) & 0xFF, (y * 5 + index * 17) & 0xFF, ((x ^ y) + index) & 0xFF));
  };
  return recipe;
}

using fixture::WaitFor;

class QtPaintTest : public ::testing::Test {
 protected:
  fixture::QtGame game_{PatternPack()};
  plat::QtHost* const host_ = game_.host.get();
  TForm1& F() { return *game_.form; }
  QWidget* View() { return host_->ScreenView(); }

  // What the window's own pixels hold over the client area (its backing store, not a
  // fresh paint of the widget).
  QImage WindowPixels() {
    QWidget* top = host_->Window();
    const QPoint at = View()->mapTo(top, QPoint(0, 0));
    return top->screen()->grabWindow(top->winId(), at.x(), at.y(), 640, 480).toImage().convertToFormat(
        QImage::Format_RGB32);
  }
  // Lets the window paint, then counts the pixels that differ from the screen picture.
  int Differences() {
    QTest::qWait(30);
    const QImage shown = WindowPixels();
    const QImage want = F().ImageBa.Image().convertToFormat(QImage::Format_RGB32);
    if (shown.size() != want.size()) return -1;
    int n = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) n += (shown.pixel(x, y) & 0xFFFFFF) != (want.pixel(x, y) & 0xFFFFFF);
    return n;
  }
  bool Ready() { return !F().G_Timer.Enabled(); }
};

TEST_F(QtPaintTest, TheWindowShowsTheScreenPictureAfterEveryStep) {
  ASSERT_TRUE(WaitFor([&] { return F().State.Scene == scTitle && Ready(); }, 10000));
  EXPECT_EQ(Differences(), 0) << "the title";

  QTest::mouseMove(View(), QPoint(300, 235));  // onto the start button
  EXPECT_EQ(Differences(), 0) << "the start button lit";
  QTest::mouseMove(View(), QPoint(20, 20));
  EXPECT_EQ(Differences(), 0) << "the start button plain again";

  QTest::mousePress(View(), Qt::LeftButton, {}, QPoint(300, 235));
  EXPECT_EQ(Differences(), 0) << "the start button pressed";
  QTest::mouseRelease(View(), Qt::LeftButton, {}, QPoint(300, 235));
  ASSERT_TRUE(WaitFor([&] { return F().State.Scene == scOrderChoice && Ready(); }, 5000));
  EXPECT_EQ(Differences(), 0) << "the order choice, wiped in";

  QTest::mouseMove(View(), QPoint(250, 250));
  QTest::mouseMove(View(), QPoint(400, 250));
  EXPECT_EQ(Differences(), 0) << "the order choice's options lit in turn";

  // Back to the title from the menu.
  QAction* back = host_->ActionOf(&F().ReSet_Btn1);
  ASSERT_TRUE(back);
  back->trigger();
  ASSERT_TRUE(WaitFor([&] { return F().State.Scene == scTitle && Ready(); }, 10000));
  EXPECT_EQ(Differences(), 0) << "the title again";
}

// A change that leaves the screen as it was repaints nothing; a change of one cell
// repaints that cell, not the window.
TEST_F(QtPaintTest, OnlyTheChangedRectangleIsRepainted) {
  ASSERT_TRUE(WaitFor([&] { return F().State.Scene == scTitle && Ready(); }, 10000));
  QTest::qWait(30);
  struct Counter : QObject {
    QRegion painted;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(e)->region();
      return false;
    }
  } counter;
  View()->installEventFilter(&counter);

  host_->ShowChanges();
  QTest::qWait(30);
  EXPECT_TRUE(counter.painted.isEmpty()) << "nothing changed";

  F().ImageBa.SetPixel(101, 102, 0x123456);
  F().ImageBa.CopyRect(plat::Rect{200, 300, 250, 350}, F().ImageBa, plat::Rect{0, 0, 50, 50});
  host_->ShowChanges();
  QTest::qWait(30);
  EXPECT_EQ(counter.painted, QRegion(101, 102, 1, 1) + QRegion(200, 300, 50, 50));
  EXPECT_EQ(Differences(), 0);
  View()->removeEventFilter(&counter);
}

}  // namespace
