// Whole stories with the game's own data: a scripted player starts the game, picks the
// turn order and a heroine, turns every page, sits through or cuts short the pictures,
// sets up each match and wins it through the hidden result command, and reads on to the
// ending and back to the title. Nothing may go wrong on the way: no message box, every
// chapter, both pictures, the ending.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/form.h"
#include "platform/sim_host.h"

namespace {

class PlayThrough : public ::testing::TestWithParam<int> {
 protected:
  PlayThrough() : host(TOWAREZE_BUILD_DIR), form(host) { form.Create(); }

  // Lets the game run until it takes the player's input again (a scrolling picture
  // takes a press).
  void Settle() {
    for (int i = 0; i < 2000; ++i) {
      if (!form.G_Timer.Enabled() && !form.Koma_Timer.Enabled() && !form.Play_Timer.Enabled()) return;
      host.Advance(50);
    }
    FAIL() << "the game never waited for the player (scene " << form.State.Scene << ")";
  }

  // Column or row centre of board cell n.
  static int Cell(int n, int origin) { return origin + 51 * (n - 1) + 25; }

  plat::SimHost host;
  TForm1 form;
};

TEST_P(PlayThrough, FromTheTitleToTheEndingAndBack) {
  const int heroine = GetParam();
  ASSERT_EQ(form.Tag, 0) << "the game's data is missing from the build folder";
  Settle();
  ASSERT_EQ(form.State.Scene, scTitle);
  host.Click(300, 237);  // start
  Settle();
  ASSERT_EQ(form.State.Scene, scOrderChoice);
  host.Click(heroine == 0 ? 395 : 244, 256);  // player first for the first heroine, random for the second
  Settle();
  ASSERT_EQ(form.State.Scene, scHeroineChoice);
  host.Move(heroine == 0 ? 215 : 425, 225);
  host.Click(heroine == 0 ? 215 : 425, 225);
  Settle();

  std::set<int> chapters, scenes;
  int pages = 0, matches = 0;
  bool ended = false;
  for (int step = 0; step < 3000 && !ended; ++step) {
    scenes.insert(form.State.Scene);
    switch (form.State.Scene) {
      case scStory:
        chapters.insert(form.State.Chapter);
        ++pages;
        host.Click(560, 445);  // the page button
        break;
      case scPicture:
        host.Advance(1000);    // watch a second of the scroll, then cut it short
        host.Click(320, 240);
        break;
      case scMatchSetup:
        if (form.PieceColour == 0) {
          host.Move(Cell(3 + heroine, 14), Cell(4, 36));
          host.Click(Cell(3 + heroine, 14), Cell(4, 36));  // a colour
        } else {
          host.Click(Cell(6, 14), Cell(6, 36));  // one of the two "!" cards
        }
        break;
      case scMatch:
        if (form.Rv.MatchPhase == mpPlayer || form.Rv.MatchPhase == mpPlayerMustPass) {
          ++matches;
          form.W_Btn1Click(form.W_Btn1);  // "勝ち"
        }
        break;
      case scEnding:
        ended = true;
        host.Click(10, 10);
        break;
      default:
        FAIL() << "stuck in scene " << form.State.Scene;
    }
    Settle();
    ASSERT_TRUE(host.messages.empty()) << host.messages.front().toStdString();
  }
  EXPECT_TRUE(ended);
  EXPECT_EQ(form.State.Scene, scTitle);
  EXPECT_EQ(chapters, (std::set<int>{0, 1, 2}));
  EXPECT_EQ(matches, 2);
  EXPECT_TRUE(scenes.count(scPicture));
  EXPECT_EQ(form.State.PictureSeen[1], 1);
  EXPECT_EQ(form.State.PictureSeen[2], 1);
  EXPECT_GT(pages, 40);
  EXPECT_TRUE(form.Start_Btn1.IsEnabled());
}

INSTANTIATE_TEST_SUITE_P(BothHeroines, PlayThrough, ::testing::Values(0, 1));

}  // namespace
