// Looking back at earlier pages, auto mode and the hidden message window, on the virtual
// clock with a small script of flat colours. Each page's screen is captured as the game
// first draws it; looking back must show that same screen again (but for the tab that
// says so), and coming back must give the live page pixel for pixel.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/form.h"
#include "platform/sim_host.h"
#include "tests/story/story_fixture.h"

namespace {

using plat::Key;
using plat::MouseButton;
using story_test::Dark;
using story_test::Lines;

// Chapter 0: a page, an "end" page, a "<CG2>" wipe, a page, the match. Chapter 1: a page,
// a "<CG2>" wipe, a page, the tall picture, a page, the ending.
const Lines kScript = {"*rinoha_0", "<B>", "0",    "a1",  "a2", "a3",  "b1",        "end",
                       "<CG2>",     "c1",  "<GAME>", "*rinoha_1", "<B>", "0", "d1", "d2",
                       "<CG2>",     "e1",  "<CG>", "1",   "f1", "<END>"};

// The tab on the message window's top-left corner; it is never wider than this.
const QRect kTab(25, 362, 115, 18);
constexpr uint32_t kCoral = 0xF0866B, kPeach = 0xFFE6D8;

int Clicks(const plat::SimHost& host) {
  int n = 0;
  for (const auto& s : host.sounds) n += s.path.size() >= 8 && s.path.compare(s.path.size() - 8, 8, "re_1.wav") == 0;
  return n;
}

struct ReaderTest : ::testing::Test {
  story_test::StoryGame g{kScript};
  TForm1& F() { return g.F(); }
  plat::SimHost& H() { return g.H(); }
  QImage Screen() { return std::as_const(F().ImageBa).Image().copy(); }
  // Pixels that differ from `expected`, outside the tab when `skipTab`.
  int Differ(const QImage& expected, bool skipTab = false) {
    const QImage now = Screen();
    int n = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x)
        if (!(skipTab && kTab.contains(x, y))) n += now.pixel(x, y) != expected.pixel(x, y);
    return n;
  }
  // The tab: the scene under it darkened like the message window, lettered in `colour`.
  // Its letters are capitals of 5×7 dots, two pixels a dot, from (31, 364): the first
  // letter's top row tells "S" (.####) from "A" (.###.) and "B" (####.).
  int TabLetters(uint32_t colour) {
    int letters = 0, other = 0;
    for (int y = kTab.top(); y <= kTab.bottom(); ++y)
      for (int x = kTab.left(); x <= kTab.right(); ++x) {
        const uint32_t p = F().ImageBa.Pixel(x, y), under = F().BackBuffer->Pixel(x, y);
        if (p == colour)
          ++letters;
        else if (p != Dark(under) && p != under)
          ++other;
      }
    EXPECT_EQ(other, 0) << "the tab holds only the darkened scene and its letters";
    return letters;
  }
  std::string TabSays() {
    auto dot = [&](int col, int row) { return F().ImageBa.Pixel(31 + 2 * col, 364 + 2 * row) != F().BackBuffer->Pixel(31 + 2 * col, 364 + 2 * row) &&
                                              F().ImageBa.Pixel(31 + 2 * col, 364 + 2 * row) != Dark(F().BackBuffer->Pixel(31 + 2 * col, 364 + 2 * row)); };
    std::string top;
    for (int c = 0; c < 5; ++c) top += dot(c, 0) ? '#' : '.';
    if (top == ".####") return "SKIP";
    if (top == ".###.") return "AUTO";
    if (top == "####.") return "BACK";
    if (top == ".....") return "";
    return "?" + top;
  }
  bool TabGone() {
    for (int y = kTab.top(); y <= kTab.bottom(); ++y)
      for (int x = kTab.left(); x <= kTab.right(); ++x)
        if (F().ImageBa.Pixel(x, y) != F().BackBuffer->Pixel(x, y)) return false;
    return true;
  }
  // From chapter 0's first page to chapter 1's first page, capturing each page's screen
  // as it is first drawn.
  std::vector<QImage> ReadIntoChapter1() {
    std::vector<QImage> shots;
    g.Begin();
    shots.push_back(Screen());  // a1 a2 a3
    g.NextPage();
    shots.push_back(Screen());  // b1 / end
    g.NextPage();
    g.Settle();
    shots.push_back(Screen());  // c1
    g.NextPage();
    g.Settle();
    EXPECT_EQ(F().State.Scene, scMatchSetup);
    g.Begin(0, 1);  // the story goes on as after a won match
    shots.push_back(Screen());  // d1 d2
    return shots;
  }
  bool RunUntil(const std::function<bool()>& done, uint64_t ms) {
    for (uint64_t t = 0; t < ms; t += 5) {
      if (done()) return true;
      H().Advance(5);
    }
    return done();
  }
};

