// Pictures between pages: the scroll of picture 1 and its end, the still picture 2, and
// the gallery of pictures seen. Picture 1 is coded by row, so a pixel tells the row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tests/story/story_fixture.h"

namespace {

using namespace story_test;

const Lines kPicture1 = {"*rinoha_0", "<B>", "0", "look", "<CG>", "1", "after one", "<END>"};

// Runs the story to the click that shows picture 1 and through its entry to the ready
// phase, where the scroll starts.
void ToScroll(StoryGame& s) {
  s.Begin();
  s.NextPage();
  ASSERT_EQ(s.F().State.Scene, scPicture);
  s.H().Advance(1);  // the entry and its wipe
  EXPECT_EQ(s.Screen(0, 0), Row(420)) << "the wipe shows rows 420-899";
  EXPECT_EQ(s.Screen(639, 479), Row(899));
  EXPECT_FALSE(s.F().CG_Timer.Enabled());
  s.Settle();
  ASSERT_TRUE(s.F().CG_Timer.Enabled());
  EXPECT_FALSE(s.F().ReSet_Btn1.IsEnabled()) << "no 戻る during a picture";
  s.H().sounds.clear();
}

TEST(Picture1, ScrollsToTheTopThenTheFinalViewCarriesThePages) {
  StoryGame s(kPicture1);
  ToScroll(s);
  EXPECT_EQ(s.F().State.PictureSeen[1], 1);
  s.H().Advance(40);
  EXPECT_EQ(s.Screen(0, 0), Row(420)) << "each tick shows the view, then steps";
  s.H().Advance(40 * 209);  // tick 210
  EXPECT_EQ(s.Screen(0, 0), Row(2));
  EXPECT_TRUE(s.F().CG_Timer.Enabled());
  s.H().Advance(40);  // tick 211: the top
  EXPECT_EQ(s.Screen(0, 0), Row(0));
  EXPECT_EQ(s.Screen(0, 479), Row(479));
  EXPECT_FALSE(s.F().CG_Timer.Enabled());
  EXPECT_EQ(s.F().State.Scene, scStory);
  EXPECT_TRUE(s.F().G_Timer.Enabled());
  EXPECT_TRUE(s.F().ImageCG.Empty());
  EXPECT_EQ(s.F().BackBuffer->Pixel(0, 0), Row(50));

  s.Settle();
  EXPECT_EQ(s.Screen(0, 0), Row(50)) << "the final view, rows 50-529";
  EXPECT_EQ(s.Screen(0, 479), Row(529));
  EXPECT_EQ(s.Screen(30, 385), Dark(Row(435)));
  s.ExpectPage({"after one"});
  EXPECT_TRUE(s.F().ReSet_Btn1.IsEnabled());
  EXPECT_TRUE(s.H().messages.empty());
}

// Picture 1 drawn so that every pixel differs from its neighbours in both directions.
uint32_t Pattern(int x, int y) { return uint32_t((x * 3 + y) & 0xFF) << 16 | uint32_t(y & 0xFF) << 8 | uint32_t((y >> 8) << 6 | (x & 0x3F)); }

// Every tick puts on the screen exactly the rows of the picture in view, as the pack
// holds them; after the first tick (whose view the wipe already showed: nothing to do)
// the window is handed only a move of the screen by two rows and the two rows that came
// into view. Something drawn on the screen between two ticks is not carried along.
TEST(Picture1, EveryTickShowsTheViewsRowsAndHandsTheWindowOnlyTheNewRows) {
  fixture::PackRecipe recipe = Recipe(kPicture1);
  recipe.paint = [](int index, QImage& img) {
    if (index == fixture::ItemIndex(ofsPicture1))
      for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, Pattern(x, y) | 0xFF000000u);
  };
  StoryGame s(recipe);
  s.Begin();
  s.NextPage();
  s.Settle();
  ASSERT_TRUE(s.F().CG_Timer.Enabled());
  const plat::Bitmap& screen = s.F().ImageBa;  // read without marking anything changed
  // A window's copy of the screen, brought up to date from the screen's changes alone.
  plat::Bitmap window = screen;
  s.F().ImageBa.TakeChanges();
  // The picture's rows as blue, green, red bytes.
  std::vector<std::vector<uint8_t>> rows(900, std::vector<uint8_t>(640 * 3));
  for (int y = 0; y < 900; ++y)
    for (int x = 0; x < 640; ++x) {
      const uint32_t c = Pattern(x, y);
      rows[size_t(y)][size_t(3 * x)] = uint8_t(c);
      rows[size_t(y)][size_t(3 * x + 1)] = uint8_t(c >> 8);
      rows[size_t(y)][size_t(3 * x + 2)] = uint8_t(c >> 16);
    }
  ASSERT_EQ(screen.Format(), plat::PixelFormat::pf24bit);
  auto screenShows = [&](const plat::Bitmap& b, int top) {
    for (int y = 0; y < 480; ++y)
      if (std::memcmp(b.ScanLine(y), rows[size_t(top + y)].data(), 640 * 3) != 0) return false;
    return true;
  };
  bool disturbed = false;
  for (int tick = 1; tick <= 211; ++tick) {
    const int top = s.F().ScrollY;
    if (tick == 100) {
      s.F().ImageBa.SetPixel(5, 5, 0xFF00FF);  // as another drawing would
      disturbed = true;
    }
    s.H().Advance(40);
    ASSERT_EQ(s.F().ScrollY, top - 2) << "tick " << tick;
    const plat::PictureChanges c = s.F().ImageBa.TakeChanges();
    for (const plat::ScrollMove& m : c.moves) window.Scroll(m.area, m.dx, m.dy);
    int64_t area = 0;
    for (const plat::Rect& r : c.rects) {
      window.CopyRect(r, screen, r);
      area += int64_t(r.Width()) * r.Height();
    }
    ASSERT_TRUE(screenShows(screen, top)) << "tick " << tick << ": the screen shows rows from " << top;
    ASSERT_TRUE(screenShows(window, top)) << "tick " << tick << ": the window shows rows from " << top;
    if (tick == 1) {
      EXPECT_TRUE(c.moves.empty() && c.rects.empty()) << "the wipe showed this view already";
    } else if (!disturbed) {
      ASSERT_EQ(c.moves.size(), 1u) << "tick " << tick;
      EXPECT_EQ(c.moves[0].dy, 2);
      EXPECT_EQ(area, 640 * 2) << "tick " << tick << ": only the rows that came into view";
    }
    disturbed = false;
  }
  EXPECT_FALSE(s.F().CG_Timer.Enabled());
  EXPECT_EQ(s.F().State.Scene, scStory);
}

