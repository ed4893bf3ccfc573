// Page keys, the wheel and skipping pages already read (Ctrl held), on the virtual clock:
// first on a small script of flat colours, then on the game's own story after a lost
// match.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/form.h"
#include "platform/sim_host.h"
#include "tests/story/story_fixture.h"
#include "tests/support/drive.h"

namespace {

using plat::Key;
using story_test::Colour;
using story_test::Dark;
using story_test::Lines;

// Three pages, a "<CG2>" wipe, a page, the tall picture, a page and the match.
const Lines kScript = {"*rinoha_0", "<B>", "0", "a1", "a2", "a3", "b1", "<CG2>", "c1", "<CG>", "1", "d1", "<GAME>"};
constexpr uint16_t kPage1 = 3, kPage2 = 6, kPage3 = 8, kPage4 = 11;

int Clicks(const plat::SimHost& host) {
  int n = 0;
  for (const auto& s : host.sounds) n += s.path.size() >= 8 && s.path.compare(s.path.size() - 8, 8, "re_1.wav") == 0;
  return n;
}

struct KeysTest : ::testing::Test {
  story_test::StoryGame g{kScript};
  TForm1& F() { return g.F(); }
  plat::SimHost& H() { return g.H(); }
  void Begin() { g.Begin(); }
  // Reads the whole chapter by clicks, cutting the picture short: every page is read.
  void ReadToTheMatch() {
    Begin();
    for (int i = 0; i < 20 && F().State.Scene != scMatchSetup; ++i) {
      if (F().State.Scene == scPicture)
        H().Click(320, 240);
      else
        g.NextPage();
      g.Settle();
    }
    ASSERT_EQ(F().State.Scene, scMatchSetup);
  }
  // Advances in small steps until `done` holds or `ms` pass; false when it never held.
  bool RunUntil(const std::function<bool()>& done, uint64_t ms) {
    for (uint64_t t = 0; t < ms; t += 5) {
      if (done()) return true;
      H().Advance(5);
    }
    return done();
  }
  // The tab on the message window's top-left corner says "SKIP": its "S" starts with
  // the dots .#### (two pixels a dot, from x 31 at y 364) in coral.
  bool MarkShown() { return F().ImageBa.Pixel(39, 364) == 0xF0866B && F().ImageBa.Pixel(31, 364) != 0xF0866B; }
};

TEST_F(KeysTest, PageKeysAndTheWheelAreAPressAndReleaseOnThePageButton) {
  struct Case {
    const char* name;
    std::function<void(plat::SimHost&)> input;
    bool turns;
  };
  const Case cases[] = {
      {"Enter", [](plat::SimHost& h) { h.Tap(Key::Enter); }, true},
      {"Space", [](plat::SimHost& h) { h.Tap(Key::Space); }, true},
      {"Right", [](plat::SimHost& h) { h.Tap(Key::Right); }, true},
      {"Down", [](plat::SimHost& h) { h.Tap(Key::Down); }, true},
      {"PageDown", [](plat::SimHost& h) { h.Tap(Key::PageDown); }, true},
      {"wheel down", [](plat::SimHost& h) { h.Wheel(1); }, true},
      {"wheel down far", [](plat::SimHost& h) { h.Wheel(3); }, true},  // still one page
      {"wheel up (nothing to look back at)", [](plat::SimHost& h) { h.Wheel(-1); }, false},
      {"Ctrl", [](plat::SimHost& h) { h.Tap(Key::Control); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Begin();
    H().sounds.clear();
    ASSERT_EQ(F().State.ScriptCursor, kPage2);
    c.input(H());
    EXPECT_EQ(F().State.ScriptCursor, c.turns ? kPage2 + 1 : kPage2);
    EXPECT_EQ(Clicks(H()), c.turns ? 1 : 0);
    EXPECT_EQ(F().State.HitCode, 0);
    if (c.turns) g.ExpectPage({QStringLiteral("b1")});
  }
}

TEST_F(KeysTest, KeysDoNothingWhileTheButtonIsBusyOrOnAnyOtherScreen) {
  Begin();
  g.NextPage();  // the second page, before "<CG2>"
  g.NextPage();  // the wipe of "<CG2>" starts
  ASSERT_TRUE(F().G_Timer.Enabled());
  const uint16_t cursor = F().State.ScriptCursor;
  H().sounds.clear();
  H().Tap(Key::Enter);
  H().Wheel(1);
  EXPECT_EQ(F().State.ScriptCursor, cursor);
  EXPECT_TRUE(H().sounds.empty());
  g.Settle();

  // A pointer press held on the button owns it: a key neither turns nor clears it.
  H().Press(560, 445);
  H().Tap(Key::Space);
  EXPECT_EQ(F().State.HitCode, hcNextPage);
  EXPECT_EQ(F().State.ScriptCursor, kPage3 + 1);
  H().Release(560, 445);
  EXPECT_EQ(F().State.Scene, scPicture);

  // The scrolling picture, the title, the turn-order choice and the match set-up: no page
  // key changes the screen, the scene or makes a sound. (On the choices Enter, Space and
  // the arrows move and press the focus: tests/app/focus_test.cpp.)
  auto unchanged = [&](const char* where) {
    SCOPED_TRACE(where);
    const QImage before = F().ImageBa.Image().copy();
    const int scene = F().State.Scene;
    H().sounds.clear();
    const std::vector<Key> keys = scene == scPicture ? std::vector<Key>{Key::Enter, Key::Space, Key::Right, Key::Control}
                                                     : std::vector<Key>{Key::PageDown, Key::Control};
    for (Key k : keys) H().Tap(k);
    H().Wheel(1);
    EXPECT_EQ(F().State.Scene, scene);
    EXPECT_TRUE(H().sounds.empty());
    if (scene != scPicture) {
      EXPECT_TRUE(F().ImageBa.Image() == before);
    }
  };
  g.Settle();
  H().Advance(200);
  ASSERT_TRUE(F().CG_Timer.Enabled());
  unchanged("picture");
  EXPECT_TRUE(F().CG_Timer.Enabled());  // the scroll goes on
  H().Click(320, 240);
  g.Settle();
  F().SetScene(scTitle, rtNone);
  g.Settle();
  unchanged("title");
  F().NewGame(1);
  g.Settle();
  unchanged("order choice");
  F().SetScene(scMatchSetup, rtHeroine);
  g.Settle();
  unchanged("match set-up");
}

TEST_F(KeysTest, NothingIsSkippedOnAFirstReading) {
  Begin();
  H().sounds.clear();
  const QImage page = F().ImageBa.Image().copy();
  H().KeyDown(Key::Control);
  H().Advance(2000);
  EXPECT_EQ(F().State.ScriptCursor, kPage2);
  EXPECT_TRUE(H().sounds.empty());
  EXPECT_FALSE(F().Reading.Skipping());
  EXPECT_TRUE(F().ImageBa.Image() == page) << "no mark, nothing drawn";
  // Turning on by hand with Ctrl still held reaches only unread pages: still no skip.
  g.NextPage();
  H().Advance(2000);
  EXPECT_EQ(F().State.ScriptCursor, kPage2 + 1);
}

TEST_F(KeysTest, ASecondReadingSkipsThroughWipesAndThePictureToTheMatch) {
  ReadToTheMatch();
  Begin();
  H().sounds.clear();
  g.ExpectPage({QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("a3")});
  H().KeyDown(Key::Control);
  // Ctrl held alone for a moment first: it might be part of a shortcut.
  H().Advance(Reader::kCtrlAloneMs - 1);
  EXPECT_FALSE(F().Reading.Skipping());
  EXPECT_FALSE(MarkShown());
  H().Advance(1);
  EXPECT_TRUE(F().Reading.Skipping());
  EXPECT_TRUE(MarkShown());
  // The page stays for 80 ms, then turns as the page button turns it.
  H().Advance(79);
  EXPECT_EQ(F().State.ScriptCursor, kPage2);
  H().Advance(1);
  EXPECT_EQ(F().State.ScriptCursor, kPage2 + 1);
  EXPECT_EQ(Clicks(H()), 1);
  EXPECT_TRUE(MarkShown());
  bool sawPicture = false;
  ASSERT_TRUE(RunUntil(
      [&] {
        sawPicture = sawPicture || F().State.Scene == scPicture;
        return F().State.Scene == scMatchSetup && !F().G_Timer.Enabled();
      },
      20000));
  EXPECT_TRUE(sawPicture);
  EXPECT_EQ(Clicks(H()), 4);  // four pages turned; the picture was cut short silently
  EXPECT_FALSE(F().Reading.Skipping());
  EXPECT_FALSE(F().Reading.SkipTimer().Enabled());
  EXPECT_TRUE(H().messages.empty());
}

TEST_F(KeysTest, AnUnreadPageStopsTheSkipAndTakesTheMarkAway) {
  Begin();
  g.NextPage();  // pages 1 and 2 are read; page 3 is not
  Begin();
  H().KeyDown(Key::Control);
  H().Advance(Reader::kCtrlAloneMs);
  ASSERT_TRUE(RunUntil([&] { return !F().Reading.Skipping(); }, 10000));
  EXPECT_EQ(F().State.Scene, scStory);
  EXPECT_EQ(F().State.ScriptCursor, kPage3 + 1);
  g.ExpectPage({QStringLiteral("c1")});  // the whole window as a first reading draws it
  H().Advance(2000);
  EXPECT_EQ(F().State.ScriptCursor, kPage3 + 1);
  // A fresh hold does not skip an unread page either.
  H().KeyUp(Key::Control);
  H().KeyDown(Key::Control);
  H().Advance(Reader::kCtrlAloneMs + 500);
  EXPECT_EQ(F().State.ScriptCursor, kPage3 + 1);
}

TEST_F(KeysTest, LettingGoStopsOnTheNextPage) {
  ReadToTheMatch();
  Begin();
  H().KeyDown(Key::Control);
  H().Advance(Reader::kCtrlAloneMs + 80);
  ASSERT_EQ(F().State.ScriptCursor, kPage2 + 1);
  H().KeyUp(Key::Control);
  EXPECT_FALSE(F().Reading.Skipping());
  g.ExpectPage({QStringLiteral("b1")});  // the mark is gone, the page as it was drawn
  H().Advance(2000);
  EXPECT_EQ(F().State.ScriptCursor, kPage2 + 1);
}

// Ctrl pressed for a shortcut (Ctrl+- and Ctrl+= change the window's size; the host
// reports their second key as Key::Other) on a second reading, where every page could be
// skipped: no page turns but the one a page key turns itself.
TEST_F(KeysTest, ACtrlThatIsPartOfAShortcutNeverTurnsAPage) {
  ReadToTheMatch();
  struct Case {
    const char* name;
    std::function<void(plat::SimHost&)> hold;
    uint16_t cursor;  // where the story stands after it
  };
  const Case cases[] = {
      {"Ctrl held 0.4 s, then - (a smaller window)",
       [](plat::SimHost& h) { h.KeyDown(Key::Control), h.Advance(400), h.Tap(Key::Other), h.Advance(3000); }, kPage2},
      {"Ctrl and - at once", [](plat::SimHost& h) { h.KeyDown(Key::Control), h.Tap(Key::Other), h.Advance(3000); },
       kPage2},
      {"Ctrl let go just before it would skip",
       [](plat::SimHost& h) { h.KeyDown(Key::Control), h.Advance(Reader::kCtrlAloneMs - 1), h.KeyUp(Key::Control); },
       kPage2},
      {"Ctrl+Enter: the page key turns its one page",
       [](plat::SimHost& h) { h.KeyDown(Key::Control), h.Advance(100), h.Tap(Key::Enter), h.Advance(3000); },
       kPage2 + 1},
      {"held alone, the skip turns a page; then - ends the skip there",
       [](plat::SimHost& h) {
         h.KeyDown(Key::Control), h.Advance(Reader::kCtrlAloneMs + 80), h.Tap(Key::Other), h.Advance(3000);
       },
       kPage2 + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Begin();
    ASSERT_EQ(F().State.ScriptCursor, kPage2);
    H().sounds.clear();
    c.hold(H());
    EXPECT_EQ(F().State.ScriptCursor, c.cursor);
    EXPECT_EQ(Clicks(H()), c.cursor - kPage2) << "pages turned";
    EXPECT_FALSE(MarkShown()) << "no SKIP tab";
    H().KeyUp(Key::Control);
    // A fresh hold of Ctrl alone skips as ever.
    H().KeyDown(Key::Control);
    ASSERT_TRUE(RunUntil([&] { return F().State.Scene == scMatchSetup && !F().G_Timer.Enabled(); }, 20000));
    H().KeyUp(Key::Control);
  }
}

TEST_F(KeysTest, ReadingTheScriptAnewForgetsWhatWasRead) {
  ReadToTheMatch();
  F().TEXT1Click();
  Begin();
  H().KeyDown(Key::Control);
  H().Advance(Reader::kCtrlAloneMs + 500);
  EXPECT_EQ(F().State.ScriptCursor, kPage2);
  EXPECT_FALSE(F().Reading.Skipping());
}

// A page turn that fails (here "<CG>" with "abc" for its picture number) shows its box and
// leaves the page button and the keys as a turn that works: the button in its normal
// look, and Enter, Space, the Right arrow and the wheel turning the next page at once.
// A skip that runs into the failure stops there, its mark gone, and leaves the same.
struct FailedTurn {
  // The page button painted so that its looks can be told apart on the screen: the
  // normal look in one colour, the pressed look in another, each cell keyed on its
  // top-left pixel.
  static constexpr uint32_t kNormal = 0x20C040, kPressed = 0xC02080, kKey = 0x000001;
  static fixture::PackRecipe Recipe() {
    Lines script = {"*rinoha_0", "<B>", "0"};
    for (int i = 1; i <= 12; ++i) script.push_back("line " + std::to_string(i));
    script.insert(script.end(), {"<CG>", "abc", "after", "<GAME>"});
    fixture::PackRecipe r = story_test::Recipe(script);
    const auto base = r.paint;
    r.paint = [base](int index, QImage& img) {
      base(index, img);
      if (index != fixture::ItemIndex(ofsPageButton)) return;
      for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 70; ++x) img.setPixel(x, y, (y < 20 ? kNormal : kPressed) | 0xFF000000u);
      img.setPixel(0, 0, kKey | 0xFF000000u);
      img.setPixel(0, 20, kKey | 0xFF000000u);
    };
    return r;
  }
  static constexpr uint16_t kTag = 15, kAbc = 16;
};

TEST(PageKeysAfterAFailedTurn, TheButtonIsNormalAndEveryPageInputTurnsTheNextPage) {
  struct Case {
    const char* name;
    std::function<void(plat::SimHost&)> input;
  };
  const Case cases[] = {
      {"Enter", [](plat::SimHost& h) { h.Tap(Key::Enter); }},
      {"Space", [](plat::SimHost& h) { h.Tap(Key::Space); }},
      {"Right", [](plat::SimHost& h) { h.Tap(Key::Right); }},
      {"wheel down", [](plat::SimHost& h) { h.Wheel(1); }},
      {"page button", [](plat::SimHost& h) { h.Click(560, 445); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    story_test::StoryGame g(FailedTurn::Recipe());
    g.Begin();
    for (int i = 0; i < 10 && g.H().messages.empty(); ++i) g.H().Tap(Key::Enter);
    ASSERT_EQ(g.H().messages.size(), 1u);
    EXPECT_TRUE(g.H().messages[0].contains("'abc' is not a valid integer value"));
    ASSERT_EQ(g.F().State.ScriptCursor, FailedTurn::kAbc);
    EXPECT_EQ(g.Screen(570, 445), FailedTurn::kNormal) << "the page button in its normal look";
    c.input(g.H());
    EXPECT_EQ(g.F().State.ScriptCursor, FailedTurn::kAbc + 2) << "the next page: \"abc\" and \"after\"";
    EXPECT_EQ(g.Screen(570, 445), FailedTurn::kNormal);
    EXPECT_EQ(g.H().messages.size(), 1u);
  }
}

TEST(PageKeysAfterAFailedTurn, ASkipStopsAtTheFailureAndTheKeysStillTurn) {
  story_test::StoryGame g(FailedTurn::Recipe());
  // A first reading by Enter: every page is read, the failure included.
  g.Begin();
  for (int i = 0; i < 10 && g.F().State.Scene == scStory; ++i) {
    g.H().Tap(Key::Enter);
    g.Settle();
  }
  ASSERT_EQ(g.F().State.Scene, scMatchSetup);
  ASSERT_EQ(g.H().messages.size(), 1u);
  // The second reading with Ctrl held: the read pages turn by themselves up to the tag.
  g.Begin();
  g.H().KeyDown(Key::Control);
  for (int i = 0; i < 2000 && g.H().messages.size() < 2; ++i) g.H().Advance(5);
  ASSERT_EQ(g.H().messages.size(), 2u);
  ASSERT_EQ(g.F().State.ScriptCursor, FailedTurn::kAbc);
  g.H().Advance(1000);
  EXPECT_EQ(g.H().messages.size(), 2u) << "the skip does not try again";
  EXPECT_FALSE(g.F().Reading.Skipping());
  EXPECT_NE(g.Screen(31, 389), 0xF0866Bu) << "the skip mark is gone";
  EXPECT_EQ(g.Screen(570, 445), FailedTurn::kNormal) << "the page button in its normal look";
  g.H().Tap(Key::Space);
  EXPECT_EQ(g.F().State.ScriptCursor, FailedTurn::kAbc + 2);
  EXPECT_EQ(g.H().messages.size(), 2u);
  // Ctrl pressed anew skips again: the page just shown was read, so the tag follows.
  g.H().KeyUp(Key::Control);
  g.H().KeyDown(Key::Control);
  for (int i = 0; i < 400 && g.F().State.Scene == scStory; ++i) g.H().Advance(5);
  EXPECT_EQ(g.F().State.Scene, scMatchSetup);
}

// The game's own story: lose the first match, then hold Ctrl from the first page of the
// second reading and touch nothing else.
class SkipAfterALoss : public ::testing::TestWithParam<int> {
 protected:
  SkipAfterALoss() : host(TOWAREZE_BUILD_DIR), form(host) { form.Create(); }

  void Settle() {
    for (int i = 0; i < 2000; ++i) {
      if (!form.G_Timer.Enabled() && !form.Koma_Timer.Enabled() && !form.Play_Timer.Enabled()) return;
      host.Advance(50);
    }
    FAIL() << "the game never waited for the player (scene " << form.State.Scene << ")";
  }
  // From the title to the heroine's first page.
  void StartStory(int heroine) {
    ASSERT_EQ(form.State.Scene, scTitle);
    drive::Driver walk(host, form);
    walk.choices.orderMode = 2;  // the player moves first
    walk.choices.heroine = heroine;
    ASSERT_TRUE(walk.WalkTo(drive::Scene::Story));
  }
  // Every page by a click on the page button, every picture cut short, up to the match.
  void ReadByClicks() {
    drive::Driver walk(host, form);
    ASSERT_TRUE(walk.WalkTo(drive::Scene::MatchSetup, 500));
  }
  // A colour, then the hidden result command ("勝ち" or "負け"), then what follows it.
  void PlayMatch(plat::MenuItem& result) {
    ASSERT_EQ(form.State.Scene, scMatchSetup);
    drive::Driver(host, form).Click(seen::CellCentre(3, 4));  // the first colour; the player moves first
    Settle();
    ASSERT_EQ(form.State.Scene, scMatch);
    form.W_Btn1Click(result);
    for (int i = 0; i < 400 && (form.State.Scene == scMatch || form.State.Scene == scMatchLost); ++i)
      host.Advance(50);
    Settle();
  }
  // Holds Ctrl on a story page and touches nothing else until the match set-up is ready.
  void SkipToTheMatch() {
    ASSERT_EQ(form.State.Scene, scStory);
    host.KeyDown(Key::Control);
    for (int i = 0; i < 60000 && !(form.State.Scene == scMatchSetup && !form.G_Timer.Enabled()); ++i)
      host.Advance(10);
    EXPECT_EQ(form.State.Scene, scMatchSetup);
    EXPECT_FALSE(form.Reading.Skipping());
    EXPECT_TRUE(host.messages.empty());
    host.KeyUp(Key::Control);
  }

  plat::SimHost host;
  TForm1 form;
};

TEST_P(SkipAfterALoss, HoldingCtrlReachesTheMatchAgain) {
  const int heroine = GetParam();
  ASSERT_EQ(form.Tag, 0) << "the game's data is missing from the build folder";
  Settle();
  StartStory(heroine);
  // First reading: Ctrl held does nothing.
  const uint16_t first = form.State.ScriptCursor;
  host.KeyDown(Key::Control);
  host.Advance(1000);
  EXPECT_EQ(form.State.ScriptCursor, first);
  host.KeyUp(Key::Control);
  ReadByClicks();
  PlayMatch(form.L_Btn1);
  ASSERT_EQ(form.State.Scene, scTitle);

  // Second reading: Ctrl from the first page, nothing else, up to the ready match set-up.
  StartStory(heroine);
  const uint64_t start = host.NowMs();
  SkipToTheMatch();
  RecordProperty("skip_ms", std::to_string(host.NowMs() - start));

  // The next chapter, read once and lost: after its first match is won again, a fresh
  // hold of Ctrl skips it too, through its wipes and pictures.
  PlayMatch(form.W_Btn1);
  ASSERT_EQ(form.State.Scene, scStory);
  ReadByClicks();
  PlayMatch(form.L_Btn1);
  StartStory(heroine);
  SkipToTheMatch();
  PlayMatch(form.W_Btn1);
  ASSERT_EQ(form.State.Scene, scStory);
  ASSERT_EQ(form.State.Chapter, 1);
  SkipToTheMatch();
  EXPECT_EQ(form.State.Chapter, 2);
}

INSTANTIATE_TEST_SUITE_P(BothHeroines, SkipAfterALoss, ::testing::Values(0, 1));

}  // namespace
