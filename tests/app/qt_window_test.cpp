// The real window under the offscreen Qt platform: its fixed client area and caption,
// the native menu bar bound to the menu model, and menu clicks reaching the game.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <string>

#include "app/form.h"
#include "platform/qt_host.h"
#include "tests/support/qt_game.h"

namespace {

// Keeps the texts of the visible, non-separator actions in their menu order, so that hidden items
// and separators drop out of the compared lists.
QStringList VisibleTexts(const QList<QAction*>& actions) {
  QStringList out;
  for (QAction* a : actions)
    if (a->isVisible() && !a->isSeparator()) out << a->text();
  return out;
}

// Each test builds its own game with the default recipe; host_ and form_ are read from game_
// during construction, which works only because game_ is declared first.
class QtWindowTest : public ::testing::Test {
 protected:
  fixture::QtGame game_;
  plat::QtHost* const host_ = game_.host.get();
  TForm1* const form_ = game_.form.get();
  // Returns the QAction the host made for a menu-model item, or null when it has none; this is why
  // some tests assert it before using it.
  QAction* Action(const plat::MenuItem& item) { return host_->ActionOf(&item); }
};

TEST_F(QtWindowTest, FixedClientAreaAndCaption) {
  QMainWindow* w = host_->Window();
  EXPECT_EQ(w->windowTitle(), QStringLiteral("トワレーゼ 体験版"));
  EXPECT_EQ(host_->ScreenView()->size(), QSize(640, 480));
  EXPECT_EQ(w->centralWidget(), host_->ScreenView());
  // The central widget keeps its 480 rows, and the window grows by the bar's height. For example,
  // a 24-pixel bar gives a window 504 high.
  EXPECT_EQ(w->height(), 480 + w->menuBar()->height()) << "the menu bar sits above the client area";
  EXPECT_EQ(w->minimumSize(), w->maximumSize()) << "not resizable";
  EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
}

TEST_F(QtWindowTest, MenuBarShowsOnlyTheGamesItems) {
  QMenuBar* bar = host_->Window()->menuBar();
  EXPECT_EQ(VisibleTexts(bar->actions()), (QStringList{"GAME", "セーブ", "ロード", "設定", "バージョン情報"}));
  // Every item exists, the hidden ones too.
  EXPECT_EQ(bar->actions().size(), 7);
  ASSERT_TRUE(Action(form_->War_Btn1));
  EXPECT_FALSE(Action(form_->War_Btn1)->isVisible());
  ASSERT_TRUE(Action(form_->L_Btn1));
  EXPECT_EQ(Action(form_->L_Btn1)->text(), QStringLiteral("負け"));

  // A submenu is reached through its parent item's QAction::menu(), which is null for a plain
  // item, so all three are checked together.
  QMenu* game = Action(form_->Game_Btn1)->menu();
  QMenu* settings = Action(form_->N1)->menu();
  QMenu* effects = Action(form_->BGM_Btn1)->menu();
  ASSERT_TRUE(game && settings && effects);
  EXPECT_EQ(VisibleTexts(game->actions()), (QStringList{"最初から", "続きから", "戻る", "終了"}));
  EXPECT_EQ(VisibleTexts(settings->actions()), (QStringList{"効果音 ON", "音量 100%", "オート", "レベル おまかせ", "最後の一手に印",
                                                            "置ける場所に点", "画面の大きさ", "全画面"}));
  QMenu* level = Action(form_->Lev_Btn1)->menu();
  ASSERT_TRUE(level);
  EXPECT_EQ(VisibleTexts(level->actions()), (QStringList{"おまかせ", "楽", "簡単", "普通", "難しい", "困難", "最強"}));
  EXPECT_EQ(VisibleTexts(effects->actions()), (QStringList{"ON", "OFF"}));

  // Before the title is ready, Start and ReSet are off while Exit stays on; the last test shows
  // Start turning on once the title settles.
  EXPECT_FALSE(Action(form_->Start_Btn1)->isEnabled());
  EXPECT_FALSE(Action(form_->ReSet_Btn1)->isEnabled());
  EXPECT_TRUE(Action(form_->Exit_Btn1)->isEnabled());
  EXPECT_TRUE(Action(form_->ON1)->isChecked());
  EXPECT_FALSE(Action(form_->OFF1)->isChecked());
  EXPECT_FALSE(Action(form_->Auto_Btn1)->isChecked());
  // None of these items carries a shortcut, so menu keys cannot clash with the game's keys.
  for (const plat::MenuItem* m : {&form_->Start_Btn1, &form_->ReSet_Btn1, &form_->Exit_Btn1, &form_->ON1, &form_->Auto_Btn1})
    EXPECT_TRUE(Action(*m)->shortcut().isEmpty());
}

// The model decides the check marks: a click on the checked "ON" is not toggled by Qt
// first, and changes nothing.
TEST_F(QtWindowTest, ClickingTheCheckedItemLeavesItAsItIs) {
  form_->G_Timer.SetEnabled(false);  // as on a ready scene
  QAction* on = Action(form_->ON1);
  // The spy counts Qt's own toggled signals. A count of zero shows the model, not Qt's checkable
  // toggle, set the mark.
  QSignalSpy toggles(on, &QAction::toggled);
  on->trigger();
  EXPECT_EQ(toggles.count(), 0);
  EXPECT_TRUE(on->isChecked());
  EXPECT_TRUE(form_->ON1.Checked());
  // The parent item's caption follows the effects setting, and here it still reads ON.
  EXPECT_EQ(Action(form_->BGM_Btn1)->text(), QStringLiteral("効果音 ON"));
}

TEST_F(QtWindowTest, MenuClicksReachTheGame) {
  form_->G_Timer.SetEnabled(false);
  // Choosing OFF updates the model caption, the parent action's text and both check marks, which
  // exclude each other.
  Action(form_->OFF1)->trigger();
  EXPECT_EQ(form_->BGM_Btn1.Caption(), QStringLiteral("効果音 OFF"));
  EXPECT_EQ(Action(form_->BGM_Btn1)->text(), QStringLiteral("効果音 OFF"));
  EXPECT_TRUE(Action(form_->OFF1)->isChecked());
  EXPECT_FALSE(Action(form_->ON1)->isChecked());

  // Exit closes and hides the window, and the form lets go of its asset pack.
  Action(form_->Exit_Btn1)->trigger();
  EXPECT_TRUE(host_->Closed());
  EXPECT_FALSE(host_->Window()->isVisible());
  EXPECT_FALSE(form_->AssetPack);
}

// The real timers and the wipe carry the window from start-up to the ready title.
TEST_F(QtWindowTest, TheTitleBecomesReadyOnTheRealClock) {
  // The macro runs the event loop while it polls, for up to 8000 ms of real time, so the real
  // timers drive start-up and the wipe.
  QTRY_VERIFY_WITH_TIMEOUT(form_->Start_Btn1.IsEnabled(), 8000);
  EXPECT_TRUE(Action(form_->Start_Btn1)->isEnabled());
  EXPECT_EQ(form_->ImageBa.Pixel(5, 5), fixture::ItemColour(fixture::ItemIndex(ofsTitle)));
  const QImage shown = host_->ScreenView()->grab().toImage();
  // The grab's pixel carries an alpha byte, and the mask keeps only the RGB part to compare with
  // the item colour.
  EXPECT_EQ(shown.pixel(5, 5) & 0xFFFFFFu, fixture::ItemColour(fixture::ItemIndex(ofsTitle)));
}

}  // namespace