// A press one second into the scroll ends it at once and silently; the final view is
// wiped in from the view shown at that moment, and the release is ignored.
TEST(Picture1, APressStopsTheScroll) {
  StoryGame s(kPicture1);
  ToScroll(s);
  s.H().Advance(1000);  // 25 ticks: the last showed row 420 - 2 x 24
  EXPECT_EQ(s.Screen(0, 0), Row(372));
  std::vector<uint32_t> firstFrameCorner;  // the far corner, which the first frame leaves alone
  s.H().onFrame = [&](const plat::SimHost::Frame&, const plat::Bitmap& surface) {
    if (firstFrameCorner.empty()) firstFrameCorner.push_back(surface.Pixel(639, 479));
  };
  s.H().Press(100, 100);
  EXPECT_FALSE(s.F().CG_Timer.Enabled());
  EXPECT_EQ(s.F().State.Scene, scStory);
  EXPECT_EQ(s.F().State.HitCode, 0);
  EXPECT_TRUE(s.H().sounds.empty());
  EXPECT_EQ(s.Screen(0, 0), Row(372)) << "the view stays until the wipe";
  s.H().Release(100, 100);
  s.H().Advance(1);  // the story's entry: a wipe from view 372 to the final view
  s.H().onFrame = nullptr;
  ASSERT_EQ(firstFrameCorner.size(), 1u);
  EXPECT_EQ(firstFrameCorner[0], Row(372 + 479)) << "the first frame leaves the old view's bottom row";
  s.Settle();
  EXPECT_EQ(s.Screen(0, 0), Row(50));
  s.ExpectPage({"after one"});
  EXPECT_TRUE(s.H().sounds.empty());
}

