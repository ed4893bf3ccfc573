// Real mouse events on the real window (offscreen Qt): the title's start button, pressed
// and released with QTest, takes the game to the turn-order choice.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPainter>
#include <QTest>
#include <functional>
#include <memory>
#include <string>

#include "app/form.h"
#include "platform/qt_host.h"
#include "tests/support/qt_game.h"

namespace {

using fixture::ItemColour;
using fixture::ItemIndex;

// Title button looks: normal, pressed, hover, each its own colour.
constexpr uint32_t kLook[3] = {0x204080, 0xC02040, 0x40C020};

fixture::PackRecipe TitleButtonsPack() {
  fixture::PackRecipe recipe;
  recipe.paint = [](int index, QImage& img) {
    if (index != ItemIndex(ofsTitleButtons)) return;
    QPainter p(&img);
    for (int s = 0; s < 3; ++s) p.fillRect(98 * s, 0, 98, 125, QColor::fromRgb(kLook[s]));
  };
  return recipe;
}

using fixture::WaitFor;

class QtInputTest : public ::testing::Test {
 protected:
  fixture::QtGame game_{TitleButtonsPack()};
  plat::QtHost* const host_ = game_.host.get();
  TForm1* const form_ = game_.form.get();
  TForm1& F() { return *form_; }
  bool Ready() { return !F().G_Timer.Enabled(); }
  // What the window shows at (x, y).
  uint32_t Shown(int x, int y) { return host_->ScreenView()->grab().toImage().pixel(x, y) & 0xFFFFFF; }
};

TEST_F(QtInputTest, StartButtonTakesTheGameToTheTurnOrderChoice) {
  // The title is ready about 2.8 s after start.
  ASSERT_TRUE(WaitFor([&] { return F().State.Scene == scTitle && Ready(); }, 10000));
  QWidget* view = host_->ScreenView();
  EXPECT_EQ(Shown(300, 235), kLook[0]);

  QTest::mouseMove(view, QPoint(300, 235));
  ASSERT_TRUE(WaitFor([&] { return F().ImageBa.Pixel(300, 235) == kLook[2]; }, 2000)) << "hover";
  EXPECT_EQ(Shown(300, 235), kLook[2]);

  // Buttons other than the left one never act.
  for (Qt::MouseButton b : {Qt::RightButton, Qt::MiddleButton, Qt::BackButton, Qt::ForwardButton}) {
    QTest::mousePress(view, b, {}, QPoint(300, 235));
    QTest::mouseRelease(view, b, {}, QPoint(300, 235));
    QTest::qWait(20);
    EXPECT_EQ(F().State.HitCode, 0) << b;
    EXPECT_EQ(F().State.Scene, scTitle) << b;
  }

  QTest::mousePress(view, Qt::LeftButton, {}, QPoint(300, 235));
  EXPECT_EQ(F().State.HitCode, hcStart);
  EXPECT_EQ(Shown(300, 235), kLook[1]);
  QTest::mouseMove(view, QPoint(500, 100));
  QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(500, 100));  // off the button: still starts
  EXPECT_EQ(F().State.HitCode, 0);
  EXPECT_EQ(F().State.Scene, scOrderChoice);

  ASSERT_TRUE(WaitFor([&] { return Ready(); }, 5000)) << "the order choice is wiped in";
  EXPECT_EQ(F().State.Scene, scOrderChoice);
  const uint32_t options = ItemColour(ItemIndex(ofsOrderChoice));
  EXPECT_EQ(Shown(250, 250), options);
  EXPECT_EQ(Shown(400, 250), options);
  EXPECT_EQ(Shown(100, 400), ItemColour(ItemIndex(ofsBackdrop)));
}

}  // namespace
