// Pointer input on the game screen, scene by scene, on the simulated host with a fixture
// pack whose button sheets have one flat colour per cut-out, so every look is a pixel.
#include <gtest/gtest.h>

#include <QPainter>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/screen_reader.h"
#include "tests/support/fixture_pack.h"

namespace {

using fixture::ItemColour;
using fixture::ItemIndex;
using plat::MouseButton;

// ---- the fixture pack's button sheets

// Title buttons: look s (0 normal, 1 pressed, 2 hover) of the button in row r.
uint32_t TitleCell(int s, int r) { return 0x100000u * uint32_t(s + 1) | 0x1000u * uint32_t(r + 1) | 0x77u; }
// Order choice sheet: band 0 heading, 1 plain, 2 hover, 3 pressed; column i 0 left, 1 right.
uint32_t OrderCell(int band, int i) { return (0x800000u + 0x100000u * uint32_t(band)) | 0x4000u * uint32_t(i + 1) | 0x33u; }
constexpr uint32_t kPassNormal = 0xAA0001, kPassPressed = 0xAA0002, kPassMark = 0xAA0003, kPassRest = 0xAA0004;
constexpr uint32_t kPageNormal = 0xBB0001, kPagePressed = 0xBB0002, kPageKey = 0x00FF00;
constexpr uint32_t kThumb1 = 0xCC0001, kThumb2 = 0xCC0002;
uint32_t Portrait(int v, bool lit) { return 0xDD0000u | (lit ? 0x10u : 0u) | uint32_t(v); }

const uint32_t kTitleBack = ItemColour(ItemIndex(ofsTitle));

void Fill(QImage& img, int l, int t, int r, int b, uint32_t rgb) {
  QPainter p(&img);
  p.fillRect(QRect(l, t, r - l, b - t), QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
}

fixture::PackRecipe ButtonPack() {
  fixture::PackRecipe recipe;
  recipe.paint = [](int index, QImage& img) {
    if (index == ItemIndex(ofsTitleButtons)) {
      for (int s = 0; s < 3; ++s)
        for (int r = 0; r < 5; ++r) Fill(img, 98 * s, 25 * r, 98 * s + 98, 25 * r + 25, TitleCell(s, r));
    } else if (index == ItemIndex(ofsOrderChoice)) {
      const int bands[5] = {0, 30, 100, 170, 240};
      for (int b = 0; b < 4; ++b)
        for (int i = 0; i < 2; ++i) Fill(img, 120 * i, bands[b], 120 * i + 120, bands[b + 1], OrderCell(b, i));
    } else if (index == ItemIndex(ofsPassButton)) {
      Fill(img, 0, 0, 80, 24, kPassNormal);
      Fill(img, 0, 24, 80, 48, kPassPressed);
      Fill(img, 0, 48, 74, 66, kPassMark);
      Fill(img, 74, 48, 80, 66, kPassRest);
    } else if (index == ItemIndex(ofsPageButton)) {
      // Each 70x20 look has a key-coloured strip on its left, the corner included.
      for (int y = 0; y < 80; y += 40) {
        Fill(img, 0, y, 70, y + 20, kPageNormal);
        Fill(img, 0, y + 20, 70, y + 40, kPagePressed);
        Fill(img, 0, y, 10, y + 40, kPageKey);
      }
    } else if (index == ItemIndex(ofsPartsSheet)) {
      for (int v = 0; v < 2; ++v) {
        Fill(img, 150 * v, 0, 150 * v + 150, 150, Portrait(v, false));
        Fill(img, 150 * v, 150, 150 * v + 150, 300, Portrait(v, true));
      }
      Fill(img, 300, 229, 374, 303, kThumb1);
      Fill(img, 374, 229, 448, 303, kThumb2);
    }
  };
  return recipe;
}

std::vector<std::string> Effects(const plat::SimHost& host) {
  std::vector<std::string> names;
  for (const auto& s : host.sounds) names.push_back(s.path.substr(s.path.rfind('/') + 1));
  return names;
}
using Names = std::vector<std::string>;

// A game on the fixture pack, driven to the title's ready state.
struct PointerTest : ::testing::Test {
  explicit PointerTest(bool gallerySeen = false) : game(ButtonPack()) {
    game.host.Advance(600);  // past the logo, before the title's entry
    if (gallerySeen) F().State.PictureSeen[2] = 1;
    game.ToTitle();
    EXPECT_EQ(F().State.Scene, scTitle);
    EXPECT_FALSE(F().G_Timer.Enabled());
  }
  TForm1& F() { return *game.form; }
  plat::SimHost& H() { return game.host; }
  uint32_t Screen(int x, int y) { return F().ImageBa.Pixel(x, y); }
  uint32_t Back(int x, int y) { return F().BackBuffer->Pixel(x, y); }
  // Runs the pending scene change to its ready state.
  void Settle() {
    H().RunUntilIdle();
    ASSERT_FALSE(F().G_Timer.Enabled());
  }
  void ToOrderChoice() {
    H().Click(300, 235);
    Settle();
    ASSERT_EQ(F().State.Scene, scOrderChoice);
  }
  void ToHeroineChoice() {
    ToOrderChoice();
    H().Click(250, 250);
    Settle();
    ASSERT_EQ(F().State.Scene, scHeroineChoice);
    H().sounds.clear();
  }
  // Puts the game on a scene without its entry (for the scenes whose layers come later).
  void Enter(int32_t scene) {
    F().State.Scene = scene;
    F().State.HitCode = 0;
    H().sounds.clear();
  }
  fixture::Game game;
};

// ---- hit tests

TEST(BoardCoord, CellsAndGridLinesToTheirInclusiveEdges) {
  struct Case {
    int value, axis, cell;
  };
  const Case cases[] = {
      {13, 1, 0},  {14, 1, 1},  {64, 1, 1},  {65, 1, 2},  {421, 1, 8}, {422, 1, 0}, {-5, 1, 0},  {100000, 1, 0},
      {35, 2, 0},  {36, 2, 1},  {86, 2, 1},  {87, 2, 2},  {443, 2, 8}, {444, 2, 0}, {-36, 2, 0},
      {200, 0, 0}, {200, 3, 0}, {200, -1, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(TForm1::BoardCoord(c.value, c.axis), c.cell) << c.value << " axis " << c.axis;
}

TEST(ThumbPos, GalleryPlacesAndSheetCells) {
  EXPECT_EQ(TForm1::ThumbPos(1, 3).x, 58);
  EXPECT_EQ(TForm1::ThumbPos(1, 3).y, 45);
  EXPECT_EQ(TForm1::ThumbPos(2, 3).x, 283);
  EXPECT_EQ(TForm1::ThumbPos(2, 3).y, 120);
  EXPECT_EQ(TForm1::ThumbPos(1, 0).x, 300);
  EXPECT_EQ(TForm1::ThumbPos(2, 7).x, 374);
  EXPECT_EQ(TForm1::ThumbPos(2, 7).y, 229);
}

TEST_F(PointerTest, HitAreasToTheirInclusiveEdges) {
  struct Case {
    int32_t scene;
    int x, y;
    int32_t code;
    bool seen = false;
  };
  const Case cases[] = {
      // The title's bands are 26 pixels high, and not the rows the buttons are drawn in.
      {scTitle, 273, 225, hcStart}, {scTitle, 371, 250, hcStart}, {scTitle, 272, 230, 0}, {scTitle, 372, 230, 0},
      {scTitle, 300, 224, 0}, {scTitle, 300, 251, 0}, {scTitle, 300, 302, 0, true}, {scTitle, 300, 303, 0, false},
      {scTitle, 300, 303, hcGallery, true}, {scTitle, 371, 328, hcGallery, true}, {scTitle, 300, 328, 0, false},
      {scTitle, 300, 329, hcExit}, {scTitle, 273, 354, hcExit}, {scTitle, 300, 355, 0},
      // Heroine choice: a heroine number, 2 for none.
      {scHeroineChoice, 140, 150, 0}, {scHeroineChoice, 290, 300, 0}, {scHeroineChoice, 291, 200, 2},
      {scHeroineChoice, 349, 200, 2}, {scHeroineChoice, 350, 150, 1}, {scHeroineChoice, 500, 300, 1},
      {scHeroineChoice, 501, 300, 2}, {scHeroineChoice, 200, 149, 2}, {scHeroineChoice, 200, 301, 2},
      {scStory, 540, 435, hcNextPage}, {scStory, 629, 454, hcNextPage}, {scStory, 630, 440, 0},
      {scStory, 539, 440, 0}, {scStory, 600, 455, 0}, {scStory, 600, 434, 0},
      {scOrderChoice, 200, 223, hcOrderRandom}, {scOrderChoice, 288, 289, hcOrderRandom}, {scOrderChoice, 199, 250, 0},
      {scOrderChoice, 289, 250, 0}, {scOrderChoice, 350, 250, 0}, {scOrderChoice, 351, 223, hcOrderFirst},
      {scOrderChoice, 438, 289, hcOrderFirst}, {scOrderChoice, 439, 250, 0}, {scOrderChoice, 250, 222, 0},
      {scOrderChoice, 400, 290, 0},
      {scMatch, 336, 450, hcPass}, {scMatch, 414, 472, hcPass}, {scMatch, 335, 460, 0}, {scMatch, 415, 460, 0},
      {scMatch, 380, 449, 0}, {scMatch, 380, 473, 0},
      // Scenes without buttons.
      {scGallery, 300, 235, 0}, {scMatchSetup, 300, 235, 0}, {scEnding, 560, 440, 0}, {scPicture, 380, 460, 0},
  };
  for (const Case& c : cases) {
    F().State.Scene = c.scene;
    F().State.PictureSeen[1] = 0;
    F().State.PictureSeen[2] = c.seen ? 1 : 0;
    EXPECT_EQ(F().HitArea(c.x, c.y), c.code) << "scene " << c.scene << " at " << c.x << "," << c.y;
  }
  F().State.Scene = scTitle;
  F().State.PictureSeen[1] = 1;  // either picture shows the gallery
  EXPECT_EQ(F().HitArea(300, 310), hcGallery);
}

// ---- button looks

struct DrawButtonTest : PointerTest {
  static constexpr uint32_t kScreenMark = 0x010101, kBackMark = 0x020202;
  // Fills both surfaces with marks, then draws.
  void Draw(int32_t value, int32_t kind) {
    F().ImageBa.Image().fill(QColor(1, 1, 1));
    F().BackBuffer->Image().fill(QColor(2, 2, 2));
    F().DrawButton(value, kind);
  }
};

TEST_F(DrawButtonTest, TitleButtonsNormalToBackBufferPressedAndHoverToTheScreen) {
  const int rows[][2] = {{hcStart, 0}, {hcGallery, 3}, {hcExit, 4}};
  for (auto [kind, r] : rows) {
    const int top = 225 + 25 * r;
    SCOPED_TRACE(kind);
    Draw(bsNormal, kind);
    EXPECT_EQ(Back(273, top), TitleCell(0, r));
    EXPECT_EQ(Back(370, top + 24), TitleCell(0, r));
    EXPECT_EQ(Back(272, top), kBackMark);
    EXPECT_EQ(Back(273, top + 25), kBackMark);
    EXPECT_EQ(Screen(300, top + 5), kScreenMark);
    for (int s : {bsPressed, bsHover}) {
      Draw(s, kind);
      EXPECT_EQ(Screen(273, top), TitleCell(s, r));
      EXPECT_EQ(Screen(370, top + 24), TitleCell(s, r));
      EXPECT_EQ(Screen(371, top), kScreenMark);
      EXPECT_EQ(Screen(300, top - 1), kScreenMark);
      EXPECT_EQ(Back(300, top + 5), kBackMark);
    }
  }
}

TEST_F(DrawButtonTest, PageButtonIsKeyedOnTheScreen) {
  for (int s : {0, 1}) {
    Draw(s, hcNextPage);
    const uint32_t look = s == 0 ? kPageNormal : kPagePressed;
    EXPECT_EQ(Screen(550, 435), look);
    EXPECT_EQ(Screen(609, 454), look);
    EXPECT_EQ(Screen(540, 435), kScreenMark);  // the key-coloured strip lets the screen show
    EXPECT_EQ(Screen(549, 454), kScreenMark);
    EXPECT_EQ(Screen(610, 440), kScreenMark);
    EXPECT_EQ(Screen(560, 455), kScreenMark);
    EXPECT_EQ(Back(560, 440), kBackMark);
  }
}

TEST_F(DrawButtonTest, GalleryThumbnailOfThePictureShown) {
  F().State.PictureNo = 1;
  Draw(0, 6);
  EXPECT_EQ(Back(58, 45), kThumb1);
  EXPECT_EQ(Back(131, 118), kThumb1);
  EXPECT_EQ(Back(132, 118), kBackMark);
  EXPECT_EQ(Back(58, 44), kBackMark);
  EXPECT_EQ(Screen(60, 50), kScreenMark);
  F().State.PictureNo = 2;
  Draw(0, 6);
  EXPECT_EQ(Back(283, 120), kThumb2);
  EXPECT_EQ(Back(356, 193), kThumb2);
  EXPECT_EQ(Back(357, 193), kBackMark);
  EXPECT_EQ(Back(100, 100), kBackMark);
}

TEST_F(DrawButtonTest, PassButtonStatesAndTheComputersPassMark) {
  Draw(0, hcPass);
  EXPECT_EQ(Screen(335, 449), kPassNormal);
  EXPECT_EQ(Screen(414, 472), kPassNormal);
  EXPECT_EQ(Screen(415, 472), kScreenMark);
  EXPECT_EQ(Screen(335, 473), kScreenMark);
  Draw(1, hcPass);
  EXPECT_EQ(Screen(335, 449), kPassPressed);
  EXPECT_EQ(Screen(414, 472), kPassPressed);
  Draw(2, hcPass);
  EXPECT_EQ(Screen(337, 9), kPassMark);
  EXPECT_EQ(Screen(410, 26), kPassMark);
  EXPECT_EQ(Screen(411, 26), kScreenMark);  // 74 wide: the sheet's last 6 columns stay unread
  EXPECT_EQ(Screen(336, 9), kScreenMark);
  EXPECT_EQ(Screen(337, 27), kScreenMark);
  EXPECT_EQ(Screen(380, 460), kScreenMark);  // the button itself is not drawn
  EXPECT_EQ(Back(380, 20), kBackMark);
}

TEST_F(DrawButtonTest, OrderChoiceWholeControlHoverPressedAndPlain) {
  Draw(1, 12);  // the heading and both plain options, into BackBuffer
  EXPECT_EQ(Back(200, 100), OrderCell(0, 0));
  EXPECT_EQ(Back(439, 129), OrderCell(0, 1));
  EXPECT_EQ(Back(440, 129), kBackMark);
  EXPECT_EQ(Back(182, 220), OrderCell(1, 0));
  EXPECT_EQ(Back(301, 289), OrderCell(1, 0));
  EXPECT_EQ(Back(302, 250), kBackMark);  // the gap between the options
  EXPECT_EQ(Back(330, 220), OrderCell(1, 1));
  EXPECT_EQ(Back(449, 289), OrderCell(1, 1));
  EXPECT_EQ(Back(450, 289), kBackMark);
  EXPECT_EQ(Screen(250, 250), kScreenMark);

  // Hover (HitCode 0) and pressed (HitCode above 0) looks, over the restored plain control.
  struct Case {
    int32_t value, hitCode;
    uint32_t left, right;
  };
  const Case cases[] = {
      {hcOrderRandom, 0, OrderCell(2, 0), kBackMark},    {hcOrderFirst, 0, kBackMark, OrderCell(2, 1)},
      {hcOrderRandom, 17, OrderCell(3, 0), kBackMark},   {hcOrderFirst, 18, kBackMark, OrderCell(3, 1)},
      {hcOrderFirst, 1, kBackMark, OrderCell(3, 1)},     {0, 0, kBackMark, kBackMark},
      {hcNextPage, 0, kBackMark, kBackMark},             {1, 0, kBackMark, kBackMark},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    F().State.HitCode = c.hitCode;
    // BackBuffer holds the plain control; the screen starts marked.
    F().BackBuffer->Image().fill(QColor(2, 2, 2));
    F().ImageBa.Image().fill(QColor(1, 1, 1));
    if (c.value == 1) {
      F().DrawButton(c.value, 12);  // value 1 is the whole control, into BackBuffer only
      EXPECT_EQ(Screen(250, 250), kScreenMark);
      continue;
    }
    F().DrawButton(c.value, 12);
    EXPECT_EQ(Screen(182, 220), c.left);
    EXPECT_EQ(Screen(301, 289), c.left);
    EXPECT_EQ(Screen(330, 220), c.right);
    EXPECT_EQ(Screen(449, 289), c.right);
    EXPECT_EQ(Screen(310, 250), kBackMark);  // (182,220)-(450,290) restored from BackBuffer
    EXPECT_EQ(Screen(181, 250), kScreenMark);
    EXPECT_EQ(Screen(450, 250), kScreenMark);
    EXPECT_EQ(Screen(250, 219), kScreenMark);
    EXPECT_EQ(Screen(250, 290), kScreenMark);
  }
}

TEST_F(DrawButtonTest, OtherKindsDrawNothing) {
  for (int kind : {0, 2, 7, 8, 10, 11, 13, 17, -1}) {
    for (int value : {0, 1, 2}) {
      Draw(value, kind);
      for (auto [x, y] : {std::pair{300, 235}, {560, 440}, {380, 460}, {380, 20}, {250, 250}, {60, 50}}) {
        EXPECT_EQ(Screen(x, y), kScreenMark) << kind;
        EXPECT_EQ(Back(x, y), kBackMark) << kind;
      }
    }
  }
}

// ---- title

TEST_F(PointerTest, TitleHoverLightsTheButtonUnderThePointerAndRestoresTheRest) {
  EXPECT_EQ(Screen(300, 230), TitleCell(0, 0));
  EXPECT_EQ(Screen(300, 330), TitleCell(0, 4));
  EXPECT_EQ(Screen(300, 310), kTitleBack);  // nothing seen: no gallery button

  H().Move(300, 230);
  EXPECT_EQ(Screen(300, 230), TitleCell(2, 0));
  EXPECT_EQ(Screen(300, 330), TitleCell(0, 4));
  H().Move(300, 352);  // the exit band reaches below the drawn row
  EXPECT_EQ(Screen(300, 330), TitleCell(2, 4));
  EXPECT_EQ(Screen(300, 230), TitleCell(0, 0));
  EXPECT_EQ(Screen(300, 352), kTitleBack);
  H().Move(300, 310);  // the hidden gallery's band lights nothing
  EXPECT_EQ(Screen(300, 330), TitleCell(0, 4));
  EXPECT_EQ(Screen(300, 310), kTitleBack);
  H().Move(300, 230);
  H().Move(100, 100);
  EXPECT_EQ(Screen(300, 230), TitleCell(0, 0));
  EXPECT_EQ(F().State.HitCode, 0);
  EXPECT_TRUE(H().sounds.empty());
}

TEST_F(PointerTest, TitleHiddenGalleryTakesNoPress) {
  H().Press(300, 310);
  EXPECT_EQ(F().State.HitCode, 0);
  EXPECT_EQ(Screen(300, 310), kTitleBack);
  H().Release(300, 310);
  EXPECT_EQ(F().State.Scene, scTitle);
  EXPECT_FALSE(F().G_Timer.Enabled());
  EXPECT_TRUE(H().sounds.empty());
}

TEST_F(PointerTest, TitleStartRunsOnTheReleaseWhereverItIs) {
  H().Press(300, 235);
  EXPECT_EQ(F().State.HitCode, hcStart);
  EXPECT_EQ(Screen(300, 235), TitleCell(1, 0));
  EXPECT_EQ(Effects(H()), Names{"re_1.wav"});
  H().Move(300, 340);  // ignored while a button is pressed: no hover on exit
  EXPECT_EQ(Screen(300, 235), TitleCell(1, 0));
  EXPECT_EQ(Screen(300, 340), TitleCell(0, 4));
  H().Release(600, 20);
  EXPECT_EQ(F().State.HitCode, 0);
  EXPECT_EQ(F().State.Scene, scOrderChoice);
  EXPECT_TRUE(F().G_Timer.Enabled());
  EXPECT_EQ(Screen(300, 235), TitleCell(1, 0));  // the pressed look stays until the wipe
  Settle();
  EXPECT_EQ(F().State.Scene, scOrderChoice);
}

TEST_F(PointerTest, TitleExitEndsTheProgram) {
  H().Press(300, 354);
  EXPECT_EQ(Screen(300, 340), TitleCell(1, 4));
  H().Release(300, 354);
  EXPECT_TRUE(H().Closed());
}

TEST_F(PointerTest, TitleRightButtonNeverActsButMovesStillHighlight) {
  H().Press(300, 235, MouseButton::Right);
  EXPECT_EQ(F().State.HitCode, 0);
  EXPECT_EQ(Screen(300, 235), TitleCell(0, 0));
  H().Move(300, 235);  // with the right button held
  EXPECT_EQ(Screen(300, 235), TitleCell(2, 0));
  H().Release(300, 235, MouseButton::Right);
  H().Press(300, 235, MouseButton::Middle);
  H().Release(300, 235, MouseButton::Middle);
  EXPECT_EQ(F().State.Scene, scTitle);
  EXPECT_FALSE(F().G_Timer.Enabled());
  EXPECT_TRUE(H().sounds.empty());

  // A left press followed by a right release: the right release changes nothing, the
  // left one still runs the command.
  H().Press(300, 235);
  H().Release(300, 235, MouseButton::Right);
  EXPECT_EQ(F().State.HitCode, hcStart);
  EXPECT_EQ(F().State.Scene, scTitle);
  H().Release(300, 235);
  EXPECT_EQ(F().State.Scene, scOrderChoice);
}

struct GalleryTitleTest : PointerTest {
  GalleryTitleTest() : PointerTest(/*gallerySeen=*/true) {}
};

TEST_F(GalleryTitleTest, SeenGalleryButtonLightsPressesAndOpensTheGallery) {
  EXPECT_EQ(Back(300, 300), TitleCell(0, 3));
  H().Move(300, 303);
  EXPECT_EQ(Screen(300, 300), TitleCell(2, 3));
  H().Press(300, 328);
  EXPECT_EQ(Screen(300, 310), TitleCell(1, 3));
  EXPECT_EQ(Effects(H()), Names{"re_1.wav"});
  H().Release(0, 0);
  EXPECT_EQ(F().State.Scene, scGallery);
  EXPECT_EQ(F().State.Route, rtNone);
  EXPECT_TRUE(F().G_Timer.Enabled());
}

// ---- turn-order choice

TEST_F(PointerTest, OrderChoiceHoverThenPressedLookAndReleaseStoresTheMode) {
  ToOrderChoice();
  EXPECT_EQ(Screen(210, 110), OrderCell(0, 0));
  EXPECT_EQ(Screen(250, 250), OrderCell(1, 0));
  EXPECT_EQ(Screen(400, 250), OrderCell(1, 1));
  H().sounds.clear();

  H().Move(250, 250);
  EXPECT_EQ(Screen(185, 222), OrderCell(2, 0));  // the whole option, also outside its band
  EXPECT_EQ(Screen(400, 250), OrderCell(1, 1));
  H().Move(400, 250);
  EXPECT_EQ(Screen(250, 250), OrderCell(1, 0));
  EXPECT_EQ(Screen(400, 250), OrderCell(2, 1));
  H().Move(190, 250);  // over the drawn option, outside its band: both plain
  EXPECT_EQ(Screen(190, 250), OrderCell(1, 0));
  EXPECT_EQ(Screen(400, 250), OrderCell(1, 1));
  EXPECT_TRUE(H().sounds.empty());

  H().Move(400, 250);
  H().Press(400, 250);
  EXPECT_EQ(F().State.HitCode, hcOrderFirst);
  EXPECT_EQ(Screen(400, 250), OrderCell(3, 1));
  EXPECT_EQ(Screen(250, 250), OrderCell(1, 0));
  EXPECT_EQ(Effects(H()), Names{"re_1.wav"});
  H().Move(250, 250);  // ignored: no hover while pressed
  EXPECT_EQ(Screen(400, 250), OrderCell(3, 1));
  EXPECT_EQ(Screen(250, 250), OrderCell(1, 0));
  H().Release(250, 250);  // over the other option: the pressed one counts
  EXPECT_EQ(F().State.OrderMode, 2);
  EXPECT_EQ(F().State.HitCode, 0);
  EXPECT_EQ(F().State.Scene, scHeroineChoice);
  EXPECT_EQ(F().State.Route, rtNone);
  EXPECT_TRUE(F().G_Timer.Enabled());
}

TEST_F(PointerTest, OrderChoiceLeftIsRandomAndAMissDoesNothing) {
  ToOrderChoice();
  H().sounds.clear();
  H().Click(350, 250);  // between the options
  H().Click(200, 222);
  EXPECT_EQ(F().State.Scene, scOrderChoice);
  EXPECT_FALSE(F().G_Timer.Enabled());
  EXPECT_TRUE(H().sounds.empty());
  EXPECT_EQ(Screen(250, 250), OrderCell(1, 0));

  H().Press(200, 223);
  H().Release(639, 479);
  EXPECT_EQ(F().State.OrderMode, 1);
  EXPECT_EQ(F().State.Scene, scHeroineChoice);
}

// ---- heroine choice

TEST_F(PointerTest, HeroinePressOnOneReleaseOverTheOtherPicksTheOther) {
  ToHeroineChoice();
  EXPECT_EQ(F().State.Heroine, 2);
  H().Press(200, 200);
  EXPECT_EQ(F().State.HitCode, 0);  // tracking goes on while the button is held
  EXPECT_EQ(F().State.Heroine, 0);
  EXPECT_EQ(F().State.Chapter, 0);
  EXPECT_EQ(Effects(H()), Names{"re_1.wav"});
  H().Move(400, 200);
  EXPECT_EQ(F().State.Heroine, 1);
  EXPECT_EQ(Screen(400, 200), Portrait(1, true));
  EXPECT_EQ(Screen(200, 200), Portrait(0, false));
  H().Release(400, 200);
  EXPECT_EQ(F().State.HitCode, 0);
  EXPECT_EQ(F().State.Scene, scStory);
  EXPECT_EQ(F().State.Route, rtHeroine);
  EXPECT_EQ(F().State.Heroine, 1);
  EXPECT_EQ(Effects(H()), Names{"re_1.wav"});
}

TEST_F(PointerTest, HeroinePressBesideThenReleaseOverAPortraitStartsIt) {
  ToHeroineChoice();
  H().Press(320, 200);  // between the portraits: silent
  EXPECT_TRUE(H().sounds.empty());
  EXPECT_EQ(F().State.Heroine, 2);
  H().Move(140, 300);
  EXPECT_EQ(Screen(140, 299), Portrait(0, true));
  H().Release(140, 300);
  EXPECT_EQ(F().State.Scene, scStory);
  EXPECT_EQ(F().State.Heroine, 0);
  EXPECT_TRUE(H().sounds.empty());
}

TEST_F(PointerTest, HeroineReleaseAwayFromBothStartsNothing) {
  ToHeroineChoice();
  H().Press(450, 160);
  EXPECT_EQ(Screen(450, 160), Portrait(1, false));  // a press draws no highlight itself
  H().Move(320, 400);
  H().Release(320, 400);
  EXPECT_EQ(F().State.Scene, scHeroineChoice);
  EXPECT_EQ(F().State.Heroine, 2);
  EXPECT_FALSE(F().G_Timer.Enabled());
  EXPECT_EQ(Screen(200, 200), Portrait(0, false));
  EXPECT_EQ(Screen(450, 160), Portrait(1, false));
  // The next click still works.
  H().Move(200, 200);
  H().Click(200, 200);
  EXPECT_EQ(F().State.Scene, scStory);
  EXPECT_EQ(F().State.Heroine, 0);
}

// ---- story, ending, gallery

TEST_F(PointerTest, StoryPageButtonTakesThePressElsewhereNothing) {
  Enter(scStory);
  F().ImageBa.Image().fill(QColor(1, 1, 1));
  H().Press(100, 100);
  EXPECT_EQ(F().State.HitCode, 0);
  EXPECT_TRUE(H().sounds.empty());
  H().Release(100, 100);

  H().Press(629, 454);
  EXPECT_EQ(F().State.HitCode, hcNextPage);
  EXPECT_EQ(Screen(560, 440), kPagePressed);
  EXPECT_EQ(Screen(545, 440), 0x010101u);  // keyed strip
  EXPECT_EQ(Effects(H()), Names{"re_1.wav"});
  H().Release(10, 10);
  EXPECT_EQ(F().State.HitCode, 0);
}

TEST_F(PointerTest, EndingReleaseAnywhereReturnsToTheTitle) {
  Enter(scEnding);
  H().Press(5, 5);
  EXPECT_TRUE(H().sounds.empty());
  EXPECT_FALSE(F().G_Timer.Enabled());
  H().Release(600, 470);
  EXPECT_EQ(F().State.Scene, scTitle);
  EXPECT_TRUE(F().G_Timer.Enabled());
  Settle();
  EXPECT_EQ(Screen(300, 230), TitleCell(0, 0));
}

// A left press on the gallery away from any thumbnail (here none: no picture seen) does
// nothing; the thumbnails' clicks and the gallery's right button are tested with the
// pictures (tests/story/picture_test.cpp).
TEST_F(PointerTest, GalleryTakesNoLeftPressAwayFromTheThumbnails) {
  Enter(scGallery);
  F().State.HitCode = hcStart;  // left over: the release still clears it
  const QImage before = F().ImageBa.Image();
  H().Move(300, 235);
  H().Press(300, 235);
  H().Release(300, 235);
  EXPECT_EQ(F().State.Scene, scGallery);
  EXPECT_EQ(F().State.HitCode, 0);
  EXPECT_FALSE(F().G_Timer.Enabled());
  EXPECT_TRUE(H().sounds.empty());
  EXPECT_TRUE(F().ImageBa.Image() == before);
}

// ---- board set-up

// The centre of board cell (c, r).
int CellX(int c) { return seen::CellCentre(c, 1).x; }
int CellY(int r) { return seen::CellCentre(1, r).y; }

TEST_F(PointerTest, SetUpColourPressTakesTheColourAndMovesLeaveTheSelection) {
  struct Case {
    int x, y;
    uint8_t colour;
    const char* sound;
  };
  const Case cases[] = {
      {CellX(3), CellY(4), 1, "re_1.wav"}, {CellX(6), CellY(4), 4, "re_1.wav"}, {116, 189, 1, "re_1.wav"},
      {CellX(2), CellY(4), 0, "re_4.wav"}, {CellX(7), CellY(4), 0, "re_4.wav"}, {CellX(4), CellY(5), 0, "re_4.wav"},
      {520, 300, 0, "re_4.wav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    Enter(scMatchSetup);
    F().PieceColour = 0;
    F().FirstMover = 0;
    F().OrderDraw = 0;
    H().Press(c.x, c.y);
    EXPECT_EQ(F().PieceColour, c.colour);
    EXPECT_EQ(F().Rv.SelX, TForm1::BoardCoord(c.x, 1));
    EXPECT_EQ(F().Rv.SelY, TForm1::BoardCoord(c.y, 2));
    EXPECT_EQ(Effects(H()), Names{c.sound});
    EXPECT_EQ(F().State.HitCode, 0);
  }
  // The colour preview's moves do not touch the selected cell.
  F().PieceColour = 0;
  F().Rv.SelX = 7;
  F().Rv.SelY = 7;
  H().Move(CellX(4), CellY(4));
  EXPECT_EQ(F().Rv.SelX, 7);
  EXPECT_EQ(F().Rv.SelY, 7);
}

TEST_F(PointerTest, SetUpExclamationPressPicksTheColumnAndTheFirstMover) {
  struct Case {
    int col, row, orderDraw;
    int phase, firstMover;
    const char* sound;
  };
  const Case cases[] = {
      {3, 6, 1, 3, 1, "re_1.wav"}, {6, 6, 1, 6, 1, "re_1.wav"}, {3, 6, 2, 3, 2, "re_1.wav"},
      {6, 6, 2, 6, 2, "re_1.wav"}, {4, 6, 1, 0, 0, "re_4.wav"}, {3, 5, 1, 0, 0, "re_4.wav"},
      {3, 4, 1, 0, 0, "re_4.wav"},  // a colour cell once the colour is taken
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.col) + "," + std::to_string(c.row) + " draw " + std::to_string(c.orderDraw));
    Enter(scMatchSetup);
    F().PieceColour = 2;
    F().FirstMover = 0;
    F().OrderDraw = c.orderDraw;
    F().Rv.MatchPhase = 0;
    H().Press(CellX(c.col), CellY(c.row));
    EXPECT_EQ(F().Rv.MatchPhase, c.phase);
    EXPECT_EQ(F().FirstMover, c.firstMover);
    EXPECT_EQ(F().PieceColour, 2);
    EXPECT_EQ(Effects(H()), Names{c.sound});
  }
  // Once a mark is picked, presses do nothing at all.
  Enter(scMatchSetup);
  F().FirstMover = 1;
  F().Rv.MatchPhase = 3;
  H().Press(CellX(6), CellY(6));
  EXPECT_EQ(F().Rv.MatchPhase, 3);
  EXPECT_TRUE(H().sounds.empty());
}

TEST_F(PointerTest, SetUpReleases) {
  // The scene's commands; セーブ, ロード and 続きから follow what they can do after every
  // event: on the set-up screen only ロード, while no scene change runs.
  plat::MenuItem* five[] = {&F().Start_Btn1, &F().ReSet_Btn1};
  auto enableAll = [&] {
    for (plat::MenuItem* m : five) m->SetEnabled(true);
  };
  auto savingMenus = [&](bool load) {
    EXPECT_FALSE(F().Save_Btn1.IsEnabled());
    EXPECT_FALSE(F().ReStart_Btn1.IsEnabled());
    EXPECT_EQ(F().Load_Btn1.IsEnabled(), load);
  };
  // The state its press would have left is set by hand: the release of a taken press.
  auto release = [&](int x, int y) {
    F().PressTaken = true;
    H().Release(x, y);
  };

  // No colour yet: the release does nothing.
  Enter(scMatchSetup);
  enableAll();
  F().PieceColour = 0;
  F().OrderDraw = 0;
  release(CellX(3), CellY(4));
  EXPECT_EQ(F().State.Scene, scMatchSetup);
  for (plat::MenuItem* m : five) EXPECT_TRUE(m->IsEnabled());
  savingMenus(true);

  // Player first: the release disables the five commands and enters the match itself.
  Enter(scMatchSetup);
  enableAll();
  F().State.Route = rtHeroine;
  F().State.OrderMode = 2;
  F().PieceColour = 3;
  F().FirstMover = 0;
  release(CellX(5), CellY(4));
  for (plat::MenuItem* m : five) EXPECT_FALSE(m->IsEnabled());
  savingMenus(false);
  EXPECT_EQ(F().FirstMover, 1);
  EXPECT_EQ(F().State.Scene, scMatch);
  EXPECT_EQ(F().State.Route, rtHeroine);  // set directly, not through SetScene
  EXPECT_TRUE(F().G_Timer.Enabled());
  F().G_Timer.SetEnabled(false);

  // Random order: the commands stay enabled and the match is not entered yet.
  Enter(scMatchSetup);
  enableAll();
  F().State.OrderMode = 1;
  F().PieceColour = 3;
  F().FirstMover = 0;
  release(CellX(5), CellY(4));
  for (plat::MenuItem* m : five) EXPECT_TRUE(m->IsEnabled());
  savingMenus(true);
  EXPECT_EQ(F().State.Scene, scMatchSetup);
  EXPECT_FALSE(F().G_Timer.Enabled());

  // A "!" mark picked: only Save is disabled, and the reveal starts at step 6.
  Enter(scMatchSetup);
  enableAll();
  F().OrderDraw = 2;
  F().FirstMover = 2;
  F().State.HitCode = 0;
  release(0, 0);
  EXPECT_FALSE(F().Save_Btn1.IsEnabled());
  for (plat::MenuItem* m : five) EXPECT_TRUE(m->IsEnabled());
  EXPECT_TRUE(F().Koma_Timer.Enabled());
  EXPECT_EQ(F().Koma_Timer.Tag, 6);
  EXPECT_EQ(F().State.HitCode, 0);
  F().Koma_Timer.SetEnabled(false);
}

// ---- match

TEST_F(PointerTest, MatchPressesInThePlayersTurnAndWhenThePlayerMustPass) {
  Enter(scMatch);
  F().Rv.MatchPhase = mpPlayer;
  for (auto& col : F().Rv.Marks)
    for (auto& m : col) m = 0;
  F().Rv.Marks[4][3] = 1;

  // Off the board or on a cell that is no legal move: the refusal sound.
  for (auto [x, y] : {std::pair{CellX(5), CellY(3)}, {13, CellY(3)}, {422, CellY(3)}, {CellX(4), 444}}) {
    H().sounds.clear();
    H().Press(x, y);
    EXPECT_EQ(Effects(H()), Names{"re_4.wav"}) << x << "," << y;
  }
  // A legal cell: no click and no refusal (the piece's own sound comes with its drawing).
  H().sounds.clear();
  H().Press(CellX(4), CellY(3));
  EXPECT_EQ(F().Rv.SelX, 4);
  EXPECT_EQ(F().Rv.SelY, 3);
  for (const std::string& e : Effects(H())) EXPECT_EQ(e, "re_3.wav");
  EXPECT_EQ(F().State.HitCode, 0);

  // The pointer is the hand over a legal cell only.
  H().Move(CellX(4), CellY(3));
  EXPECT_EQ(H().cursor, plat::Cursor::HandPoint);
  H().Move(CellX(5), CellY(3));
  EXPECT_EQ(H().cursor, plat::Cursor::Default);
  H().Move(421, CellY(3));
  EXPECT_EQ(H().cursor, plat::Cursor::Default);

  // Must pass: only the pass button takes the press; other presses are silent.
  F().Rv.MatchPhase = mpPlayerMustPass;
  F().ImageBa.Image().fill(QColor(1, 1, 1));
  H().sounds.clear();
  H().Press(CellX(4), CellY(3));
  EXPECT_TRUE(H().sounds.empty());
  EXPECT_EQ(F().State.HitCode, 0);
  H().Move(CellX(4), CellY(3));
  EXPECT_EQ(H().cursor, plat::Cursor::Default);  // no hand outside the player's turn
  H().Press(336, 450);
  EXPECT_EQ(F().State.HitCode, hcPass);
  EXPECT_EQ(Screen(380, 460), kPassPressed);
  EXPECT_EQ(Effects(H()), Names{"re_1.wav"});
  H().Release(0, 0);
  EXPECT_EQ(F().State.HitCode, 0);

  // Any other phase: nothing.
  for (int phase : {mpIdle, mpComputer, mpPlayerFlips, mpDecided}) {
    F().Rv.MatchPhase = phase;
    H().sounds.clear();
    H().Press(380, 460);
    H().Press(CellX(4), CellY(3));
    EXPECT_TRUE(H().sounds.empty()) << phase;
    EXPECT_EQ(F().State.HitCode, 0);
  }
}

// ---- guards

TEST(PointerGuards, InputDuringTheTitlesWipeIsDroppedNotQueued) {
  fixture::Game game(ButtonPack());
  plat::SimHost& host = game.host;
  // The title's wipe starts at 1500 ms and blocks for about a second; this click falls
  // inside it and reaches the game after the wipe, while the ready phase is pending.
  host.ScheduleAt(1600, [&] { host.Deliver([&] { host.events.mouseDown(MouseButton::Left, 300, 235); }); });
  host.ScheduleAt(1610, [&] { host.Deliver([&] { host.events.mouseUp(MouseButton::Left, 300, 235); }); });
  host.Advance(1700);
  EXPECT_GT(host.NowMs(), 2000u);  // the wipe ran past the click's time
  host.RunUntilIdle();
  EXPECT_EQ(game.form->State.Scene, scTitle);
  EXPECT_EQ(game.form->State.HitCode, 0);
  EXPECT_FALSE(game.form->G_Timer.Enabled());
  EXPECT_TRUE(host.sounds.empty());
  EXPECT_EQ(game.form->ImageBa.Pixel(300, 235), TitleCell(0, 0));
}

TEST_F(PointerTest, RunningTimersBlockAllThreeHandlersButThePictureScrollDoesNot) {
  struct Case {
    plat::Timer TForm1::*timer;
    bool blocks;
    const char* name;
  };
  const Case cases[] = {{&TForm1::G_Timer, true, "G_Timer"},
                        {&TForm1::Play_Timer, true, "Play_Timer"},
                        {&TForm1::Koma_Timer, true, "Koma_Timer"},
                        {&TForm1::CG_Timer, false, "CG_Timer"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::Timer& t = F().*c.timer;
    Enter(scTitle);
    t.SetEnabled(true);
    H().Move(300, 230);
    EXPECT_EQ(Screen(300, 230), c.blocks ? TitleCell(0, 0) : TitleCell(2, 0));
    H().Press(300, 354);
    EXPECT_EQ(F().State.HitCode, c.blocks ? 0 : hcExit);
    EXPECT_EQ(Screen(300, 340), c.blocks ? TitleCell(0, 4) : TitleCell(1, 4));
    EXPECT_EQ(H().sounds.size(), c.blocks ? 0u : 1u);
    // A blocked release changes nothing, not even HitCode.
    F().State.HitCode = hcNextPage;
    F().State.Scene = scStory;
    H().Release(300, 354);
    EXPECT_EQ(F().State.HitCode, c.blocks ? hcNextPage : 0);
    t.SetEnabled(false);
    F().ImageBa.Draw(0, 0, *F().BackBuffer);  // clean title
  }
  EXPECT_FALSE(H().Closed());
}

TEST_F(PointerTest, AMissingClickFileStillDrawsThePressedLookSilently) {
  game.dir.Remove("wav/re_1.wav");
  H().Press(300, 235);
  EXPECT_EQ(Screen(300, 235), TitleCell(1, 0));
  EXPECT_TRUE(H().sounds.empty());
  EXPECT_TRUE(H().messages.empty());
  H().Release(300, 235);
  EXPECT_EQ(F().State.Scene, scOrderChoice);
}

}  // namespace
