// Real keys and wheel turns on the real window (offscreen Qt): they turn story pages as
// the page button does and change nothing on the title; Ctrl held on a second reading
// turns the read pages by itself up to the first page not read; the wheel looks back, H
// and the middle button hide the window, A turns pages by themselves.
#include <gtest/gtest.h>

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QMainWindow>
#include <QTest>
#include <QWheelEvent>
#include <functional>

#include "app/form.h"
#include "platform/qt_host.h"
#include "tests/support/qt_game.h"

namespace {

fixture::PackRecipe SevenPages() {
  fixture::PackRecipe recipe;
  recipe.script = "*rinoha_0\r\n<B>\r\n0\r\n";
  for (int i = 1; i <= 7; ++i) recipe.script += "page " + std::to_string(i) + "\r\n<CG2>\r\n";
  recipe.script += "last\r\n<GAME>\r\n";
  return recipe;
}

using fixture::WaitFor;

class QtKeysTest : public ::testing::Test {
 protected:
  fixture::QtGame game_{SevenPages()};
  plat::QtHost* const host_ = game_.host.get();
  TForm1& F() { return *game_.form; }
  QWidget* View() { return host_->ScreenView(); }
  bool Ready() { return !F().G_Timer.Enabled(); }
  QImage Shown() { return View()->grab().toImage(); }
  void Wheel(int angleY) {
    QWheelEvent e(QPointF(300, 200), View()->mapToGlobal(QPointF(300, 200)), QPoint(), QPoint(0, angleY), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(View(), &e);
  }
  // Enters the first heroine's chapter 0, as her pick does, and waits for its first page.
  void BeginStory() {
    F().State.Heroine = 0;
    F().State.Chapter = 0;
    F().State.ScriptCursor = 0;
    F().SetScene(scStory, rtHeroine);
    ASSERT_TRUE(WaitFor([&] { return F().State.Scene == scStory && Ready(); }, 5000));
  }
};

TEST_F(QtKeysTest, KeysAndTheWheelTurnPagesAndDoNothingOnTheTitle) {
  ASSERT_TRUE(WaitFor([&] { return F().State.Scene == scTitle && Ready(); }, 10000));
  ASSERT_TRUE(QTest::qWaitForWindowActive(host_->Window()));
  const QImage title = Shown();
  // (Enter, Space, Tab and the arrows move the focus over the title's buttons: below.)
  for (Qt::Key k : {Qt::Key_PageDown, Qt::Key_Control, Qt::Key_A}) QTest::keyClick(View(), k);
  Wheel(-120);
  QTest::qWait(100);
  EXPECT_EQ(F().State.Scene, scTitle);
  EXPECT_TRUE(Shown() == title) << "a key on the title changes nothing";
  // The window's only keys are its size and full screen; none is a key of the game.
  const QList<QKeySequence> windowKeys{
      QKeySequence(Qt::Key_F11),          QKeySequence(Qt::ALT | Qt::Key_Return),
      QKeySequence(Qt::ALT | Qt::Key_Enter), QKeySequence(Qt::Key_Escape),
      QKeySequence(Qt::CTRL | Qt::Key_Equal), QKeySequence(Qt::CTRL | Qt::Key_Plus),
      QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Minus)};
  for (QAction* a : host_->Window()->findChildren<QAction*>())
    for (const QKeySequence& k : a->shortcuts())
      EXPECT_TRUE(windowKeys.contains(k)) << "a shortcut that is no window key: " << k.toString().toStdString();

