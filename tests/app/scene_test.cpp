// The scene controller on the simulated clock: the start-up timeline, the two phases of
// every scene change, the menu enabling that goes with them, and NewGame's kinds.
#include <gtest/gtest.h>

#include <vector>

#include "app/form.h"
#include "tests/support/fixture_pack.h"

namespace {

uint32_t Colour(int32_t offset) { return fixture::ItemColour(fixture::ItemIndex(offset)); }

// Places on the title: inside the start, gallery and exit buttons, and beside them.
constexpr int kButtonX = 300, kStartY = 237, kGalleryY = 312, kExitY = 337;

class SceneTest : public ::testing::Test {
 protected:
  fixture::Game game;
  TForm1& F() { return *game.form; }
  plat::SimHost& H() { return game.host; }
};

TEST_F(SceneTest, StartUpLogoAt500TitleWipeAt1500ReadyAfterIt) {
  const uint32_t backdrop = Colour(ofsBackdrop), logo = Colour(ofsLogo), title = Colour(ofsTitle);
  EXPECT_TRUE(F().G_Timer.Enabled());
  EXPECT_EQ(F().G_Timer.Interval(), 500u);
  EXPECT_EQ(F().State.Scene, scBoot);
  EXPECT_EQ(F().ImageBa.Pixel(320, 240), 0u) << "black until the logo";

  H().Advance(499);
  EXPECT_EQ(F().ImageBa.Pixel(0, 0), 0u);
  H().Advance(1);  // 500 ms: the logo on the backdrop, at once, without a wipe
  EXPECT_TRUE(H().frames.empty());
  EXPECT_EQ(F().ImageBa.Pixel(0, 0), backdrop);
  EXPECT_EQ(F().ImageBa.Pixel(170, 220), logo);
  EXPECT_EQ(F().ImageBa.Pixel(469, 259), logo);
  EXPECT_EQ(F().ImageBa.Pixel(470, 260), backdrop);
  EXPECT_EQ(F().State.Scene, scTitle);
  EXPECT_EQ(F().G_Timer.Tag, 0);
  EXPECT_EQ(F().G_Timer.Interval(), 1000u);
  EXPECT_EQ(H().DueAt(F().G_Timer), 1500u);

  H().Advance(999);
  EXPECT_TRUE(H().frames.empty());
  H().Advance(1);  // 1500 ms: the title's vertical wipe, 37 frames ending at 1500 + 36 x 27
  ASSERT_EQ(H().frames.size(), 37u * 8);
  EXPECT_EQ(H().frames.front().timeMs, 1500u);
  EXPECT_EQ(H().NowMs(), 2472u);
  EXPECT_EQ(F().G_Timer.Tag, 1);
  EXPECT_EQ(F().G_Timer.Interval(), 300u);
  EXPECT_EQ(H().DueAt(F().G_Timer), 2772u);
  EXPECT_EQ(F().ImageBa.Pixel(0, 0), title);
  EXPECT_EQ(F().ImageBa.Pixel(kButtonX, kStartY), Colour(ofsTitleButtons));
  EXPECT_EQ(F().ImageBa.Pixel(kButtonX, kExitY), Colour(ofsTitleButtons));
  EXPECT_EQ(F().ImageBa.Pixel(kButtonX, kGalleryY), title) << "no gallery button on the first title";

  H().Advance(299);
  EXPECT_FALSE(F().Start_Btn1.IsEnabled());
  H().Advance(1);  // 2772 ms: ready
  EXPECT_TRUE(F().Start_Btn1.IsEnabled());
  EXPECT_FALSE(F().ReSet_Btn1.IsEnabled());
  EXPECT_FALSE(F().G_Timer.Enabled());
  EXPECT_EQ(F().G_Timer.Tag, 0);
  EXPECT_EQ(F().G_Timer.Interval(), 1u);
}

// Once a picture has been seen, every later title has the gallery button, whichever
// picture it was and however the title is reached, until the program restarts.
TEST_F(SceneTest, GalleryButtonOnceAPictureHasBeenSeen) {
  game.ToTitle();
  for (int seen : {1, 2}) {
    F().State.PictureSeen[1] = F().State.PictureSeen[2] = 0;
    F().State.PictureSeen[seen] = 1;
    ASSERT_TRUE(H().ClickMenu(F().Start_Btn1));  // a new story keeps what was seen
    H().Advance(1400);
    ASSERT_TRUE(H().ClickMenu(F().ReSet_Btn1));
    H().Advance(1400);
    ASSERT_EQ(F().State.Scene, scTitle);
    EXPECT_EQ(F().ImageBa.Pixel(kButtonX, kGalleryY), Colour(ofsTitleButtons)) << "picture " << seen;
    EXPECT_EQ(F().ImageBa.Pixel(kButtonX, kStartY), Colour(ofsTitleButtons));
  }
}

// The ready phase stops G_Timer and resets its phase and interval before the menus are
// updated and the ready action runs.
TEST_F(SceneTest, ReadyStopsTheTimerBeforeTheMenusAndTheReadyAction) {
  struct Seen {
    bool enabled;
    int tag;
    unsigned interval;
  };
  std::vector<Seen> seen;
  auto record = [&](plat::MenuItem& m) {
    if (m.IsEnabled()) seen.push_back({F().G_Timer.Enabled(), F().G_Timer.Tag, F().G_Timer.Interval()});
  };
  F().Start_Btn1.onChanged = record;
  F().ReSet_Btn1.onChanged = record;
  game.ToTitle();
  ASSERT_TRUE(H().ClickMenu(F().Start_Btn1));
  H().Advance(1400);
  ASSERT_EQ(seen.size(), 2u);  // the title's "最初から", the order choice's "戻る"
  for (const Seen& s : seen) {
    EXPECT_FALSE(s.enabled);
    EXPECT_EQ(s.tag, 0);
    EXPECT_EQ(s.interval, 1u);
  }
}

// "最初から" resets the game and enters the order choice with the horizontal wipe on the
// next timer message; the scene is ready 300 ms after the wipe.
TEST_F(SceneTest, NewStoryEntersTheOrderChoiceWithTheHorizontalWipe) {
  game.ToTitle();
  H().frames.clear();
  const uint64_t t = H().NowMs();
  ASSERT_TRUE(H().ClickMenu(F().Start_Btn1));
  EXPECT_EQ(F().State.Scene, scOrderChoice);
  EXPECT_EQ(F().State.Route, rtHeroine);
  EXPECT_FALSE(F().Start_Btn1.IsEnabled());
  H().Advance(1);
  ASSERT_EQ(H().frames.size(), 27u);
  EXPECT_EQ(H().frames.front().timeMs, t + 1);
  const uint64_t wipeEnd = H().NowMs();
  EXPECT_EQ(wipeEnd, t + 1 + 26 * 37);
  EXPECT_EQ(F().ImageBa.Pixel(5, 5), Colour(ofsBackdrop));
  EXPECT_EQ(F().ImageBa.Pixel(210, 110), Colour(ofsOrderChoice));  // the heading
  H().Advance(299);
  EXPECT_FALSE(F().ReSet_Btn1.IsEnabled());
  H().Advance(1);
  EXPECT_TRUE(F().ReSet_Btn1.IsEnabled());
  EXPECT_FALSE(F().Start_Btn1.IsEnabled());
}

// "戻る" is enabled on every ready scene but the title and the picture, and leads back to
// the title from each of them.
TEST_F(SceneTest, BackIsOfferedOnEveryReadySceneButTheTitleAndThePicture) {
  game.ToTitle();
  struct Case {
    int32_t scene;
    bool back;
  } cases[] = {{scGallery, true},  {scMatchSetup, true}, {scHeroineChoice, true}, {scStory, true},
               {scEnding, true},   {scOrderChoice, true}, {scMatch, true},        {scMatchLost, false},
               {scPicture, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    F().CG_Timer.SetEnabled(false);
    ASSERT_EQ(F().State.Scene, scTitle);
    // The story needs a heroine (the first one's chapter opens on a page at once), and
    // the picture a picture (the tall one, still scrolling when its checks run).
    if (c.scene == scStory) F().State.Heroine = 0;
    if (c.scene == scPicture) F().State.PictureNo = 1;
    F().SetScene(c.scene, rtHeroine);
    H().Advance(1400);
    EXPECT_EQ(F().ReSet_Btn1.IsEnabled(), c.back);
    EXPECT_FALSE(F().Start_Btn1.IsEnabled());
    if (c.scene == scPicture) {
      EXPECT_TRUE(F().CG_Timer.Enabled()) << "the scroll starts when the picture is ready";
      F().CG_Timer.SetEnabled(false);
      F().NewGame(3);
    } else if (c.scene == scMatchLost) {
      EXPECT_EQ(F().State.Scene, scTitle) << "the lost-match screen goes on to the title by itself";
    } else {
      ASSERT_TRUE(H().ClickMenu(F().ReSet_Btn1));
    }
    H().Advance(1400);
    EXPECT_EQ(F().State.Scene, scTitle);
    EXPECT_TRUE(F().Start_Btn1.IsEnabled());
  }
}

TEST_F(SceneTest, NewGameKinds) {
  struct Case {
    int kind;
    int32_t scene;   // -1: unchanged
    uint8_t route;
    bool keepsSeenAndOrder;
  } cases[] = {{0, -1, rtNone, false}, {1, scOrderChoice, rtHeroine, true}, {2, scHeroineChoice, rtHeroine, true},
               {3, scTitle, rtNone, true}, {7, -1, rtNone, true}};
  game.ToTitle();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    TGameState& s = F().State;
    s.Scene = scStory;
    s.Route = rtHeroine;
    s.Chapter = 2;
    s.PictureNo = 1;
    s.ScriptCursor = 40;
    s.PictureSeen[1] = 1;
    s.PictureSeen[2] = 1;
    s.OrderMode = 2;
    F().Rv.MatchPhase = mpComputer;
    F().MatchResult = 3;
    F().G_Timer.SetEnabled(false);
    F().NewGame(c.kind);
    EXPECT_EQ(s.Chapter, 0);
    EXPECT_EQ(s.PictureNo, 0);
    EXPECT_EQ(s.ScriptCursor, 0);
    EXPECT_EQ(F().Rv.MatchPhase, mpIdle);
    EXPECT_EQ(F().MatchResult, 0);
    EXPECT_EQ(s.Route, c.route);
    EXPECT_EQ(s.Scene, c.scene < 0 ? scStory : c.scene);
    EXPECT_EQ(F().G_Timer.Enabled(), c.scene >= 0) << "a scene change starts the timer";
    EXPECT_EQ(s.PictureSeen[1], c.keepsSeenAndOrder ? 1 : 0);
    EXPECT_EQ(s.PictureSeen[2], c.keepsSeenAndOrder ? 1 : 0);
    EXPECT_EQ(s.OrderMode, c.keepsSeenAndOrder ? 2 : 0);
  }
}

TEST_F(SceneTest, UpdateMenusEnablesByTheSceneAndNeverTouchesExitOrAbout) {
  game.ToTitle();
  TForm1& f = F();
  f.Exit_Btn1.SetEnabled(false);
  f.About_Btn1.SetEnabled(false);

  // Kind 0: the five scene-changing items off, the timer on, with the 1 ms interval.
  for (plat::MenuItem* m : {&f.Start_Btn1, &f.ReStart_Btn1, &f.ReSet_Btn1, &f.Save_Btn1, &f.Load_Btn1})
    m->SetEnabled(true);
  f.UpdateMenus(0);
  for (plat::MenuItem* m : {&f.Start_Btn1, &f.ReStart_Btn1, &f.ReSet_Btn1, &f.Save_Btn1, &f.Load_Btn1})
    EXPECT_FALSE(m->IsEnabled()) << m->Caption().toStdString();
  EXPECT_TRUE(f.G_Timer.Enabled());
  EXPECT_EQ(H().DueAt(f.G_Timer), H().NowMs() + 1);
  f.G_Timer.SetEnabled(false);

  // Kind 1 by scene; any other kind does nothing.
  struct Case {
    int kind;
    int32_t scene;
    bool resetBefore, start, reset;
  } cases[] = {{1, scTitle, false, true, false},     {1, scPicture, true, false, false},
               {1, scGallery, false, false, true},   {1, scEnding, false, false, true},
               {2, scGallery, false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    f.Start_Btn1.SetEnabled(false);
    f.ReSet_Btn1.SetEnabled(c.resetBefore);
    f.State.Scene = c.scene;
    f.UpdateMenus(c.kind);
    EXPECT_EQ(f.Start_Btn1.IsEnabled(), c.start);
    EXPECT_EQ(f.ReSet_Btn1.IsEnabled(), c.reset);
    EXPECT_FALSE(f.G_Timer.Enabled());
    EXPECT_FALSE(f.ReStart_Btn1.IsEnabled());
  }
  EXPECT_FALSE(f.Exit_Btn1.IsEnabled());
  EXPECT_FALSE(f.About_Btn1.IsEnabled());
}

// A scene change that fails at every tick (a damaged picture, a script without the
// chapter) shows one message per failed tick until G_Timer stops after the second. The
// game then stays where it got to, idle, with the command a ready scene has: 最初から on
// the title, 戻る elsewhere; it leads on as usual and no further message comes.
TEST(SceneFailure, AStoppedSceneChangeGivesThePlayerACommandBack) {
  struct Case {
    const char* name;
    int32_t damaged;     // the pack picture whose "BM" signature is spoiled, or -1
    const char* script;  // the pack's script
    int32_t asked;       // the scene asked for from the ready title, or -1: start-up fails
    int32_t stuck;       // Scene once G_Timer has stopped
    int32_t next;        // where the command left to the player leads
  } cases[] = {
      {"a damaged logo", ofsLogo, "*rinoha_0\r\n<B>\r\n0\r\nhello\r\n<END>\r\n", -1, scBoot, scTitle},
      {"a damaged title picture", ofsTitle, "*rinoha_0\r\n<B>\r\n0\r\nhello\r\n<END>\r\n", -1, scTitle, scOrderChoice},
      {"a damaged gallery picture", ofsGallery, "*rinoha_0\r\n<B>\r\n0\r\nhello\r\n<END>\r\n", scGallery, scGallery,
       scTitle},
      {"an empty script", -1, "", scStory, scStory, scTitle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fixture::PackRecipe recipe;
    recipe.script = c.script;
    std::vector<uint8_t> pack = fixture::BuildPack(recipe);
    if (c.damaged >= 0) pack[size_t(c.damaged)] = 'X';
    fixture::TempGameDir dir(false);
    dir.WriteFile("data/towareze.red", pack);
    plat::SimHost host(dir.Path());
    TForm1 f(host);
    f.Create();
    if (c.asked >= 0) {
      host.Advance(500 + 1000 + 1000 + 300 + 50);  // to the ready title
      ASSERT_EQ(f.State.Scene, scTitle);
      ASSERT_TRUE(host.messages.empty());
      f.State.Heroine = 0;
      f.SetScene(c.asked, c.asked == scStory ? rtHeroine : rtNone);
    }
    host.Advance(5000);
    EXPECT_EQ(host.messages.size(), 2u) << "one message per failed tick";
    EXPECT_FALSE(f.G_Timer.Enabled());
    EXPECT_EQ(f.State.Scene, c.stuck);
    plat::MenuItem& left = c.stuck == scTitle ? f.Start_Btn1 : f.ReSet_Btn1;
    EXPECT_TRUE(left.IsEnabled());
    EXPECT_TRUE(f.Exit_Btn1.IsEnabled());

    ASSERT_TRUE(host.ClickMenu(left));
    host.RunUntilIdle();
    EXPECT_EQ(f.State.Scene, c.next);
    EXPECT_FALSE(f.G_Timer.Enabled());
    EXPECT_EQ(host.messages.size(), 2u);
  }
}

}  // namespace