TEST_F(ReaderTest, LookingBackOverAChapterAndAnEndPageThenForwardToTheLivePage) {
  const std::vector<QImage> shots = ReadIntoChapter1();
  ASSERT_EQ(shots.size(), 4u);
  const uint16_t cursor = F().State.ScriptCursor;
  H().sounds.clear();
  // Back: each way of looking back, each page as it was first drawn, over chapter 0.
  struct Step {
    const char* name;
    std::function<void()> input;
    int page;  // the page expected on the screen, 3 the live one
  };
  const Step steps[] = {
      {"wheel away", [&] { H().Wheel(-1); }, 2},
      {"PageUp", [&] { H().Tap(Key::PageUp); }, 1},
      {"Up", [&] { H().Tap(Key::Up); }, 0},
      {"Left at the oldest page", [&] { H().Tap(Key::Left); }, 0},
      {"Down", [&] { H().Tap(Key::Down); }, 1},
      {"PageDown", [&] { H().Tap(Key::PageDown); }, 2},
      {"Right, past the newest", [&] { H().Tap(Key::Right); }, 3},
      {"Left", [&] { H().Tap(Key::Left); }, 2},
      {"Up", [&] { H().Tap(Key::Up); }, 1},
      {"Enter", [&] { H().Tap(Key::Enter); }, 2},
      {"Space", [&] { H().Tap(Key::Space); }, 3},
      {"wheel away", [&] { H().Wheel(-2); }, 2},
      {"wheel towards", [&] { H().Wheel(3); }, 3},
      {"wheel away twice", [&] { H().Wheel(-1), H().Wheel(-1); }, 1},
      {"a click on the page button", [&] { g.NextPage(); }, 2},
      {"a right click", [&] { H().Press(1, 1, MouseButton::Right), H().Release(1, 1, MouseButton::Right); }, 3},
      {"Up", [&] { H().Tap(Key::Up); }, 2},
      {"a click anywhere", [&] { H().Click(100, 100); }, 3},
      {"PageUp", [&] { H().Tap(Key::PageUp); }, 2},
      {"H, A and Ctrl do nothing", [&] { H().Tap(Key::H), H().Tap(Key::A), H().Tap(Key::Control); }, 2},
      {"Escape", [&] { H().Tap(Key::Escape); }, 3},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.input();
    H().Advance(3000);  // nothing turns by itself meanwhile
    EXPECT_EQ(F().State.ScriptCursor, cursor);
    EXPECT_EQ(F().State.Scene, scStory);
    if (s.page == 3) {
      EXPECT_EQ(Differ(shots[3]), 0) << "the live page, pixel for pixel";
    } else {
      EXPECT_EQ(Differ(shots[s.page], true), 0) << "page " << s.page << " as it was first drawn";
      EXPECT_EQ(TabSays(), "BACK");
      EXPECT_GT(TabLetters(kPeach), 100);
    }
  }
  EXPECT_TRUE(H().sounds.empty()) << "looking back turns nothing and clicks nothing";
  EXPECT_FALSE(F().Reading.AutoMode());
  // Back on the live page, the page keys turn pages again.
  H().Tap(Key::Down);
  EXPECT_EQ(F().State.ScriptCursor, cursor + 1);
  EXPECT_EQ(Clicks(H()), 1);
}

TEST_F(ReaderTest, ANewStoryForgetsThePages) {
  ReadIntoChapter1();
  F().NewGame(3);
  g.Settle();
  g.Begin();
  const QImage live = Screen();
  H().Tap(Key::Up);
  EXPECT_EQ(Differ(live), 0) << "the first page of a new story has nothing before it";
  EXPECT_EQ(F().Reading.LookBack(), 0);
}