  BeginStory();
  // Each page is followed by "<CG2>": one key turns to it, and the wipe that follows
  // takes no key until the next page is ready.
  uint16_t cursor = F().State.ScriptCursor;
  auto turns = [&](const char* what, const std::function<void()>& input) {
    SCOPED_TRACE(what);
    input();
    EXPECT_EQ(F().State.ScriptCursor, cursor + 1) << "the tag after the page is carried out";
    input();  // during the wipe: dropped
    EXPECT_EQ(F().State.ScriptCursor, cursor + 1);
    ASSERT_TRUE(WaitFor([&] { return Ready(); }, 5000));
    EXPECT_EQ(F().State.ScriptCursor, cursor + 2);  // the next page is shown
    cursor = F().State.ScriptCursor;
  };
  turns("Enter", [&] { QTest::keyClick(View(), Qt::Key_Return); });
  turns("Space", [&] { QTest::keyClick(View(), Qt::Key_Space); });
  turns("Right", [&] { QTest::keyClick(View(), Qt::Key_Right); });
  turns("wheel", [&] { Wheel(-120); });
  turns("Down", [&] { QTest::keyClick(View(), Qt::Key_Down); });
  turns("PageDown", [&] { QTest::keyClick(View(), Qt::Key_PageDown); });
  const QImage page = Shown();
  for (Qt::Key k : {Qt::Key_Backspace, Qt::Key_B, Qt::Key_Tab, Qt::Key_F1}) QTest::keyClick(View(), k);
  QTest::qWait(50);
  EXPECT_EQ(F().State.ScriptCursor, cursor);
  EXPECT_TRUE(Shown() == page) << "no other key changes the page";
}

TEST_F(QtKeysTest, LookingBackHidingTheWindowAndAutoInTheRealWindow) {
  ASSERT_TRUE(WaitFor([&] { return F().State.Scene == scTitle && Ready(); }, 10000));
  ASSERT_TRUE(QTest::qWaitForWindowActive(host_->Window()));
  BeginStory();
  const QImage first = Shown();
  QTest::keyClick(View(), Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return Ready(); }, 5000));
  const uint16_t cursor = F().State.ScriptCursor;
  const QImage second = Shown();
  // Looking back shows the first page as it was drawn, but for the tab above the window.
  auto sameOutsideTab = [](const QImage& a, const QImage& b) {
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x)
        if (!(x >= 25 && x < 140 && y >= 362 && y < 380) && a.pixel(x, y) != b.pixel(x, y)) return false;
    return true;
  };
  Wheel(120);
  QTest::qWait(50);
  EXPECT_TRUE(sameOutsideTab(Shown(), first));
  EXPECT_FALSE(Shown() == first) << "the tab says the reader looks back";
  QTest::keyClick(View(), Qt::Key_Right);
  QTest::qWait(50);
  EXPECT_TRUE(Shown() == second) << "the live page, pixel for pixel";
  // H shows the scene alone; a middle click brings the page back.
  QTest::keyClick(View(), Qt::Key_H);
  QTest::qWait(50);
  // The scene is the fixture's backdrop, one flat colour over the whole screen.
  QImage backdrop(640, 480, Shown().format());
  backdrop.fill(QColor::fromRgb(fixture::ItemColour(fixture::ItemIndex(ofsBackdrop))));
  EXPECT_TRUE(Shown() == backdrop) << "the scene alone";
  QTest::mouseClick(View(), Qt::MiddleButton, {}, QPoint(300, 200));
  QTest::qWait(50);
  EXPECT_TRUE(Shown() == second);
  EXPECT_EQ(F().State.ScriptCursor, cursor);
  // A: the page turns by itself ("page 2": 1.5 s + 6 × 60 ms), and so does the next.
  QTest::keyClick(View(), Qt::Key_A);
  EXPECT_TRUE(F().Auto_Btn1.Checked());
  ASSERT_TRUE(WaitFor([&] { return F().State.ScriptCursor >= cursor + 4 && Ready(); }, 10000));
  QTest::keyClick(View(), Qt::Key_A);
  EXPECT_FALSE(F().Reading.AutoMode());
}

TEST_F(QtKeysTest, CtrlHeldOnASecondReadingTurnsTheReadPagesUpToTheFirstUnread) {
  ASSERT_TRUE(WaitFor([&] { return F().State.Scene == scTitle && Ready(); }, 10000));
  ASSERT_TRUE(QTest::qWaitForWindowActive(host_->Window()));
  BeginStory();
  const QImage first = Shown();
  QTest::keyPress(View(), Qt::Key_Control);
  QTest::qWait(300);
  EXPECT_TRUE(Shown() == first) << "a first reading: nothing turns, no mark";
  QTest::keyRelease(View(), Qt::Key_Control);
  // Read two pages, then begin again and hold Ctrl: both turn by themselves, and the
  // unread third page stops the skip.
  QTest::keyClick(View(), Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return Ready(); }, 5000));
  const uint16_t third = F().State.ScriptCursor + 2;  // past the tag and the third page
  BeginStory();
  QTest::keyPress(View(), Qt::Key_Control);
  ASSERT_TRUE(WaitFor([&] { return F().State.ScriptCursor == third && Ready(); }, 10000));
  QTest::qWait(300);
  EXPECT_EQ(F().State.ScriptCursor, third);
  EXPECT_FALSE(F().Reading.Skipping());
  QTest::keyRelease(View(), Qt::Key_Control);
}