// Picture 2 is still: its entry hands over to the story at once, and the next page is
// drawn over it after the wipe, with 戻る available.
TEST(Picture2, NoScrollTheStoryGoesOnOverIt) {
  StoryGame s({"*rinoha_0", "<B>", "0", "before", "<CG>", "2", "over two", "<END>"});
  s.Begin();
  s.ExpectPage({"before"});
  s.NextPage();
  EXPECT_EQ(s.F().State.Scene, scPicture);
  EXPECT_EQ(s.F().State.PictureSeen[2], 1);
  EXPECT_EQ(s.F().State.PictureSeen[1], 0);
  s.H().Advance(1);
  EXPECT_EQ(s.F().State.Scene, scStory) << "the still picture's entry switches to the story";
  EXPECT_EQ(s.Screen(5, 5), Colour(ofsPicture2));
  s.Settle();
  EXPECT_FALSE(s.F().CG_Timer.Enabled());
  EXPECT_FALSE(s.F().ImageCG.Empty()) << "a still picture stays in the view";
  EXPECT_EQ(s.F().State.ScriptCursor, 7);
  EXPECT_EQ(s.Screen(30, 385), Dark(Colour(ofsPicture2)));
  s.ExpectPage({"over two"});
  EXPECT_TRUE(s.F().ReSet_Btn1.IsEnabled());
}

// A picture scene entered without a picture number draws nothing, and its first tick
// hands back to the story.
TEST(Picture, SceneWithoutAPictureEndsAtItsFirstTick) {
  StoryGame s({"*rinoha_0", "<B>", "0", "a", "<END>"});
  s.Begin();
  s.F().State.PictureNo = 0;
  s.F().SetScene(scPicture, rtHeroine);
  s.Settle();
  ASSERT_TRUE(s.F().CG_Timer.Enabled());
  s.H().Advance(40);
  EXPECT_EQ(s.F().State.Scene, scStory);
  EXPECT_FALSE(s.F().CG_Timer.Enabled());
  EXPECT_TRUE(s.H().messages.empty());
}

// The gallery shows the thumbnail of every picture seen since start-up, across stories.
TEST(Gallery, ThumbnailsOfThePicturesSeen) {
  struct Case {
    int seen1, seen2;
  } cases[] = {{0, 1}, {1, 0}, {1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.seen1) + std::to_string(c.seen2));
    StoryGame s({"*rinoha_0", "<END>"});
    s.F().State.PictureSeen[1] = c.seen1;
    s.F().State.PictureSeen[2] = c.seen2;
    s.F().State.ScriptCursor = 9;
    s.F().SetScene(scGallery, rtNone);
    s.Settle();
    EXPECT_EQ(s.Screen(58, 45), c.seen1 ? kThumb1 : Colour(ofsGallery));
    EXPECT_EQ(s.Screen(131, 118), c.seen1 ? kThumb1 : Colour(ofsGallery));
    EXPECT_EQ(s.Screen(283, 120), c.seen2 ? kThumb2 : Colour(ofsGallery));
    EXPECT_EQ(s.Screen(356, 193), c.seen2 ? kThumb2 : Colour(ofsGallery));
    EXPECT_EQ(s.Screen(357, 194), Colour(ofsGallery));
    EXPECT_EQ(s.F().State.PictureNo, 0);
    EXPECT_EQ(s.F().State.ScriptCursor, 0);
  }
}

// Two stories in one run, each showing one picture and ending: the gallery then has
// both, reached through the title's gallery button.
TEST(Gallery, KeepsThePicturesOfEarlierStories) {
  StoryGame s({"*rinoha_0", "<B>", "0", "<CG>", "1", "r", "<END>", "*yuzeri_0", "<B>", "0", "<CG>", "2", "y", "<END>"});
  auto playStory = [&](int portraitX) {
    ASSERT_TRUE(s.H().ClickMenu(s.F().Start_Btn1));
    s.Settle();
    s.H().Click(250, 250);  // random order
    s.Settle();
    s.H().Click(portraitX, 200);
    s.H().RunUntilIdle();  // the story, its picture, the ready page
    ASSERT_EQ(s.F().State.Scene, scStory);
    s.NextPage();  // to the ending
    s.Settle();
    ASSERT_EQ(s.F().State.Scene, scEnding);
    s.H().Click(300, 300);  // back to the title
    s.Settle();
    ASSERT_EQ(s.F().State.Scene, scTitle);
  };
  playStory(200);
  EXPECT_EQ(s.F().State.PictureSeen[1], 1);
  playStory(400);
  EXPECT_EQ(s.F().State.PictureSeen[1], 1);
  EXPECT_EQ(s.F().State.PictureSeen[2], 1);
  s.H().Click(300, 310);  // the gallery button
  s.Settle();
  ASSERT_EQ(s.F().State.Scene, scGallery);
  EXPECT_EQ(s.Screen(58, 45), kThumb1);
  EXPECT_EQ(s.Screen(283, 120), kThumb2);
  EXPECT_TRUE(s.H().messages.empty());
}

