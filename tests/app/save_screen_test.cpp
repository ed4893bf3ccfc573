// Saving and loading the story's place, as a player does it: セーブ and ロード from the menu
// bar, the slots chosen by keys, F5 and F9, 続きから, each in a game that keeps its files in
// the test's own folders. What is checked is what the player sees (the screen, pixel for
// pixel, against the screen when saved; looking back; the slot's small picture against
// the test's own reduction of that screen) and the files on disk.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <vector>

#include "tests/app/save_fixture.h"

namespace {

using namespace save_test;
using plat::Key;

QByteArray FileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The screens of looking back one, two and three pages, then back to the live page.
std::vector<QImage> LookBack(SavingGame& g) {
  std::vector<QImage> shots;
  for (int i = 0; i < 3; ++i) {
    g.H().Tap(Key::Up);
    shots.push_back(g.Screen());
  }
  g.H().Tap(Key::Escape);
  return shots;
}

// The largest difference of a channel between the slot's small picture on the save screen
// and the screen saved, reduced by the test itself: each small pixel the rounded mean of a
// 5×5 block.
int ThumbError(const QImage& saveScreen, int onPage, const QImage& saved) {
  const plat::Rect r = SaveScreen::ThumbRect(onPage);
  int worst = 0;
  for (int ty = 0; ty < r.Height(); ++ty)
    for (int tx = 0; tx < r.Width(); ++tx) {
      double sum[3] = {};
      for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
          const QRgb c = saved.pixel(tx * 5 + x, ty * 5 + y);
          sum[0] += qRed(c), sum[1] += qGreen(c), sum[2] += qBlue(c);
        }
      const QRgb shown = saveScreen.pixel(r.Left + tx, r.Top + ty);
      const int got[3] = {qRed(shown), qGreen(shown), qBlue(shown)};
      for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(got[k] - int(sum[k] / 25 + 0.5)));
    }
  return worst;
}

class SaveTest : public ::testing::Test {
 protected:
  QTemporaryDir root;
  keep::Places places = PlacesIn(root.path());
  QString SlotPath(const char* name) const { return places.dataDir + "/saves/" + name; }
  // Reads to page b and quick-saves it with F5; returns the screen saved.
  QImage QuickSaveAtB(SavingGame& g) {
    g.Begin();
    g.ReadTo(kB);
    const QImage atB = g.Screen();
    g.H().Tap(Key::F5);
    EXPECT_TRUE(QFile::exists(SlotPath("quick.sav")));
    return atB;
  }
};

// Saved on page d (over the tall picture's final view, three pages into looking back),
// then quit; the next run loads it from its title: the same screen and the same earlier
// pages. The slot shows a small picture of the screen saved, and leaving the save screen
// puts the page back as it was.
TEST_F(SaveTest, APageSavedComesBackWholeInTheNextRun) {
  QImage atSave;
  std::vector<QImage> back;
  {
    SavingGame g(kScript, places);
    EXPECT_FALSE(g.F().Save_Btn1.IsEnabled()) << "nothing to save on the title";
    g.Begin();
    g.ReadTo(kD);
    atSave = g.Screen();
    back = LookBack(g);
    ASSERT_EQ(Differ(g.Screen(), atSave), 0);
    EXPECT_GT(Differ(back[0], atSave), 1000) << "looking back shows another page";

    g.H().Tap(Key::Up);
    EXPECT_FALSE(g.F().Save_Btn1.IsEnabled()) << "not while looking back";
    g.H().Tap(Key::Escape);
    ASSERT_TRUE(g.F().Save_Btn1.IsEnabled());
    ASSERT_TRUE(g.H().ClickMenu(g.F().Save_Btn1));
    EXPECT_TRUE(g.F().Saving.IsOpen());
    EXPECT_GT(Differ(g.Screen(), atSave), 100000) << "the save screen shows";
    g.H().Tap(Key::Enter);  // the first slot, empty: saved at once
    ASSERT_TRUE(QFile::exists(SlotPath("slot-01.sav")));
    EXPECT_LE(ThumbError(g.Screen(), 0, atSave), 1) << "the slot's picture is the screen saved";
    g.H().Tap(Key::Escape);
    EXPECT_FALSE(g.F().Saving.IsOpen());
    EXPECT_EQ(Differ(g.Screen(), atSave), 0) << "Esc puts the page back";
    EXPECT_TRUE(g.H().messages.empty());
  }
  SavingGame g(kScript, places);
  ASSERT_EQ(g.F().State.Scene, scTitle);
  ASSERT_TRUE(g.H().ClickMenu(g.F().Load_Btn1));
  EXPECT_LE(ThumbError(g.Screen(), 0, atSave), 1) << "the slot as the next run reads it";
  g.H().Tap(Key::Enter);
  g.Settle();
  EXPECT_EQ(g.F().State.Scene, scStory);
  EXPECT_EQ(Differ(g.Screen(), atSave), 0) << "the page as saved, pixel for pixel";
  const std::vector<QImage> backAgain = LookBack(g);
  for (size_t i = 0; i < back.size(); ++i) EXPECT_EQ(Differ(backAgain[i], back[i]), 0) << "looking back " << i + 1;
  // The story goes on: the next page comes after a wipe.
  g.H().Click(560, 445);
  g.Settle();
  EXPECT_EQ(g.F().Reading.Pages().back().First, kPageFirst[kE]);
}