// Ctrl held as a person holds it for a shortcut, then Ctrl+- or Ctrl+= (the window's
// size): not one read page turns. A hold of Ctrl alone still skips.
TEST_F(QtKeysTest, CtrlForTheWindowsSizeTurnsNoPage) {
  ASSERT_TRUE(WaitFor([&] { return F().State.Scene == scTitle && Ready(); }, 10000));
  ASSERT_TRUE(QTest::qWaitForWindowActive(host_->Window()));
  BeginStory();
  for (int i = 0; i < 3; ++i) {  // pages 1 to 4 read
    QTest::keyClick(View(), Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return Ready(); }, 5000));
  }
  for (auto [key, text] : {std::pair{Qt::Key_Minus, "-"}, {Qt::Key_Equal, "="}}) {
    SCOPED_TRACE(text);
    BeginStory();
    const uint16_t first = F().State.ScriptCursor;
    QTest::keyPress(View(), Qt::Key_Control);
    QTest::qWait(400);
    QTest::simulateEvent(View(), true, key, Qt::ControlModifier, QString::fromLatin1(text), false);
    QTest::simulateEvent(View(), false, key, Qt::ControlModifier, QString::fromLatin1(text), false);
    QTest::qWait(2000);  // Ctrl still held
    EXPECT_EQ(F().State.ScriptCursor, first) << "no page turned";
    QTest::keyRelease(View(), Qt::Key_Control);
  }
  QTest::keyPress(View(), Qt::Key_Control);
  const uint16_t first = F().State.ScriptCursor;
  EXPECT_TRUE(WaitFor([&] { return F().State.ScriptCursor > first + 2 && Ready(); }, 10000)) << "Ctrl alone skips";
  QTest::keyRelease(View(), Qt::Key_Control);
}

// The gallery in the real window: a click on a thumbnail shows its picture, Esc goes back
// to the gallery and Esc again to the title; a right click on the gallery does so too.
TEST_F(QtKeysTest, EscAndTheRightButtonLeaveTheGalleryInTheRealWindow) {
  ASSERT_TRUE(WaitFor([&] { return F().State.Scene == scTitle && Ready(); }, 10000));
  ASSERT_TRUE(QTest::qWaitForWindowActive(host_->Window()));
  const uint32_t gallery = fixture::ItemColour(fixture::ItemIndex(ofsGallery));
  const uint32_t thumbs = fixture::ItemColour(fixture::ItemIndex(ofsPartsSheet));
  const uint32_t picture = fixture::ItemColour(fixture::ItemIndex(ofsPicture2));
  const uint32_t title = fixture::ItemColour(fixture::ItemIndex(ofsTitle));
  F().State.PictureSeen[2] = 1;
  const int z = host_->Zoom();
  for (int way = 0; way < 2; ++way) {
    SCOPED_TRACE(way == 0 ? "Esc" : "right click");
    F().SetScene(scGallery, rtNone);
    ASSERT_TRUE(WaitFor([&] { return F().State.Scene == scGallery && Ready(); }, 5000));
    ASSERT_EQ(F().ImageBa.Pixel(300, 150), thumbs);
    QTest::mouseClick(View(), Qt::LeftButton, {}, QPoint(300 * z, 150 * z));
    ASSERT_TRUE(WaitFor([&] { return Ready() && F().ImageBa.Pixel(5, 5) == picture; }, 5000)) << "the picture, whole";
    EXPECT_EQ(F().ImageBa.Pixel(300, 150), picture);
    QTest::keyClick(View(), Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return Ready() && F().ImageBa.Pixel(5, 5) == gallery; }, 5000)) << "the gallery again";
    EXPECT_EQ(F().ImageBa.Pixel(300, 150), thumbs);
    if (way == 0)
      QTest::keyClick(View(), Qt::Key_Escape);
    else
      QTest::mouseClick(View(), Qt::RightButton, {}, QPoint(500 * z, 400 * z));
    ASSERT_TRUE(WaitFor([&] { return F().State.Scene == scTitle && Ready(); }, 5000));
    EXPECT_EQ(F().ImageBa.Pixel(5, 5), title);
  }
}