// A long chapter of three-line pages: the last kPageLogSize pages can be looked back at,
// the oldest of them exactly as it was drawn, and no page before it.
TEST(ReaderLog, TheLastThousandPagesAreKept) {
  const int pages = int(Reader::kPageLogSize) + 10;
  Lines script = {"*rinoha_0", "<B>", "0"};
  for (int p = 0; p < pages; ++p)
    for (int l = 1; l <= 3; ++l) script.push_back(std::to_string(p) + "-" + std::to_string(l));
  script.push_back("<GAME>");
  story_test::StoryGame g(script);
  g.Begin();
  for (int p = 1; p < pages; ++p) g.NextPage();
  g.ExpectPage({QString::number(pages - 1) + "-1", QString::number(pages - 1) + "-2", QString::number(pages - 1) + "-3"});
  for (size_t i = 0; i < Reader::kPageLogSize + 5; ++i) g.H().Tap(Key::PageUp);
  EXPECT_EQ(size_t(g.F().Reading.LookBack()), Reader::kPageLogSize - 1);
  const int oldest = pages - int(Reader::kPageLogSize);
  g.ExpectPage({QString::number(oldest) + "-1", QString::number(oldest) + "-2", QString::number(oldest) + "-3"});
  g.H().Tap(Key::Escape);
  g.ExpectPage({QString::number(pages - 1) + "-1", QString::number(pages - 1) + "-2", QString::number(pages - 1) + "-3"});
}

TEST_F(ReaderTest, AutoTurnsEachPageAfterAPauseByItsLengthAndStopsAtTheMatch) {
  g.Begin();
  const QImage first = Screen();
  // The 設定 item sits right after the effects and their volume, and is checked by the
  // key too.
  const auto& items = F().N1.Children();
  ASSERT_GE(items.size(), 3u);
  EXPECT_EQ(items[0], &F().BGM_Btn1);
  EXPECT_EQ(items[1], &F().Vol_Btn1);
  EXPECT_EQ(items[2], &F().Auto_Btn1);
  EXPECT_EQ(F().Auto_Btn1.Caption(), QStringLiteral("オート"));
  EXPECT_FALSE(F().Auto_Btn1.Checked());
  H().sounds.clear();
  H().Tap(Key::A);
  EXPECT_TRUE(F().Auto_Btn1.Checked());
  EXPECT_EQ(TabSays(), "AUTO");
  EXPECT_GT(TabLetters(kCoral), 100);
  EXPECT_EQ(Differ(first, true), 0) << "only the tab is added";
  // "a1" "a2" "a3": six characters, 1.5 s + 6 × 60 ms.
  H().Advance(1859);
  EXPECT_EQ(F().State.ScriptCursor, 6);
  H().Advance(1);
  EXPECT_EQ(F().State.ScriptCursor, 8);
  EXPECT_EQ(Clicks(H()), 1) << "turned by the page button, with its sound";
  EXPECT_EQ(TabSays(), "AUTO");
  // "b1" "end": five characters; a click before the pause ends turns at once.
  H().Advance(1000);
  g.NextPage();
  EXPECT_EQ(F().State.ScriptCursor, 9);  // "<CG2>" carried out: the wipe
  EXPECT_TRUE(F().G_Timer.Enabled());
  g.Settle();
  EXPECT_EQ(TabSays(), "AUTO");
  // "c1": 1.62 s after the page is ready, then "<GAME>": auto mode ends at the match.
  H().Advance(1619);
  EXPECT_EQ(F().State.ScriptCursor, 10);
  H().Advance(1);
  g.Settle();
  EXPECT_EQ(F().State.Scene, scMatchSetup);
  EXPECT_FALSE(F().Reading.AutoMode());
  EXPECT_FALSE(F().Auto_Btn1.Checked());
  EXPECT_FALSE(F().Reading.AutoTimer().Enabled());

  // Chapter 1 by the menu item: through a wipe and the whole picture to the ending.
  EXPECT_TRUE(H().ClickMenu(F().Auto_Btn1));
  EXPECT_TRUE(F().Reading.AutoMode());
  g.Begin(0, 1);
  bool sawPicture = false;
  ASSERT_TRUE(RunUntil(
      [&] {
        sawPicture = sawPicture || F().CG_Timer.Enabled();
        return F().State.Scene == scEnding && !F().G_Timer.Enabled();
      },
      30000));
  EXPECT_TRUE(sawPicture);
  EXPECT_FALSE(F().Reading.AutoMode()) << "auto mode ends at the ending";
  EXPECT_FALSE(F().Auto_Btn1.Checked());
  H().Advance(20000);
  EXPECT_EQ(F().State.Scene, scEnding) << "the ending waits for the player";
  EXPECT_TRUE(H().messages.empty());
}

