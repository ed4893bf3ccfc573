// The screens that frame the story, checked against their own texts and places: the
// heroine choice's heading and question, and the ending.
#include <gtest/gtest.h>

#include <QPainter>

#include "tests/story/story_fixture.h"

namespace {

using story_test::Colour;

// The heading's cut-out on the parts sheet, in a colour of its own, with a one-pixel
// frame of another so that a shifted copy shows.
constexpr uint32_t kHeading = 0x3366CC, kHeadingFrame = 0xCC6633;

fixture::PackRecipe TitleRecipe() {
  fixture::PackRecipe recipe;
  recipe.script = "*rinoha_0\r\n<B>\r\n0\r\nlast page\r\n<END>\r\n";
  recipe.paint = [](int index, QImage& img) {
    if (index != fixture::ItemIndex(ofsPartsSheet)) return;
    QPainter p(&img);
    p.fillRect(QRect(299, 183, 370, 47), QColor::fromRgb(kHeadingFrame));
    p.fillRect(QRect(300, 184, 368, 45), QColor::fromRgb(kHeading));
  };
  return recipe;
}

// The screen's pixels in `area` that differ from `want`.
int Differ(const plat::Bitmap& screen, const plat::Bitmap& want, const QRect& area) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) n += screen.Pixel(x, y) != want.Pixel(x, y);
  return n;
}

TEST(HeroineChoice, TheHeadingAndTheQuestionInTheirPlaces) {
  fixture::Game game(TitleRecipe());
  game.ToTitle();
  TForm1& f = *game.form;
  game.host.Click(300, 237);  // start
  game.host.RunUntilIdle();
  game.host.Click(250, 250);  // random order
  game.host.RunUntilIdle();
  ASSERT_EQ(f.State.Scene, scHeroineChoice);

  // The heading fills (136, 50)–(503, 94) exactly, on the backdrop.
  const uint32_t backdrop = Colour(ofsBackdrop);
  for (auto [x, y] : {std::pair{136, 50}, {503, 50}, {136, 94}, {503, 94}, {320, 72}})
    EXPECT_EQ(f.ImageBa.Pixel(x, y), kHeading) << x << "," << y;
  for (auto [x, y] : {std::pair{135, 72}, {504, 72}, {320, 49}, {320, 95}})
    EXPECT_EQ(f.ImageBa.Pixel(x, y), backdrop) << x << "," << y;

  // The question: white 16-point text on black boxes from (210, 380), over the backdrop.
  plat::Bitmap want(640, 480);
  want.Draw(0, 0, *f.BackBuffer);
  want.Font = {QStringLiteral("ＭＳゴシック"), 16, 0xFFFFFF};
  want.Brush = {plat::BrushStyle::Solid, 0x000000};
  want.TextOut(210, 380, QStringLiteral("どちらの妹を選びますか？"));
  EXPECT_EQ(Differ(f.ImageBa, want, QRect(0, 300, 640, 180)), 0);
  EXPECT_GT(Differ(*f.BackBuffer, want, QRect(0, 300, 640, 180)), 100) << "the question has pixels of its own";
}

TEST(Ending, TheClosingLineAndTheReturnHint) {
  story_test::StoryGame s({"*rinoha_0", "<B>", "0", "last page", "<END>"});
  s.Begin();
  s.NextPage();
  s.Settle();
  ASSERT_EQ(s.F().State.Scene, scEnding);

  // The whole screen: the backdrop with two white 18-point lines, no boxes.
  plat::Bitmap want(640, 480);
  want.Draw(0, 0, *s.F().BackBuffer);
  want.Font = {QStringLiteral("ＭＳゴシック"), 18, 0xFFFFFF};
  want.Brush = {plat::BrushStyle::Clear, 0x000000};
  want.TextOut(100, 200, QStringLiteral("そして僕達は禁断の愛に溺れる・・・。"));
  want.TextOut(300, 380, QStringLiteral("Click...Return to a Title"));
  EXPECT_EQ(s.F().BackBuffer->Pixel(5, 5), Colour(ofsBackdrop));
  EXPECT_EQ(Differ(s.F().ImageBa, want, QRect(0, 0, 640, 480)), 0);
  EXPECT_GT(Differ(*s.F().BackBuffer, want, QRect(0, 0, 640, 480)), 100) << "the lines have pixels of their own";
  EXPECT_TRUE(s.H().messages.empty());
}

}  // namespace
