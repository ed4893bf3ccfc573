// The story's place as one record: taken on a story page in the middle of a chapter (over
// a picture, with a chapter and an "end" page behind it) and put back into a freshly
// started game, the screen is the same pixel for pixel, looking back shows the same
// earlier pages, and the story goes on the same. A record that does not fit the script
// is refused and changes nothing.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

#include "app/form.h"
#include "app/progress.h"
#include "platform/sim_host.h"
#include "tests/story/story_fixture.h"

namespace {

using plat::Key;
using story_test::Lines;

// Chapter 0: a page, an "end" page, a wipe, a page, the match. Chapter 1: a page, the tall
// picture, a three-line page (the place taken), a page, a wipe, a page, the ending.
const Lines kScript = {"*rinoha_0", "<B>",  "0",  "a1", "a2", "a3", "b1",    "end", "<CG2>", "c1",
                       "<GAME>",    "*rinoha_1", "<B>", "0", "d1", "d2", "<CG>", "1",   "e1",    "e2",
                       "e3",        "f1",   "<CG2>", "g1", "<END>"};
constexpr uint16_t kPageE = 18;

QImage Screen(story_test::StoryGame& g) { return std::as_const(g.F().ImageBa).Image().copy(); }

// Reads chapter 0 and chapter 1 up to page "e1 e2 e3", over picture 1's final view.
void ReadToPageE(story_test::StoryGame& g) {
  g.F().State.OrderMode = 2;
  g.Begin();
  g.NextPage();
  g.NextPage();
  g.Settle();
  g.NextPage();  // "<GAME>"
  g.Settle();
  ASSERT_EQ(g.F().State.Scene, scMatchSetup);
  g.Begin(0, 1);  // as after a won match
  g.NextPage();   // "<CG>" "1": the tall picture scrolls
  g.Settle();
  ASSERT_EQ(g.F().State.Scene, scPicture);
  g.H().Click(320, 240);  // cut short: its final view
  g.Settle();
  ASSERT_EQ(g.F().State.Scene, scStory);
  ASSERT_EQ(g.F().State.ScriptCursor, kPageE + 3);
}

// The screens of looking back one, two, … pages, until the oldest.
std::vector<QImage> LookBackScreens(story_test::StoryGame& g) {
  std::vector<QImage> shots;
  for (int i = 0; i < 6; ++i) {
    g.H().Tap(Key::Up);
    shots.push_back(Screen(g));
  }
  g.H().Tap(Key::Escape);
  return shots;
}

int Differ(const QImage& a, const QImage& b) {
  int n = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) n += a.pixel(x, y) != b.pixel(x, y);
  return n;
}

TEST(Progress, APlaceTakenMidChapterComesBackWholeInAFreshGame) {
  story_test::StoryGame played(kScript);
  ReadToPageE(played);
  const QImage atCapture = Screen(played);
  const std::optional<Progress> place = Progress::Capture(played.F());
  ASSERT_TRUE(place.has_value());
  EXPECT_EQ(place->Chapter, 1);
  EXPECT_EQ(place->Pages.size(), 5u);
  EXPECT_TRUE(place->PictureSeen[0]);
  const std::vector<QImage> back = LookBackScreens(played);
  ASSERT_EQ(Differ(Screen(played), atCapture), 0);

  story_test::StoryGame fresh(kScript);  // on its title
  ASSERT_EQ(fresh.F().State.Scene, scTitle);
  ASSERT_TRUE(place->Restore(fresh.F()));
  fresh.Settle();
  EXPECT_EQ(fresh.F().State.Scene, scStory);
  EXPECT_EQ(Differ(Screen(fresh), atCapture), 0) << "the page over the picture's final view, pixel for pixel";
  const std::optional<Progress> again = Progress::Capture(fresh.F());
  ASSERT_TRUE(again.has_value());
  EXPECT_TRUE(*again == *place) << "the same place, taken again";
  EXPECT_EQ(fresh.F().State.OrderMode, 2);

  const std::vector<QImage> backAgain = LookBackScreens(fresh);
  ASSERT_EQ(backAgain.size(), back.size());
  for (size_t i = 0; i < back.size(); ++i) {
    SCOPED_TRACE("looking back " + std::to_string(i + 1));
    EXPECT_EQ(Differ(backAgain[i], back[i]), 0) << "the same earlier page";
  }
  EXPECT_GT(Differ(back[0], atCapture), 1000) << "looking back shows another page";
  EXPECT_EQ(Differ(Screen(fresh), atCapture), 0);

  // The story goes on the same: the next page, the wipe, the last page.
  for (int i = 0; i < 2; ++i) {
    played.NextPage();
    fresh.NextPage();
    played.Settle();
    fresh.Settle();
    EXPECT_EQ(Differ(Screen(fresh), Screen(played)), 0) << "turn " << i + 1;
    EXPECT_EQ(fresh.F().State.ScriptCursor, played.F().State.ScriptCursor);
  }
}

TEST(Progress, OnlyAStoryPageIsAPlace) {
  story_test::StoryGame g(kScript);
  EXPECT_FALSE(Progress::Capture(g.F()).has_value()) << "the title";
  g.Begin();
  EXPECT_TRUE(Progress::Capture(g.F()).has_value());
  g.NextPage();
  g.NextPage();  // "<CG2>": the wipe runs
  EXPECT_FALSE(Progress::Capture(g.F()).has_value()) << "a scene change";
}

TEST(Progress, ARecordThatDoesNotFitTheScriptIsRefusedAndChangesNothing) {
  story_test::StoryGame played(kScript);
  ReadToPageE(played);
  const Progress good = *Progress::Capture(played.F());
  struct Case {
    const char* name;
    std::function<void(Progress&)> spoil;
  };
  const Case cases[] = {
      {"no route", [](Progress& p) { p.Route = 0; }},
      {"a third heroine", [](Progress& p) { p.Heroine = 2; }},
      {"a chapter without a label", [](Progress& p) { p.Chapter = 7; }},
      {"the page in another chapter", [](Progress& p) { p.Chapter = 0; }},
      {"no page", [](Progress& p) { p.Pages.clear(); }},
      {"a page of four lines", [](Progress& p) { p.Pages.front().Lines = 4; }},
      {"a page past the script's end", [](Progress& p) { p.Pages.front().First = 60000; }},
      {"the cursor not past the page", [](Progress& p) { p.ScriptCursor = kPageE + 2; }},
      {"a page on a tag", [](Progress& p) { p.Pages.back() = {kPageE - 2, 1}, p.ScriptCursor = kPageE - 1; }},
      {"picture 3", [](Progress& p) { p.PictureNo = 3; }},
  };
  story_test::StoryGame fresh(kScript);
  const QImage title = Screen(fresh);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Progress bad = good;
    c.spoil(bad);
    EXPECT_THROW(bad.Restore(fresh.F()), std::runtime_error);
    fresh.H().Advance(2000);
    EXPECT_EQ(fresh.F().State.Scene, scTitle);
    EXPECT_EQ(Differ(Screen(fresh), title), 0);
  }
  // While a scene change runs nothing is put back; once it is over, the place is.
  fresh.F().SetScene(scTitle, rtNone);
  EXPECT_FALSE(good.Restore(fresh.F()));
  fresh.Settle();
  EXPECT_TRUE(good.Restore(fresh.F()));
  fresh.Settle();
  EXPECT_TRUE(*Progress::Capture(fresh.F()) == good);
}

}  // namespace