TEST_F(ReaderTest, LookingBackStopsAutoAndTheLivePageComesBackWithoutItsTab) {
  g.Begin();
  const QImage first = Screen();
  g.NextPage();
  const QImage second = Screen();
  H().Tap(Key::A);
  H().Advance(500);
  H().Wheel(-1);
  EXPECT_FALSE(F().Reading.AutoMode());
  EXPECT_FALSE(F().Auto_Btn1.Checked());
  EXPECT_EQ(Differ(first, true), 0);
  H().Advance(10000);
  EXPECT_EQ(F().State.ScriptCursor, 8) << "nothing turns while looking back";
  H().Wheel(1);
  EXPECT_EQ(Differ(second), 0) << "the live page as first drawn: auto is off, so no tab";
  H().Advance(10000);
  EXPECT_EQ(F().State.ScriptCursor, 8);
  // A checks it again on the live page; the pause starts anew.
  H().Tap(Key::A);
  H().Advance(1799);  // "b1" "end": 1.5 s + 5 × 60 ms
  EXPECT_EQ(F().State.ScriptCursor, 8);
  H().Advance(1);
  EXPECT_EQ(F().State.ScriptCursor, 9);
}

TEST_F(ReaderTest, HidingShowsTheSceneAndAnyInputBringsThePageBackExactly) {
  g.Begin();
  g.NextPage();  // the "end" page: text beyond the message window's place, on boxes
  const QImage page = Screen();
  // The scene behind the page: the fixture's backdrop, one flat colour.
  QImage scene(640, 480, page.format());
  scene.fill(QColor::fromRgb(story_test::Colour(ofsBackdrop)));
  struct Gesture {
    const char* name;
    std::function<void()> input;
  };
  const Gesture hide[] = {
      {"H", [&] { H().Tap(Key::H); }},
      {"middle click on the page button",
       [&] { H().Press(560, 445, MouseButton::Middle), H().Release(560, 445, MouseButton::Middle); }},
      {"right click", [&] { H().Press(300, 200, MouseButton::Right), H().Release(300, 200, MouseButton::Right); }},
  };
  const Gesture back[] = {
      {"H", [&] { H().Tap(Key::H); }},
      {"Enter", [&] { H().Tap(Key::Enter); }},
      {"Ctrl", [&] { H().Tap(Key::Control); }},
      {"wheel towards", [&] { H().Wheel(1); }},
      {"wheel away", [&] { H().Wheel(-1); }},
      {"a click on the page button", [&] { g.NextPage(); }},
      {"a right click", [&] { H().Press(9, 9, MouseButton::Right), H().Release(9, 9, MouseButton::Right); }},
  };
  H().sounds.clear();
  for (const Gesture& how : hide) {
    for (const Gesture& b : back) {
      SCOPED_TRACE(std::string(how.name) + ", then " + b.name);
      how.input();
      EXPECT_TRUE(Screen() == scene) << "the scene alone, without window, text or button";
      b.input();
      H().Advance(2000);
      EXPECT_EQ(Differ(page), 0) << "the page back, pixel for pixel";
      EXPECT_EQ(F().State.ScriptCursor, 8) << "and not turned";
    }
  }
  EXPECT_TRUE(H().sounds.empty());

  // With auto mode on: the page waits while hidden, comes back with its tab, and gets
  // its whole pause again ("b1" "end": 1.5 s + 5 × 60 ms).
  H().Tap(Key::A);
  const QImage withTab = Screen();
  H().Advance(1000);
  H().Tap(Key::H);
  H().Advance(10000);
  EXPECT_EQ(F().State.ScriptCursor, 8);
  H().Wheel(1);
  EXPECT_EQ(Differ(withTab), 0) << "the page and its AUTO tab, pixel for pixel";
  H().Advance(1799);
  EXPECT_EQ(F().State.ScriptCursor, 8);
  H().Advance(1);
  EXPECT_EQ(F().State.ScriptCursor, 9) << "auto turns it after the whole pause";
}