// The gallery of a run that has seen both pictures, reached by the title's gallery button.
void ToGallery(StoryGame& s) {
  s.F().State.PictureSeen[1] = 1;
  s.F().State.PictureSeen[2] = 1;
  s.F().SetScene(scTitle, rtNone);
  s.Settle();
  s.H().Click(320, 315);  // the gallery button
  s.Settle();
  ASSERT_EQ(s.F().State.Scene, scGallery);
  ASSERT_EQ(s.Screen(58, 45), kThumb1);
  ASSERT_EQ(s.Screen(283, 120), kThumb2);
  s.H().sounds.clear();
}

// The gallery shows, as the player sees it: its wall with both thumbnails.
void ExpectGallery(StoryGame& s) {
  EXPECT_EQ(s.Screen(0, 0), Colour(ofsGallery));
  EXPECT_EQ(s.Screen(639, 479), Colour(ofsGallery));
  EXPECT_EQ(s.Screen(131, 118), kThumb1);
  EXPECT_EQ(s.Screen(356, 193), kThumb2);
}

// A click on a thumbnail wipes its picture in whole: the still one as it is, the tall one
// from its bottom (rows 420-899), scrolling up two rows every 40 ms to its top, where it
// stays. Any click (left, right, middle) or Esc wipes the gallery back in, also in the
// middle of the scroll, which then draws no more.
TEST(Gallery, AThumbnailShowsItsPictureWholeAndAnyClickOrEscGoesBack) {
  enum Back { kLeft, kRight, kMiddle, kEsc };
  struct Case {
    int picture;
    int waitMs;  // after the picture is ready
    Back back;
  } cases[] = {{1, 40 * 215, kLeft}, {1, 1000, kEsc}, {1, 40 * 215, kEsc}, {2, 2000, kRight}, {2, 500, kMiddle},
               {1, 120, kRight}};
  for (const Case& c : cases) {
    SCOPED_TRACE("picture " + std::to_string(c.picture) + " after " + std::to_string(c.waitMs) + " ms, back by " +
                 std::to_string(c.back));
    StoryGame s({"*rinoha_0", "<END>"});
    ToGallery(s);
    if (c.picture == 1)
      s.H().Click(60, 50);  // the first thumbnail's top-left corner
    else
      s.H().Click(356, 193);  // the second's bottom-right corner
    EXPECT_EQ(s.H().sounds.size(), 1u) << "the click's sound";
    EXPECT_TRUE(s.F().G_Timer.Enabled()) << "wiped in as a scene is";
    s.Settle();
    if (c.picture == 1) {
      EXPECT_EQ(s.Screen(0, 0), Row(420));
      EXPECT_EQ(s.Screen(639, 479), Row(899));
    } else {
      EXPECT_EQ(s.Screen(0, 0), Colour(ofsPicture2));
      EXPECT_EQ(s.Screen(639, 479), Colour(ofsPicture2));
    }
    s.H().Advance(uint64_t(c.waitMs));
    if (c.picture == 1) {
      const int top = std::max(0, 420 - 2 * (c.waitMs / 40));
      EXPECT_EQ(s.Screen(0, 0), Row(top)) << "2 rows every 40 ms";
      EXPECT_EQ(s.Screen(639, 479), Row(top + 479));
      EXPECT_EQ(s.H().Idle(), top == 0) << "the scroll stops at the picture's top";
    } else {
      EXPECT_EQ(s.Screen(320, 240), Colour(ofsPicture2));
      EXPECT_TRUE(s.H().Idle());
    }
    switch (c.back) {
      case kLeft: s.H().Click(600, 400); break;
      case kRight:
        s.H().Press(10, 10, plat::MouseButton::Right);
        s.H().Release(10, 10, plat::MouseButton::Right);
        break;
      case kMiddle:
        s.H().Press(320, 240, plat::MouseButton::Middle);
        s.H().Release(320, 240, plat::MouseButton::Middle);
        break;
      case kEsc: s.H().Tap(plat::Key::Escape); break;
    }
    s.Settle();
    EXPECT_EQ(s.F().State.Scene, scGallery);
    ExpectGallery(s);
    s.H().Advance(3000);
    ExpectGallery(s);
    EXPECT_TRUE(s.H().Idle()) << "nothing scrolls behind the gallery";
    // And the same picture again, from its start.
    s.H().Click(c.picture == 1 ? 100 : 300, c.picture == 1 ? 100 : 150);
    s.Settle();
    EXPECT_EQ(s.Screen(0, 0), c.picture == 1 ? Row(420) : Colour(ofsPicture2));
    EXPECT_TRUE(s.H().messages.empty());
  }
}