// Saving over a slot asks first: いいえ (Esc, or Enter on the answer chosen first) keeps
// the file; はい writes over it. A right click leaves the screen as Esc does.
TEST_F(SaveTest, SavingOverASlotAsksFirst) {
  SavingGame g(kScript, places);
  g.Begin();
  g.ReadTo(kB);
  g.H().ClickMenu(g.F().Save_Btn1);
  g.H().Tap(Key::Enter);
  const QByteArray first = FileBytes(SlotPath("slot-01.sav"));
  ASSERT_FALSE(first.isEmpty());
  g.H().Press(600, 300, plat::MouseButton::Right);
  g.H().Release(600, 300, plat::MouseButton::Right);
  EXPECT_FALSE(g.F().Saving.IsOpen());
  g.ReadTo(kD);
  const QImage atD = g.Screen();
  g.H().ClickMenu(g.F().Save_Btn1);
  for (Key answer : {Key::Escape, Key::Enter}) {
    g.H().Tap(Key::Enter);  // the used slot: asked
    g.H().Tap(answer);      // いいえ
    EXPECT_EQ(FileBytes(SlotPath("slot-01.sav")), first);
    EXPECT_TRUE(g.F().Saving.IsOpen());
  }
  g.H().Tap(Key::Enter);
  g.H().Tap(Key::Left);  // はい
  g.H().Tap(Key::Enter);
  EXPECT_NE(FileBytes(SlotPath("slot-01.sav")), first);
  EXPECT_LE(ThumbError(g.Screen(), 0, atD), 1);
}

// F5 keeps the page in the quick slot; F9 brings it back, from a later page and from the
// title.
TEST_F(SaveTest, F5SavesAndF9LoadsFromAPageAndFromTheTitle) {
  SavingGame g(kScript, places);
  const QImage atB = QuickSaveAtB(g);
  EXPECT_EQ(Differ(g.Screen(), atB), 0) << "the page stays as it is";
  g.ReadTo(kD);
  g.H().Tap(Key::F9);
  g.Settle();
  EXPECT_EQ(Differ(g.Screen(), atB), 0);
  g.H().ClickMenu(g.F().ReSet_Btn1);  // 戻る: the title
  g.Settle();
  ASSERT_EQ(g.F().State.Scene, scTitle);
  g.H().Tap(Key::F9);
  g.Settle();
  EXPECT_EQ(g.F().State.Scene, scStory);
  EXPECT_EQ(Differ(g.Screen(), atB), 0);
}

