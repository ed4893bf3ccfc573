// The screen wipes: the eight blend levels, the frames' places, counts and times on the
// simulated clock, what the window shows in between, and the format check.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "app/form.h"
#include "gfx/blend.h"
#include "tests/support/fixture_pack.h"

namespace {

using plat::Bitmap;
using plat::PixelFormat;

Bitmap Flat(uint32_t rgb, int w = 640, int h = 480, PixelFormat pf = PixelFormat::pf24bit) {
  Bitmap b(w, h, pf);
  b.Image().fill(QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
  return b;
}

uint32_t Grey(int v) { return uint32_t(v) * 0x010101u; }

// The level table written out per byte, in plain ints, as the rule reads.
int Reference(int t, int f, int level) {
  switch (level) {
    case 0: return t;
    case 1: return t - t / 8 + f / 8;
    case 2: return t - t / 4 + f / 4;
    case 3: return t - t / 8 - t / 4 + f / 8 + f / 4;
    case 4: return f - f / 2 + t / 2;
    case 5: return f - f / 8 - f / 4 + t / 8 + t / 4;
    case 6: return f - f / 4 + t / 4;
    default: return f - f / 8 + t / 8;
  }
}

TEST(Blend, EveryWordEqualsTheByteRuleForAllBytePairs) {
  for (int level = 0; level < 8; ++level) {
    for (int t = 0; t < 256; ++t) {
      for (int f = 0; f < 256; ++f) {
        // Each lane gets another pair, so a borrow or carry between lanes would show.
        const uint8_t tb[4] = {uint8_t(t), uint8_t(f), uint8_t(255 - t), uint8_t(t ^ 0x5A)};
        const uint8_t fb[4] = {uint8_t(f), uint8_t(t), uint8_t(255 - f), uint8_t(f ^ 0xA5)};
        uint32_t tw = 0, fw = 0;
        for (int i = 3; i >= 0; --i) {
          tw = (tw << 8) | tb[i];
          fw = (fw << 8) | fb[i];
        }
        const uint32_t r = blend::Word(tw, fw, level);
        // The 64-bit form: the same lanes, then the same lanes with new and old swapped.
        const uint64_t r64 = blend::Word(uint64_t(tw) | uint64_t(fw) << 32, uint64_t(fw) | uint64_t(tw) << 32, level);
        for (int i = 0; i < 4; ++i) {
          const int want = Reference(tb[i], fb[i], level);
          ASSERT_GE(want, 0);
          ASSERT_LE(want, 255);
          ASSERT_EQ(int((r >> (8 * i)) & 0xFF), want) << "level " << level << " T " << int(tb[i]) << " F " << int(fb[i]);
          ASSERT_EQ(int((r64 >> (8 * i)) & 0xFF), want) << "64-bit, level " << level;
          ASSERT_EQ(int((r64 >> (32 + 8 * i)) & 0xFF), Reference(fb[i], tb[i], level)) << "64-bit, level " << level;
        }
      }
    }
  }
}

TEST(Blend, RowsBlendWholeWordsAndLevelZeroCopies) {
  std::vector<uint8_t> to(96), from(96);
  for (size_t i = 0; i < to.size(); ++i) {
    to[i] = uint8_t(i * 37 + 11);
    from[i] = uint8_t(255 - i * 13);
  }
  for (int words : {24, 23, 1}) {  // even and odd runs of words
    const size_t bytes = size_t(words) * 4;
    for (int level = 0; level < 8; ++level) {
      std::vector<uint8_t> dst(100, 0xEE);
      blend::Row(dst.data(), to.data(), from.data(), words, level);
      for (size_t i = 0; i < bytes; ++i) ASSERT_EQ(dst[i], Reference(to[i], from[i], level)) << level << " byte " << i;
      for (size_t i = bytes; i < 100; ++i) ASSERT_EQ(dst[i], 0xEE) << "written past the run of " << words;
    }
  }
}

// Every instruction set the processor runs gives the byte rule for every byte pair and
// level, at an odd offset, with a tail shorter than a vector, and writes only its run.
TEST(Blend, VectorRowsEqualTheByteRuleOnEveryInstructionSet) {
  std::vector<blend::Isa> isas{blend::Isa::Portable};
  if (blend::BestIsa() != blend::Isa::Portable) isas.push_back(blend::Isa::Sse2);
  if (blend::BestIsa() == blend::Isa::Avx2) isas.push_back(blend::Isa::Avx2);
  const size_t n = 65536 + 29;  // all pairs, then a ragged tail
  std::vector<uint8_t> to(n + 3), from(n + 3);
  for (size_t i = 0; i < n; ++i) {
    to[i + 3] = uint8_t(i);
    from[i + 3] = uint8_t(i >> 8 ^ i >> 16);
  }
  for (blend::Isa isa : isas) {
    for (int level = 0; level < 8; ++level) {
      // Two rows: the second reads the same pairs swapped, at a destination offset of 5.
      std::vector<uint8_t> d0(n + 10, 0xEE), d1(n + 10, 0xEE);
      uint8_t* dst[2] = {d0.data(), d1.data() + 5};
      const uint8_t* t[2] = {to.data(), from.data()};
      const uint8_t* f[2] = {from.data(), to.data()};
      blend::RowsWith(isa, dst, 0, t, f, 3, n, 2, level);
      for (size_t i = 0; i < n; ++i) {
        ASSERT_EQ(d0[i], Reference(to[i + 3], from[i + 3], level)) << int(isa) << " level " << level << " byte " << i;
        ASSERT_EQ(d1[i + 5], Reference(from[i + 3], to[i + 3], level)) << int(isa) << " level " << level;
      }
      for (size_t i = n; i < d0.size(); ++i) ASSERT_EQ(d0[i], 0xEE) << "written past the run";
      for (size_t i = 0; i < 5; ++i) ASSERT_EQ(d1[i], 0xEE) << "written before the run";
    }
  }
}

class WipeTest : public ::testing::Test {
 protected:
  fixture::Game game;
  TForm1& F() { return *game.form; }
  plat::SimHost& H() { return game.host; }
};

// Frame k of the vertical wipe paints its eight bands at once, then waits for t0 + k x 27.
// So its bands appear when frame k - 1's deadline was reached.
TEST_F(WipeTest, VerticalWipeHas37FramesOfEightBandsPaintedBeforeEachWait) {
  Bitmap from = Flat(0), to = Flat(0xFFFFFF);
  const uint64_t t0 = H().NowMs();
  F().WipeVertical(from, to, 1000, 1);
  ASSERT_EQ(H().frames.size(), 37u * 8);
  for (size_t p = 0; p < H().frames.size(); ++p) {
    const int k = int(p / 8), level = int(p % 8);
    const auto& fr = H().frames[p];
    EXPECT_EQ(fr.timeMs, t0 + uint64_t(k == 0 ? 0 : (k - 1) * 27)) << "frame " << k;
    EXPECT_EQ(fr.x, 0);
    EXPECT_EQ(fr.y, -112 + 16 * k + 16 * level) << "frame " << k << " band " << level;
    EXPECT_EQ(fr.w, 640);
    EXPECT_EQ(fr.h, 16);
  }
  ASSERT_EQ(H().shows.size(), 37u) << "each frame's eight bands are shown together, once";
  for (size_t k = 0; k < 37; ++k) EXPECT_EQ(H().shows[k], t0 + (k == 0 ? 0 : (k - 1) * 27)) << "frame " << k;
  EXPECT_EQ(H().NowMs(), t0 + 36 * 27);  // the last frame's wait ends the wipe
  EXPECT_EQ(from.Pixel(320, 479), 0xFFFFFFu) << "WipeTo is drawn over WipeFrom at the end";
}

// The horizontal wipe computes a frame, waits for t0 + k x 37, then paints the strip.
TEST_F(WipeTest, HorizontalWipeHas27StripsPaintedAfterEachWait) {
  Bitmap from = Flat(0), to = Flat(0xFFFFFF);
  const uint64_t t0 = H().NowMs();
  F().WipeHorizontal(from, to, 1000, 0);
  ASSERT_EQ(H().frames.size(), 27u);
  for (int k = 0; k < 27; ++k) {
    const auto& fr = H().frames[size_t(k)];
    EXPECT_EQ(fr.timeMs, t0 + uint64_t(k) * 37) << "frame " << k;
    EXPECT_EQ(fr.x, -224 + 32 * k);
    EXPECT_EQ(fr.y, 0);
    EXPECT_EQ(fr.w, 256);
    EXPECT_EQ(fr.h, 480);
  }
  ASSERT_EQ(H().shows.size(), 27u);
  for (size_t k = 0; k < 27; ++k) EXPECT_EQ(H().shows[k], t0 + k * 37) << "frame " << k;
  EXPECT_EQ(H().NowMs(), t0 + 26 * 37);
}

TEST_F(WipeTest, ReverseDirectionsStartBeyondTheFarEdgeAndEndAllNew) {
  struct Case {
    bool vertical;
    size_t paints;
    int firstPos, lastPos;  // y of the first and last band, or x of the first and last strip
  } cases[] = {
      {true, 37 * 8, 480 + 96, -16 * 7},  // upwards: the group's first band at rows 576..592
      {false, 27, 640 + 192 - 224, -224},  // leftwards: the strip is painted 224 px left of the group
  };
  for (const Case& c : cases) {
    H().frames.clear();
    F().ImageBa.Image().fill(Qt::black);
    Bitmap from = Flat(0x102030), to = Flat(0xC0B0A0);
    Bitmap last;  // the window as the last frame left it
    H().onFrame = [&](const plat::SimHost::Frame&, const Bitmap& surface) { last = surface; };
    if (c.vertical)
      F().WipeVertical(from, to, 1000, 0);
    else
      F().WipeHorizontal(from, to, 1000, 1);
    H().onFrame = nullptr;
    ASSERT_EQ(H().frames.size(), c.paints) << c.vertical;
    EXPECT_EQ(c.vertical ? H().frames.front().y : H().frames.front().x, c.firstPos);
    EXPECT_EQ(c.vertical ? H().frames.back().y : H().frames.back().x, c.lastPos);
    for (int y : {0, 239, 479})
      for (int x : {0, 320, 639}) EXPECT_EQ(last.Pixel(x, y), 0xC0B0A0u) << c.vertical << " " << x << "," << y;
  }
}

// Every band (or column) of the window shows levels 7, 6, ..., 0 in eight successive
// frames. White over black and black over white, read at the window's first rows and
// columns after each whole frame.
TEST_F(WipeTest, EachPlaceOfTheWindowPassesThroughTheEightLevels) {
  const int whiteOverBlack[8] = {31, 63, 94, 127, 161, 192, 224, 255};
  const int blackOverWhite[8] = {224, 192, 161, 128, 94, 63, 31, 0};
  for (bool vertical : {true, false}) {
    for (bool whiteNew : {true, false}) {
      H().frames.clear();
      Bitmap from = Flat(whiteNew ? 0 : 0xFFFFFF), to = Flat(whiteNew ? 0xFFFFFF : 0);
      F().ImageBa.Draw(0, 0, from);
      std::vector<uint32_t> seen;  // the window's (5, 5) after each whole frame
      H().onFrame = [&](const plat::SimHost::Frame&, const Bitmap& surface) {
        if (!vertical || H().frames.size() % 8 == 0) seen.push_back(surface.Pixel(5, 5));
      };
      if (vertical)
        F().WipeVertical(from, to, 1000, 1);
      else
        F().WipeHorizontal(from, to, 1000, 0);
      H().onFrame = nullptr;
      const int* want = whiteNew ? whiteOverBlack : blackOverWhite;
      ASSERT_EQ(seen.size(), vertical ? 37u : 27u);
      for (size_t k = 0; k < seen.size(); ++k)  // frame 0 already shows level 7 there
        EXPECT_EQ(seen[k], Grey(want[std::min<size_t>(k, 7)])) << vertical << " white new " << whiteNew << " frame " << k;
    }
  }
}

TEST_F(WipeTest, IdenticalPicturesLeaveTheWindowUnchangedThroughout) {
  // A picture with detail in every channel and along both axes.
  Bitmap pic(640, 480);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) pic.SetPixel(x, y, uint32_t((x * 7) & 0xFF) << 16 | uint32_t((y * 3) & 0xFF) << 8 | uint32_t((x + y) & 0xFF));
  for (bool vertical : {true, false}) {
    F().ImageBa.Draw(0, 0, pic);
    Bitmap from = pic, to = pic;
    int changed = 0;
    H().onFrame = [&](const plat::SimHost::Frame&, const Bitmap& surface) {
      if (surface.Image() != pic.Image()) ++changed;
    };
    if (vertical)
      F().WipeVertical(from, to, 1000, 1);
    else
      F().WipeHorizontal(from, to, 1000, 0);
    H().onFrame = nullptr;
    EXPECT_EQ(changed, 0) << vertical;
  }
}

TEST_F(WipeTest, ZeroDurationRunsEveryFrameWithoutWaiting) {
  Bitmap from = Flat(0), to = Flat(0x808080);
  const uint64_t t0 = H().NowMs();
  const long sleeps = H().sleeps;
  F().WipeVertical(from, to, 0, 1);
  F().WipeHorizontal(from, to, 0, 0);
  EXPECT_EQ(H().NowMs(), t0);
  EXPECT_EQ(H().sleeps, sleeps);
  EXPECT_EQ(H().frames.size(), 37u * 8 + 27);
}

// Rows of the last band that lie beyond the picture are neither computed nor shown,
// and every row of the picture still ends at level 0.
TEST_F(WipeTest, AHeightThatIsNoMultipleOf16EndsAllNew) {
  F().ImageBa.Image().fill(QColor(1, 2, 3));
  Bitmap from = Flat(0x000000, 640, 100), to = Flat(0x405060, 640, 100);
  Bitmap last;
  H().onFrame = [&](const plat::SimHost::Frame&, const Bitmap& surface) { last = surface; };
  F().WipeVertical(from, to, 1000, 1);
  H().onFrame = nullptr;
  EXPECT_EQ(H().frames.size(), 14u * 8);  // the group's top runs from -112 to 96
  for (int y : {0, 50, 95, 96, 99}) EXPECT_EQ(last.Pixel(10, y), 0x405060u) << y;
  EXPECT_EQ(last.Pixel(10, 100), 0x010203u) << "painted outside the clip";
}

// A recording host: keeps a copy of every picture painted on the window surface.
class StripHost : public plat::SimHost {
 public:
  using SimHost::SimHost;
  void SurfacePaint(const Bitmap& pic, int x, int y) override {
    painted.push_back(pic);
    SimHost::SurfacePaint(pic, x, y);
  }
  std::vector<Bitmap> painted;
};

// Columns of the group that lie outside the picture leave their strip slot as it was:
// a fresh strip's white before the first frame that reaches them, the last bytes
// computed there afterwards.
TEST(WipeStrip, SlotsOfColumnsOutsideThePictureKeepTheirOldBytes) {
  fixture::TempGameDir dir;
  StripHost host(dir.Path());
  TForm1 form(host);
  form.Create();
  Bitmap from = Flat(0), to(640, 480);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) to.SetPixel(x, y, Grey(10 + x / 32 * 12));  // each column its own grey
  form.WipeHorizontal(from, to, 1000, 0);
  ASSERT_EQ(host.painted.size(), 27u);
  auto slot = [&](int frame, int s) { return host.painted[size_t(frame)].Pixel(32 * s + 5, 100); };
  // Frame 0: only the leading column (level 7, slot 7) lies inside the picture.
  EXPECT_EQ(slot(0, 7), Grey(Reference(10, 0, 7)));
  for (int s = 0; s < 7; ++s) EXPECT_EQ(slot(0, s), 0xFFFFFFu) << "slot " << s;
  // Last frame: only slot 0 (the last column, level 0) lies inside; slot s was last
  // computed s frames earlier, for that same column at level s, and still holds it.
  EXPECT_EQ(slot(26, 0), Grey(238));
  for (int s = 1; s < 8; ++s) EXPECT_EQ(slot(26, s), Grey(Reference(238, 0, s))) << "slot " << s;
}