TEST_F(ReaderTest, TheRightButtonHidesAndNeverSkips) {
  g.Begin();
  g.NextPage();
  g.NextPage();
  g.Settle();
  g.Begin();  // a second reading: pages 1 and 2 have been read
  const QImage page = Screen();
  H().sounds.clear();
  H().Press(300, 200, MouseButton::Right);  // held
  H().Advance(2000);
  EXPECT_EQ(F().State.ScriptCursor, 6) << "a read page, the right button held: nothing turns";
  EXPECT_FALSE(F().Reading.Skipping());
  EXPECT_TRUE(F().Reading.WindowHidden());
  H().Release(300, 200, MouseButton::Right);
  EXPECT_TRUE(F().Reading.WindowHidden()) << "the let-go is part of the same gesture";
  H().Tap(Key::Space);
  EXPECT_EQ(Differ(page), 0);
  EXPECT_TRUE(H().sounds.empty());
  // Ctrl still skips, and the tab says so.
  H().KeyDown(Key::Control);
  H().Advance(Reader::kCtrlAloneMs);
  EXPECT_EQ(TabSays(), "SKIP");
  EXPECT_GT(TabLetters(kCoral), 100);
  H().Advance(80);
  EXPECT_EQ(F().State.ScriptCursor, 8);
  H().KeyUp(Key::Control);
  EXPECT_TRUE(TabGone());
  // Skip and auto together: the tab says which turns the page now, then gives way.
  H().Tap(Key::A);
  EXPECT_EQ(TabSays(), "AUTO");
}

TEST_F(ReaderTest, TheReadersKeysDoNothingDuringAWipeAPictureOrAMatch) {
  auto input = [&] {
    for (Key k : {Key::Up, Key::Down, Key::Left, Key::PageUp, Key::PageDown, Key::H, Key::A, Key::Escape}) H().Tap(k);
    H().Wheel(-1);
    H().Press(300, 200, MouseButton::Middle);
    H().Release(300, 200, MouseButton::Middle);
    H().Press(300, 200, MouseButton::Right);
    H().Release(300, 200, MouseButton::Right);
  };
  auto unchanged = [&](const char* where, bool sameScreen) {
    SCOPED_TRACE(where);
    const QImage before = Screen();
    const int scene = F().State.Scene;
    const uint16_t cursor = F().State.ScriptCursor;
    H().sounds.clear();
    input();
    EXPECT_EQ(F().State.Scene, scene);
    EXPECT_EQ(F().State.ScriptCursor, cursor);
    EXPECT_TRUE(H().sounds.empty());
    EXPECT_FALSE(F().Reading.AutoMode());
    EXPECT_EQ(F().Reading.LookBack(), 0);
    EXPECT_FALSE(F().Reading.WindowHidden());
    if (sameScreen) {
      EXPECT_EQ(Differ(before), 0);
    }
  };
  g.Begin();
  g.NextPage();
  g.NextPage();  // "<CG2>": the wipe is running
  ASSERT_TRUE(F().G_Timer.Enabled());
  unchanged("the wipe", false);
  g.Settle();
  g.NextPage();
  g.Settle();
  ASSERT_EQ(F().State.Scene, scMatchSetup);
  unchanged("the match set-up", true);
  g.Begin(0, 1);
  g.NextPage();
  g.Settle();
  g.NextPage();
  g.Settle();
  H().Advance(200);
  ASSERT_TRUE(F().CG_Timer.Enabled());
  unchanged("the picture", false);
  EXPECT_TRUE(F().CG_Timer.Enabled()) << "the scroll goes on: neither button cuts it short";
}

}  // namespace