// A save made before the script changed: with a page added before it, the save finds its
// page by its text (the same screen) and looking back shows the chapter's pages before it
// in the new script; with the page's own text changed, the chapter starts again from its
// first page, and one line says so.
TEST_F(SaveTest, ASaveFromAnEarlierScriptLandsOnItsPageOrTheChaptersStart) {
  QImage atA, atD;
  std::vector<QImage> back;
  {
    SavingGame g(kScript, places);
    g.Begin();
    atA = g.Screen();
    g.ReadTo(kD);
    atD = g.Screen();
    back = LookBack(g);
    g.H().ClickMenu(g.F().Save_Btn1);
    g.H().Tap(Key::Enter);
    ASSERT_TRUE(QFile::exists(SlotPath("slot-01.sav")));
  }
  story_test::Lines inserted = kScript;
  inserted.insert(inserted.begin() + 3, "z1");  // a page of its own before page a
  inserted.insert(inserted.begin() + 4, "<CG2>");
  {
    SavingGame g(inserted, places);
    g.H().ClickMenu(g.F().Load_Btn1);
    g.H().Tap(Key::Enter);
    g.Settle();
    EXPECT_EQ(Differ(g.Screen(), atD), 0) << "page d, found two lines further on";
    EXPECT_EQ(g.F().State.ScriptCursor, kPageFirst[kD] + 2 + 1);
    EXPECT_EQ(g.F().Reading.Pages().size(), 5u) << "pages z, a, b, c before it";
    const std::vector<QImage> backAgain = LookBack(g);
    for (size_t i = 0; i < back.size(); ++i) EXPECT_EQ(Differ(backAgain[i], back[i]), 0) << "looking back " << i + 1;
  }
  story_test::Lines changed = kScript;
  changed[kPageFirst[kD]] = "d1, said otherwise";
  SavingGame g(changed, places);
  g.H().ClickMenu(g.F().Load_Btn1);
  testing::internal::CaptureStderr();
  g.H().Tap(Key::Enter);
  const std::string said = testing::internal::GetCapturedStderr();
  g.Settle();
  EXPECT_EQ(g.F().State.Scene, scStory);
  EXPECT_EQ(Differ(g.Screen(), atA), 0) << "the chapter's first page";
  EXPECT_NE(said.find("no longer in the story"), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

// Slots the game cannot load: a damaged file (set aside as .bad, no box) and one made by a
// newer version (left as it is). Choosing either loads nothing: a notice says why.
TEST_F(SaveTest, DamagedAndNewerSavesAreShownAndNeverLoaded) {
  QDir().mkpath(places.dataDir + "/saves");
  for (auto [name, bytes] : {std::pair{"slot-01.sav", QByteArray("towareze save 1\nroute=\xff\xfe\n")},
                             std::pair{"slot-02.sav", QByteArray("towareze save 7\nwhatever=1\nend\n")}}) {
    QFile f(SlotPath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  SavingGame g(kScript, places);
  const QImage title = g.Screen();
  testing::internal::CaptureStderr();
  g.H().ClickMenu(g.F().Load_Btn1);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(QFile::exists(SlotPath("slot-01.sav")));
  EXPECT_TRUE(QFile::exists(SlotPath("slot-01.sav.bad")));
  EXPECT_TRUE(QFile::exists(SlotPath("slot-02.sav"))) << "a newer version's save is left alone";
  EXPECT_NE(said.find("slot-01.sav"), std::string::npos) << said;
  const QImage listed = g.Screen();
  for (int slot = 1; slot <= 2; ++slot) {
    if (slot == 2) g.H().Tap(Key::Right);
    g.H().Tap(Key::Enter);
    EXPECT_GT(Differ(g.Screen(), listed), 1000) << "a notice shows";
    g.H().Tap(Key::Enter);  // OK
    EXPECT_TRUE(g.F().Saving.IsOpen());
    EXPECT_EQ(g.F().State.Scene, scTitle);
  }
  g.H().Tap(Key::Escape);
  EXPECT_EQ(Differ(g.Screen(), title), 0);
  EXPECT_TRUE(g.H().messages.empty()) << "never a box";
}

// Loading from a match asks first: いいえ goes back to the board as it was; はい gives the
// match up and loads.
TEST_F(SaveTest, LoadingDuringAMatchAsksFirst) {
  SavingGame g(kScript, places);
  const QImage atB = QuickSaveAtB(g);
  g.ReadTo(kE);
  g.H().Click(560, 445);  // "<GAME>"
  g.Settle();
  ASSERT_EQ(g.F().State.Scene, scMatchSetup);
  const QImage board = g.Screen();
  ASSERT_TRUE(g.F().Load_Btn1.IsEnabled());
  g.H().Tap(Key::F9);
  EXPECT_GT(Differ(g.Screen(), board), 1000) << "asked";
  g.H().Tap(Key::Escape);  // いいえ
  EXPECT_EQ(Differ(g.Screen(), board), 0);
  EXPECT_EQ(g.F().State.Scene, scMatchSetup);
  g.H().Tap(Key::F9);
  g.H().Tap(Key::Left);  // はい
  g.H().Tap(Key::Enter);
  g.Settle();
  EXPECT_EQ(g.F().State.Scene, scStory);
  EXPECT_EQ(Differ(g.Screen(), atB), 0);
}

// A lost match still sends the player to the title; 続きから then offers the last page
// shown, the one before the match, as it was.
TEST_F(SaveTest, AfterALostMatchContinueOffersThePageBeforeIt) {
  SavingGame g(kScript, places);
  g.Begin();
  g.ReadTo(kE);
  const QImage atE = g.Screen();
  g.H().Click(560, 445);  // "<GAME>"
  g.Settle();
  ASSERT_EQ(g.F().State.Scene, scMatchSetup);
  g.F().State.Scene = scMatch;  // the match under way, then lost (勝敗 → 負け)
  g.F().W_Btn1Click(g.F().L_Btn1);
  for (int i = 0; i < 100 && !(g.F().State.Scene == scTitle && !g.F().G_Timer.Enabled()); ++i) g.H().Advance(50);
  ASSERT_EQ(g.F().State.Scene, scTitle);
  ASSERT_TRUE(g.H().ClickMenu(g.F().ReStart_Btn1));
  g.Settle();
  EXPECT_EQ(g.F().State.Scene, scStory);
  EXPECT_EQ(Differ(g.Screen(), atE), 0);
}

// 続きから: after a quit, and after the game was killed mid-story (a few seconds after its
// last page), the next run's title offers the last page shown, and it comes back as it was.
TEST_F(SaveTest, ContinueResumesAtTheLastPageShownAfterAQuitOrAKill) {
  {
    SavingGame g(kScript, places);
    EXPECT_FALSE(g.F().ReStart_Btn1.IsEnabled()) << "nothing to resume in a first run";
    g.Begin();
    g.ReadTo(kB);
  }  // 終了
  QImage atB;
  {
    SavingGame g(kScript, places);
    ASSERT_TRUE(g.F().ReStart_Btn1.IsEnabled());
    ASSERT_TRUE(g.H().ClickMenu(g.F().ReStart_Btn1));
    g.Settle();
    EXPECT_EQ(g.F().State.Scene, scStory);
    EXPECT_EQ(g.F().Reading.Pages().back().First, kPageFirst[kB]);
    atB = g.Screen();
  }
  const QString shot = root.path() + "/killed.png";
  QProcess runner;
  runner.start(QStringLiteral(TOWAREZE_BUILD_DIR "/tests/towareze-story-runner"),
               {root.path(), QStringLiteral("d"), shot});
  ASSERT_TRUE(runner.waitForReadyRead(60000)) << runner.readAllStandardError().toStdString();
  ASSERT_EQ(runner.readAllStandardOutput(), QByteArray("ready\n"));
  // The last page is kept within a second of its turn; the wait leaves a loaded machine
  // time to spare. The kill gives the game no chance to save at quit.
  QThread::msleep(3000);
  runner.kill();
  runner.waitForFinished();
  const QImage atKill(shot);
  ASSERT_FALSE(atKill.isNull());
  SavingGame g(kScript, places);
  ASSERT_TRUE(g.H().ClickMenu(g.F().ReStart_Btn1));
  g.Settle();
  EXPECT_EQ(Differ(g.Screen(), atKill.convertToFormat(g.Screen().format())), 0) << "page d as the killed game showed it";
  EXPECT_GT(Differ(g.Screen(), atB), 1000);
}

}  // namespace