TEST_F(WipeTest, MismatchedPicturesShowTheFormatMessageAndPaintNothing) {
  struct Case {
    const char* what;
    Bitmap from, to;
  };
  std::vector<Case> cases;
  cases.push_back({"width", Flat(0, 639, 480), Flat(0xFFFFFF)});
  cases.push_back({"height", Flat(0), Flat(0xFFFFFF, 640, 479)});
  cases.push_back({"32-bit new", Flat(0), Flat(0xFFFFFF, 640, 480, PixelFormat::pf32bit)});
  cases.push_back({"32-bit old", Flat(0, 640, 480, PixelFormat::pf32bit), Flat(0xFFFFFF)});
  for (Case& c : cases) {
    for (bool vertical : {true, false}) {
      H().messages.clear();
      H().frames.clear();
      const uint64_t t0 = H().NowMs();
      if (vertical)
        F().WipeVertical(c.from, c.to, 1000, 1);
      else
        F().WipeHorizontal(c.from, c.to, 1000, 0);
      ASSERT_EQ(H().messages.size(), 1u) << c.what;
      EXPECT_EQ(H().messages[0], QStringLiteral("フォーマットが一致しません"));
      EXPECT_TRUE(H().frames.empty()) << c.what;
      EXPECT_EQ(H().NowMs(), t0) << c.what;
      EXPECT_EQ(H().surfaceDepth, 0) << "the surface is left as it was";
      EXPECT_EQ(c.from.Pixel(0, 0), 0u) << "the old picture is not overdrawn";
    }
  }
}

