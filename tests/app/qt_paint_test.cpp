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
#include "tests/support/fixture_pack.h"
#include "tests/support/qt_game.h"

namespace {

// Pixel (x, y) of the pack's picture number `index`.
QRgb PatternPixel(int index, int x, int y) {
  return qRgb((x * 7 + index * 40) & 0xFF, (y * 5 + index * 17) & 0xFF, ((x ^ y) + index) & 0xFF);
}

fixture::PackRecipe PatternPack() {
  fixture::PackRecipe recipe;
  recipe.paint = [](int index, QImage& img) {
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, PatternPixel(index, x, y));
  };
  return recipe;
}

// Collects the region the window's screen widget is asked to paint.
struct PaintCounter : QObject {
  QRegion painted;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(e)->region();
    return false;
  }
};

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
  PaintCounter counter;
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

// A pointer move over the title paints only when the lit button changes: moves within a
// button, or from one place off the buttons to another, paint nothing at all.
TEST_F(QtPaintTest, AMoveThatChangesNothingPaintsNothing) {
  ASSERT_TRUE(WaitFor([&] { return F().State.Scene == scTitle && Ready(); }, 10000));
  QTest::qWait(30);
  PaintCounter counter;
  View()->installEventFilter(&counter);
  auto movesPaint = [&](std::initializer_list<QPoint> to) {
    counter.painted = QRegion();
    for (const QPoint& p : to) QTest::mouseMove(View(), p);
    QTest::qWait(30);
    return counter.painted;
  };
  const QRegion start(273, 225, 98, 25), exitButton(273, 325, 98, 25);
  // (The pixels are compared at the end only: a grab of the window repaints it whole.)
  EXPECT_EQ(movesPaint({QPoint(300, 235)}), start) << "the start button lights";
  EXPECT_TRUE(movesPaint({QPoint(310, 240), QPoint(305, 236), QPoint(300, 250)}).isEmpty()) << "within the button";
  EXPECT_EQ(movesPaint({QPoint(300, 340)}), start + exitButton) << "from start to exit";
  EXPECT_EQ(movesPaint({QPoint(20, 20)}), exitButton) << "off the buttons";
  EXPECT_TRUE(movesPaint({QPoint(30, 30), QPoint(600, 400), QPoint(300, 310)}).isEmpty())
      << "off the buttons, and over the band of the gallery, which is not there";
  EXPECT_EQ(movesPaint({QPoint(300, 352)}), exitButton) << "onto exit's band below its drawn row";
  EXPECT_EQ(Differences(), 0);
  View()->removeEventFilter(&counter);
}

// The picture's scroll in the window: every tick the window shows the pack picture's
// rows in view and is asked to paint only the two rows that came into view (the rest it
// moves itself); two ticks without a paint between still leave every pixel right.
TEST_F(QtPaintTest, ThePictureScrollPaintsOnlyTheRowsThatComeIntoView) {
  ASSERT_TRUE(WaitFor([&] { return F().State.Scene == scTitle && Ready(); }, 10000));
  F().State.PictureNo = 1;
  F().SetScene(scPicture, rtHeroine);
  ASSERT_TRUE(WaitFor([&] { return F().CG_Timer.Enabled() && Ready(); }, 10000));
  F().CG_Timer.SetEnabled(false);  // the ticks are given one at a time below
  QTest::qWait(30);
  const int index = fixture::ItemIndex(ofsPicture1);
  auto windowShowsRowsFrom = [&](int top) {
    const QImage shown = WindowPixels();
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x)
        if ((shown.pixel(x, y) & 0xFFFFFF) != (PatternPixel(index, x, top + y) & 0xFFFFFF)) return false;
    return true;
  };
  PaintCounter counter;
  View()->installEventFilter(&counter);
  for (int tick = 1; tick <= 6; ++tick) {
    const int top = F().ScrollY;
    counter.painted = QRegion();
    F().CG_TimerTimer();
    host_->ShowChanges();
    QTest::qWait(30);
    EXPECT_TRUE(windowShowsRowsFrom(top)) << "tick " << tick;
    if (tick == 1)
      EXPECT_TRUE(counter.painted.isEmpty()) << "the wipe showed this view already";
    else
      EXPECT_EQ(counter.painted, QRegion(0, 0, 640, 2)) << "tick " << tick;
  }
  const int top = F().ScrollY;
  F().CG_TimerTimer();
  host_->ShowChanges();
  F().CG_TimerTimer();  // before the window painted the last one
  host_->ShowChanges();
  QTest::qWait(30);
  EXPECT_TRUE(windowShowsRowsFrom(top - 2));
  EXPECT_EQ(Differences(), 0);
  View()->removeEventFilter(&counter);
}

// A wipe in the window: each frame reaches the window as one paint of the rectangle it
// changed (the vertical wipe's eight bands together), and the window shows the frame as
// soon as it is painted; the last frame shows the new picture whole.
TEST_F(QtPaintTest, EachWipeFrameIsOnePaintAndShowsAtOnce) {
  ASSERT_TRUE(WaitFor([&] { return F().State.Scene == scTitle && Ready(); }, 10000));
  QTest::qWait(30);
  // Two pictures that differ everywhere, in every channel.
  plat::Bitmap from(640, 480), to(640, 480);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      from.SetPixel(x, y, PatternPixel(3, x, y) & 0xFFFFFF);
      to.SetPixel(x, y, ~PatternPixel(3, x, y) & 0xFFFFFF);
    }
  from.SetPixelFormat(plat::PixelFormat::pf24bit);
  to.SetPixelFormat(plat::PixelFormat::pf24bit);
  struct Watch : QObject {
    std::vector<QRegion> regions;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) regions.push_back(static_cast<QPaintEvent*>(e)->region());
      return false;
    }
  };
  for (bool vertical : {true, false}) {
    Watch watch;
    View()->installEventFilter(&watch);
    plat::Bitmap a = from, b = to;
    if (vertical)
      F().WipeVertical(a, b, 0, 1);
    else
      F().WipeHorizontal(a, b, 0, 0);
    View()->removeEventFilter(&watch);
    // The window's pixels now, before its event loop ran: the wipe's last frame.
    const QImage shown = WindowPixels();
    int wrong = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) wrong += (shown.pixel(x, y) & 0xFFFFFF) != (to.Pixel(x, y) & 0xFFFFFF);
    EXPECT_EQ(wrong, 0) << (vertical ? "vertical" : "horizontal") << ": the last frame shows the new picture";
    const size_t frames = vertical ? 37 : 27;
    ASSERT_EQ(watch.regions.size(), frames) << (vertical ? "vertical" : "horizontal") << ": one paint a frame";
    for (size_t k = 0; k < frames; ++k) {
      // Frame k changed: the vertical wipe's bands from row 16k - 112, eight of 16 rows;
      // the horizontal wipe's strip from column 32k - 224, 256 wide; within the window.
      const QRect changed = vertical ? QRect(0, 16 * int(k) - 112, 640, 128) & QRect(0, 0, 640, 480)
                                     : QRect(32 * int(k) - 224, 0, 256, 480) & QRect(0, 0, 640, 480);
      EXPECT_EQ(watch.regions[k], QRegion(changed)) << (vertical ? "vertical" : "horizontal") << " frame " << k;
    }
    // The wipe drew on the window only: afterwards the window shows the screen picture
    // again, which this wipe did not change.
    EXPECT_EQ(Differences(), 0) << (vertical ? "vertical" : "horizontal") << ": the screen picture after the wipe";
  }
}

}  // namespace