// On the gallery itself, Esc or a right click goes back to the title, as 戻る does; a
// left click beside the thumbnails, on the place of a picture not seen, or a middle
// click does nothing.
TEST(Gallery, EscOrARightClickLeadsBackToTheTitle) {
  for (int way = 0; way < 2; ++way) {
    SCOPED_TRACE(way == 0 ? "Esc" : "right click");
    StoryGame s({"*rinoha_0", "<END>"});
    ToGallery(s);
    if (way == 0) {
      s.H().Tap(plat::Key::Escape);
    } else {
      s.H().Press(400, 300, plat::MouseButton::Right);
      s.H().Release(400, 300, plat::MouseButton::Right);
    }
    s.Settle();
    EXPECT_EQ(s.F().State.Scene, scTitle);
    EXPECT_EQ(s.Screen(0, 0), Colour(ofsTitle));
    EXPECT_TRUE(s.F().Start_Btn1.IsEnabled());
  }
  StoryGame s({"*rinoha_0", "<END>"});
  s.F().State.PictureSeen[2] = 1;  // only the second picture seen
  s.F().SetScene(scGallery, rtNone);
  s.Settle();
  ASSERT_EQ(s.Screen(58, 45), Colour(ofsGallery));
  for (auto [x, y] : {std::pair{90, 80}, {57, 44}, {357, 194}, {500, 400}}) {
    s.H().Click(x, y);
    s.H().Press(283, 120, plat::MouseButton::Middle);
    s.H().Release(283, 120, plat::MouseButton::Middle);
    EXPECT_FALSE(s.F().G_Timer.Enabled()) << x << "," << y;
    EXPECT_EQ(s.Screen(58, 45), Colour(ofsGallery));
    EXPECT_EQ(s.Screen(283, 120), kThumb2);
  }
  EXPECT_TRUE(s.H().sounds.empty());
  EXPECT_EQ(s.F().State.Scene, scGallery);
}

// A picture damaged in the pack after the gallery was shown: its thumbnail's click shows
// one box naming the picture's place in the pack, and the gallery stays as it was, with
// nothing ticking; the other picture still opens.
TEST(Gallery, ADamagedPictureShowsItsErrorAndTheGalleryStays) {
  StoryGame s({"*rinoha_0", "<END>"});
  ToGallery(s);
  {
    std::FILE* f = std::fopen((s.game.dir.Path() + "/data/towareze.red").c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fseek(f, ofsPicture1, SEEK_SET), 0);
    ASSERT_NE(std::fputc('X', f), EOF);
    ASSERT_EQ(std::fclose(f), 0);
  }
  s.H().Click(90, 80);
  ASSERT_EQ(s.H().messages.size(), 1u);
  EXPECT_NE(s.H().messages[0].indexOf(QString::number(ofsPicture1)), -1) << s.H().messages[0].toStdString();
  EXPECT_TRUE(s.H().Idle());
  ExpectGallery(s);
  s.H().Click(300, 150);
  s.Settle();
  EXPECT_EQ(s.Screen(0, 0), Colour(ofsPicture2));
  EXPECT_EQ(s.H().messages.size(), 1u);
}

}  // namespace