// RunTransition wipes from what the screen shows to BackBuffer, vertically into the
// title and horizontally elsewhere, and leaves BackBuffer on the screen even when it is
// smaller than the window.
TEST_F(WipeTest, RunTransitionPicksItsWipeByTheSceneAndLeavesBackBufferOnTheScreen) {
  struct Case {
    int32_t scene;
    size_t paints;
  } cases[] = {{scTitle, 37 * 8}, {scStory, 27}, {scMatchLost, 27}, {scGallery, 27}};
  for (const Case& c : cases) {
    H().frames.clear();
    F().ImageBa.Image().fill(QColor(0, 0, 0xFF));
    F().BackBuffer->Image().fill(QColor(0x12, 0x34, 0x56));
    F().State.Scene = c.scene;
    F().RunTransition();
    EXPECT_EQ(H().frames.size(), c.paints) << c.scene;
    EXPECT_EQ(F().ImageBa.Pixel(0, 0), 0x123456u);
    EXPECT_EQ(F().ImageBa.Pixel(639, 479), 0x123456u);
    EXPECT_EQ(H().surfaceDepth, 0);
  }
  // A small BackBuffer (a banner loaded as a screen): the wipe runs on the window-sized
  // copy, and the screen keeps the rest of the old picture.
  F().LoadScreen(ofsLossBanner);
  F().State.Scene = scStory;
  F().RunTransition();
  EXPECT_EQ(F().ImageBa.Pixel(0, 0), fixture::ItemColour(fixture::ItemIndex(ofsLossBanner)));
  EXPECT_EQ(F().ImageBa.Pixel(406, 49), fixture::ItemColour(fixture::ItemIndex(ofsLossBanner)));
  EXPECT_EQ(F().ImageBa.Pixel(500, 300), 0x123456u);
}

