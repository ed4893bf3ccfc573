// The asset pack primitives on a fixture pack whose pictures are flat, known colours.
#include <gtest/gtest.h>

#include "gfx/pack_layout.h"
#include "platform/errors.h"
#include "tests/support/fixture_pack.h"

namespace {

using fixture::ItemColour;
using fixture::ItemIndex;
using plat::Rect;

constexpr uint32_t kWhite = 0xFFFFFF;

// A started game whose first timer tick has not come yet (nothing drawn).
struct PackTest : ::testing::Test {
  static fixture::PackRecipe Recipe() {
    fixture::PackRecipe recipe;
    recipe.paint = [](int index, QImage& img) {
      if (index == ItemIndex(ofsPieces)) {
        // Cell (50,0): key colour in its corner and one keyed pixel inside, a solid dot.
        for (int y = 0; y < 50; ++y)
          for (int x = 50; x < 100; ++x) img.setPixelColor(x, y, QColor(0, 255, 0));
        img.setPixelColor(60, 10, QColor(200, 0, 0));
        img.setPixelColor(61, 10, QColor(200, 0, 0));
      }
      if (index == ItemIndex(ofsPartsSheet)) {
        // Left and right halves of (0,0)-(4,2) differ, to see scaling and clipping.
        for (int y = 0; y < 2; ++y)
          for (int x = 0; x < 4; ++x) img.setPixelColor(x, y, x < 2 ? QColor(1, 2, 3) : QColor(4, 5, 6));
      }
    };
    return recipe;
  }
  PackTest() : game(Recipe()) {}
  TForm1& F() { return *game.form; }
  fixture::Game game;
};

TEST_F(PackTest, OpenAssetsMakesTheLongLivedPictures) {
  ASSERT_EQ(F().Tag, 0);
  EXPECT_EQ(F().BackBuffer->Width(), 640);
  EXPECT_EQ(F().MiniBoard->Width(), 184);
  EXPECT_EQ(F().MiniBoard->Pixel(5, 5), kWhite);  // a new picture starts white
  EXPECT_EQ(F().TallyIcon->Width(), 8);
  EXPECT_EQ(F().TallyIcon->Pixel(3, 3), ItemColour(ItemIndex(ofsTallyIcon)));
  EXPECT_EQ(F().TurnMarker->Width(), 12);
  EXPECT_EQ(F().TurnMarker->Height(), 66);
  EXPECT_EQ(F().TurnMarker->Pixel(11, 65), ItemColour(ItemIndex(ofsBoardScreen)));
  EXPECT_TRUE(F().G_Timer.Enabled());
}

TEST_F(PackTest, LoadScreenTakesThePicturesSizeAndPixels) {
  F().LoadScreen(ofsTitle);
  EXPECT_EQ(F().BackBuffer->Pixel(639, 479), ItemColour(ItemIndex(ofsTitle)));
  F().LoadScreen(ofsLossBanner);
  EXPECT_EQ(F().BackBuffer->Width(), 407);
  EXPECT_EQ(F().BackBuffer->Height(), 50);
}

TEST_F(PackTest, CopyPackRectScalesAndClipsAtEveryEdge) {
  plat::Bitmap& screen = F().ImageBa;
  const uint32_t before = screen.Pixel(0, 0);
  // 4x2 source stretched to 8x2: each source column twice.
  F().CopyPackRect(Rect{0, 0, 4, 2}, Rect{100, 100, 108, 102}, ofsPartsSheet, 0);
  EXPECT_EQ(screen.Pixel(103, 101), 0x010203u);
  EXPECT_EQ(screen.Pixel(104, 101), 0x040506u);
  // Destination partly off every edge: the part on the picture is drawn, no crash.
  F().CopyPackRect(Rect{0, 0, 30, 30}, Rect{-10, -10, 20, 20}, ofsLogo, 0);
  F().CopyPackRect(Rect{0, 0, 30, 30}, Rect{630, 470, 660, 500}, ofsLogo, 0);
  EXPECT_EQ(screen.Pixel(0, 0), ItemColour(ItemIndex(ofsLogo)));
  EXPECT_EQ(screen.Pixel(639, 479), ItemColour(ItemIndex(ofsLogo)));
  (void)before;
  // A source beyond the picture leaves the destination as it was.
  F().BackBuffer->Image().fill(Qt::white);
  F().CopyPackRect(Rect{290, 30, 310, 50}, Rect{0, 0, 20, 20}, ofsLogo, 1);  // logo is 300x40
  EXPECT_EQ(F().BackBuffer->Pixel(5, 5), ItemColour(ItemIndex(ofsLogo)));
  EXPECT_EQ(F().BackBuffer->Pixel(15, 5), kWhite);
  EXPECT_EQ(F().BackBuffer->Pixel(5, 15), kWhite);
}

TEST_F(PackTest, DrawPackSpriteKeysTheCutOutsTopLeftColour) {
  plat::Bitmap& screen = F().ImageBa;
  const uint32_t ground = 0x090909;
  screen.Image().fill(QColor(9, 9, 9));
  F().DrawPackSprite(Rect{50, 0, 100, 50}, Rect{10, 10, 60, 60}, ofsPieces, 0);
  EXPECT_EQ(screen.Pixel(10, 10), ground);  // the key colour is see-through
  EXPECT_EQ(screen.Pixel(59, 59), ground);
  EXPECT_EQ(screen.Pixel(20, 20), 0xC80000u);
  EXPECT_EQ(screen.Pixel(21, 20), 0xC80000u);

  // Scaled up before keying: each source pixel becomes 2x2.
  screen.Image().fill(QColor(9, 9, 9));
  F().DrawPackSprite(Rect{50, 0, 100, 50}, Rect{0, 0, 100, 100}, ofsPieces, 0);
  EXPECT_EQ(screen.Pixel(20, 20), 0xC80000u);
  EXPECT_EQ(screen.Pixel(23, 21), 0xC80000u);
  EXPECT_EQ(screen.Pixel(24, 20), ground);

  // A cut-out whose corner is not the background keys out the corner's colour instead.
  screen.Image().fill(QColor(9, 9, 9));
  F().DrawPackSprite(Rect{60, 10, 70, 20}, Rect{0, 0, 10, 10}, ofsPieces, 0);
  EXPECT_EQ(screen.Pixel(0, 0), ground);
  EXPECT_EQ(screen.Pixel(1, 0), ground);
  EXPECT_EQ(screen.Pixel(2, 0), 0x00FF00u);

  // A cut from beyond the sheet's edge is all white, its own key: it draws nothing.
  screen.Image().fill(QColor(9, 9, 9));
  F().DrawPackSprite(Rect{350, 0, 400, 50}, Rect{0, 0, 50, 50}, ofsPieces, 0);
  EXPECT_EQ(screen.Pixel(25, 25), ground);
}

TEST_F(PackTest, LoadPictureKinds) {
  F().LoadPicture(ofsPicture1, 1);
  EXPECT_EQ(F().ImageCG.Width(), 640);
  EXPECT_EQ(F().ImageCG.Height(), 900);
  EXPECT_EQ(F().ImageCG.Pixel(0, 899), ItemColour(ItemIndex(ofsPicture1)));

  F().BackBuffer->Image().fill(Qt::white);
  F().LoadPicture(ofsBoardBack2, 3);
  EXPECT_EQ(F().BackBuffer->Pixel(12, 34), kWhite);
  EXPECT_EQ(F().BackBuffer->Pixel(13, 35), ItemColour(ItemIndex(ofsBoardBack2)));
  EXPECT_EQ(F().BackBuffer->Pixel(421, 443), ItemColour(ItemIndex(ofsBoardBack2)));
  EXPECT_EQ(F().BackBuffer->Pixel(422, 444), kWhite);

  F().LoadPicture(ofsLogo, 2);
  EXPECT_EQ(F().BackBuffer->Pixel(0, 0), ItemColour(ItemIndex(ofsLogo)));
  for (int kind : {0, 4, 99}) {
    F().BackBuffer->Image().fill(Qt::white);
    F().LoadPicture(ofsLogo, kind);
    EXPECT_EQ(F().BackBuffer->Pixel(0, 0), kWhite) << kind;
  }
}

TEST_F(PackTest, AnOffsetWithoutAPictureFailsWithAClearError) {
  try {
    F().LoadScreen(ofsLogo + 7);
    FAIL() << "no error";
  } catch (const plat::PackError& e) {
    EXPECT_NE(std::string(e.what()).find("offset 7"), std::string::npos) << e.what();
  }
  // The pack position does not matter to the next read.
  F().LoadScreen(ofsGallery);
  EXPECT_EQ(F().BackBuffer->Pixel(1, 1), ItemColour(ItemIndex(ofsGallery)));
}

TEST(LoadScript, ReadsTheTextSectionToTheEndOfTheFile) {
  fixture::PackRecipe recipe;
  recipe.script = std::string("*rinoha_0\r\n<B>\r0\n\r\nlast") + std::string("\0tail\r\n", 7);
  fixture::Game game(recipe);
  const plat::StringList& lines = *game.form->ScriptLines;
  ASSERT_EQ(lines.Count(), 5);
  EXPECT_EQ(lines.Get(0), "*rinoha_0");
  EXPECT_EQ(lines.Get(2), "0");
  EXPECT_EQ(lines.Get(3), "");
  EXPECT_EQ(lines.Get(4), "last");  // the NUL ended the text
  EXPECT_THROW(lines.Get(5), plat::ListIndexError);

  // The hidden reload command replaces every line.
  game.form->ScriptLines->Add("extra");
  game.form->TEXT1Click();
  EXPECT_EQ(game.form->ScriptLines->Count(), 5);
}

TEST(LoadScript, APackCutShortBeforeTheScriptIsAClearError) {
  fixture::TempGameDir dir(false);
  std::vector<uint8_t> pack = fixture::BuildPack();
  pack.resize(ofsScript - 100);
  dir.WriteFile("data/towareze.red", pack);
  plat::SimHost host(dir.Path());
  TForm1 form(host);
  form.Create();
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_TRUE(host.messages[0].contains(QStringLiteral("before the script"))) << host.messages[0].toStdString();
  // The window stays open and inert.
  EXPECT_FALSE(form.G_Timer.Enabled());
  host.Advance(5000);
  EXPECT_EQ(host.frames.size(), 0u);
  EXPECT_EQ(host.messages.size(), 1u);
}

}  // namespace