// Tab, Shift+Tab, Enter and Esc reach the game from the real window: the focus ring on
// the title's buttons (the night line at the ring's corner, gold inside it), Enter
// presses the focused button, Esc goes back from the turn order to the title.
TEST_F(QtKeysTest, TabShiftTabEnterAndEscReachTheScreensFocus) {
  ASSERT_TRUE(WaitFor([&] { return F().State.Scene == scTitle && Ready(); }, 10000));
  ASSERT_TRUE(QTest::qWaitForWindowActive(host_->Window()));
  // A title with three buttons, so that going back differs from going on.
  F().State.PictureSeen[1] = 1;
  F().SetScene(scTitle, rtNone);
  ASSERT_TRUE(WaitFor([&] { return F().State.Scene == scTitle && Ready(); }, 5000));
  auto ringAt = [&](int top) {
    return F().ImageBa.Pixel(273, top) == 0x1B1F3A && F().ImageBa.Pixel(275, top + 2) == 0xE6BE6A;
  };
  QTest::keyClick(View(), Qt::Key_Tab);
  EXPECT_TRUE(ringAt(225)) << "Tab focuses はじめから";
  QTest::keyClick(View(), Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_TRUE(ringAt(325)) << "Shift+Tab goes back round to おわる";
  EXPECT_FALSE(ringAt(225));
  QTest::keyClick(View(), Qt::Key_Backtab);
  EXPECT_TRUE(ringAt(300)) << "Backtab goes back to ギャラリー";
  QTest::keyClick(View(), Qt::Key_Up);
  EXPECT_TRUE(ringAt(225)) << "Up goes back to はじめから";
  QTest::keyClick(View(), Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return F().State.Scene == scOrderChoice && Ready(); }, 5000)) << "Enter pressed はじめから";
  QTest::keyClick(View(), Qt::Key_Escape);
  EXPECT_TRUE(WaitFor([&] { return F().State.Scene == scTitle && Ready(); }, 5000)) << "Esc went back to the title";
}

}  // namespace


// F5 and F9 in the real window: F5 keeps the page in the quick slot, F9 brings it back
// after the story has gone on, and the window shows it as it was.
TEST(QtQuickSaveTest, F5AndF9InTheRealWindow) {
  QTemporaryDir root;
  const keep::Places places{root.path() + "/config", root.path() + "/data"};
  fixture::QtGame game(SevenPages(), &places);
  TForm1& f = *game.form;
  QWidget* view = game.host->ScreenView();
  auto ready = [&] { return !f.G_Timer.Enabled(); };
  ASSERT_TRUE(WaitFor([&] { return f.State.Scene == scTitle && ready(); }, 10000));
  f.State.Heroine = 0;
  f.State.Chapter = 0;
  f.State.ScriptCursor = 0;
  f.SetScene(scStory, rtHeroine);
  ASSERT_TRUE(WaitFor([&] { return f.State.Scene == scStory && ready(); }, 5000));
  const QImage first = view->grab().toImage();
  QTest::keyClick(view, Qt::Key_F5);
  EXPECT_TRUE(QFile::exists(places.dataDir + "/saves/quick.sav"));
  QTest::keyClick(view, Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return ready() && f.State.ScriptCursor > 5; }, 5000));
  EXPECT_FALSE(view->grab().toImage() == first);
  QTest::keyClick(view, Qt::Key_F9);
  ASSERT_TRUE(WaitFor([&] { return ready(); }, 5000));
  EXPECT_TRUE(view->grab().toImage() == first) << "the page as it was kept";
}