// The tinted panels multiply every colour byte by the tint's, divided by 255.
TEST_F(WipeTest, TintedPanelsDarkenOrPatternTheirRectangle) {
  // Kind 0, the message window: BackBuffer's rectangle darkened to 80/255 on the screen.
  F().BackBuffer->Image().fill(QColor(200, 100, 255));
  F().ImageBa.Image().fill(Qt::black);
  F().DrawTintedPanel(25, 380, plat::Rect{25, 380, 615, 460}, 0);
  EXPECT_EQ(F().ImageBa.Pixel(25, 380), uint32_t(200 * 80 / 255) << 16 | uint32_t(100 * 80 / 255) << 8 | 80u);
  EXPECT_EQ(F().ImageBa.Pixel(614, 459), F().ImageBa.Pixel(25, 380));
  EXPECT_EQ(F().ImageBa.Pixel(24, 380), 0u);
  EXPECT_EQ(F().ImageBa.Pixel(615, 459), 0u);
  EXPECT_EQ(F().BackBuffer->Pixel(25, 380), 0xC864FFu) << "BackBuffer itself is untouched";
  // A rectangle reaching past BackBuffer: the part beyond it darkens white.
  F().DrawTintedPanel(0, 0, plat::Rect{630, 470, 650, 490}, 0);
  EXPECT_EQ(F().ImageBa.Pixel(9, 9), F().ImageBa.Pixel(25, 380));
  EXPECT_EQ(F().ImageBa.Pixel(10, 10), 0x505050u);

  // Kind 1, the board miniature: MiniBoard darkened to 40/255 into BackBuffer.
  F().MiniBoard->Image().fill(QColor(255, 0, 128));
  F().DrawTintedPanel(446, 147, plat::Rect{0, 0, 184, 184}, 1);
  EXPECT_EQ(F().BackBuffer->Pixel(446, 147), uint32_t(40) << 16 | uint32_t(128 * 40 / 255));
  EXPECT_EQ(F().BackBuffer->Pixel(629, 330), F().BackBuffer->Pixel(446, 147));
  EXPECT_EQ(F().BackBuffer->Pixel(445, 147), 0xC864FFu);

  // Kind 2, a cell mark: its base rectangle lies beyond the 184x184 MiniBoard, so the
  // base stays white and the result is the parts sheet's pattern itself.
  F().ImageBa.Image().fill(Qt::black);
  F().DrawTintedPanel(469, 170, plat::Rect{510, 229, 533, 252}, 2);
  const uint32_t sheet = fixture::ItemColour(fixture::ItemIndex(ofsPartsSheet));
  EXPECT_EQ(F().ImageBa.Pixel(469, 170), sheet);
  EXPECT_EQ(F().ImageBa.Pixel(491, 192), sheet);
  EXPECT_EQ(F().ImageBa.Pixel(492, 193), 0u);
}

// A cell mark (kind 2) multiplies the parts sheet's rectangle, pixel by pixel, with the
// same rectangle of MiniBoard (white where MiniBoard has none); a rectangle reaching
// past the sheet's bottom takes white there. Checked against the sheet as painted into
// the pack, with a pattern that differs in every row and column.
TEST(TintedPanel, ACellMarkMultipliesTheSheetsRectangleWithTheMiniature) {
  auto sheetPixel = [](int x, int y) { return uint32_t((x * 5 + y) & 0xFF) << 16 | uint32_t((y * 3) & 0xFF) << 8 | uint32_t((x ^ y) & 0xFF); };
  auto miniPixel = [](int x, int y) { return uint32_t(200 - x) << 16 | uint32_t(y + 40) << 8 | uint32_t((x + y) & 0xFF); };
  fixture::PackRecipe recipe;
  recipe.paint = [&](int index, QImage& img) {
    if (index == fixture::ItemIndex(ofsPartsSheet))
      for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, sheetPixel(x, y) | 0xFF000000u);
  };
  fixture::Game game(recipe);
  TForm1& f = *game.form;
  for (int y = 0; y < 184; ++y)
    for (int x = 0; x < 184; ++x) f.MiniBoard->SetPixel(x, y, miniPixel(x, y));
  const plat::Rect cases[] = {{510, 229, 533, 252}, {100, 50, 123, 73}, {170, 175, 193, 198}, {20, 290, 43, 313}};
  for (const plat::Rect& r : cases) {
    f.ImageBa.Image().fill(Qt::black);
    f.DrawTintedPanel(469, 170, r, 2);
    for (int j = -1; j <= 23; ++j)
      for (int i = -1; i <= 23; ++i) {
        uint32_t want = 0;  // around the cell: untouched
        if (i >= 0 && i < 23 && j >= 0 && j < 23) {
          const int x = r.Left + i, y = r.Top + j;
          const uint32_t t = y < 303 ? sheetPixel(x, y) : 0xFFFFFF;
          const uint32_t b = x < 184 && y < 184 ? miniPixel(x, y) : 0xFFFFFF;
          want = 0;
          for (int sh = 0; sh <= 16; sh += 8) want |= (((b >> sh) & 0xFF) * ((t >> sh) & 0xFF) / 255) << sh;
        }
        ASSERT_EQ(f.ImageBa.Pixel(469 + i, 170 + j), want) << "rectangle from " << r.Left << "," << r.Top << " at " << i << "," << j;
      }
  }
}

}  // namespace
