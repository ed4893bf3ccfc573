// A game on a fixture pack with a script of the test's choosing, driven straight into a
// heroine's story, and the checks that read a story page off the screen.
#pragma once
#include <gtest/gtest.h>

#include <QPainter>
#include <functional>
#include <string>
#include <vector>

#include "platform/text.h"
#include "tests/support/fixture_pack.h"

namespace story_test {

using Lines = std::vector<std::string>;

inline uint32_t Colour(int32_t offset) { return fixture::ItemColour(fixture::ItemIndex(offset)); }
// The message window: the background multiplied by 80/255, channel by channel.
inline uint32_t Dark(uint32_t c) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) out |= (((c >> shift) & 0xFF) * 80 / 255) << shift;
  return out;
}

// Picture 1 coded by row: the row number in red and green, so a pixel tells the row.
inline uint32_t Row(int y) { return uint32_t(y >> 8) << 16 | uint32_t(y & 0xFF) << 8 | 0x40; }
constexpr uint32_t kThumb1 = 0xCC0001, kThumb2 = 0xCC0002;

inline std::string Join(const Lines& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

inline fixture::PackRecipe Recipe(const Lines& lines) {
  fixture::PackRecipe recipe;
  recipe.script = Join(lines);
  recipe.paint = [](int index, QImage& img) {
    QPainter p(&img);
    auto fill = [&p](int l, int t, int r, int b, uint32_t rgb) {
      p.fillRect(QRect(l, t, r - l, b - t), QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
    };
    if (index == fixture::ItemIndex(ofsPicture1)) {
      for (int y = 0; y < img.height(); ++y) fill(0, y, img.width(), y + 1, Row(y));
    } else if (index == fixture::ItemIndex(ofsPartsSheet)) {
      fill(300, 229, 374, 303, kThumb1);
      fill(374, 229, 448, 303, kThumb2);
    }
  };
  return recipe;
}

const QRect kWindow(25, 380, 590, 80);

struct StoryGame {
  explicit StoryGame(const Lines& lines) : game(Recipe(lines)) { game.ToTitle(); }
  explicit StoryGame(const fixture::PackRecipe& recipe) : game(recipe) { game.ToTitle(); }
  TForm1& F() { return *game.form; }
  plat::SimHost& H() { return game.host; }
  uint32_t Screen(int x, int y) { return F().ImageBa.Pixel(x, y); }

  // Enters heroine h's story at the given chapter, as the heroine pick or a won match does.
  void Begin(uint8_t heroine = 0, uint8_t chapter = 0) {
    F().State.Heroine = heroine;
    F().State.Chapter = chapter;
    F().State.ScriptCursor = 0;
    F().SetScene(scStory, rtHeroine);
    Settle();
  }
  // Runs the pending scene change, millisecond by millisecond, to its ready state.
  void Settle() {
    for (int i = 0; i < 20000 && F().G_Timer.Enabled(); ++i) H().Advance(1);
    ASSERT_FALSE(F().G_Timer.Enabled());
  }
  // A click on the page button.
  void NextPage() { H().Click(560, 445); }

  // The message area of the screen is exactly BackBuffer's background, darkened into
  // the message window (or bare on an "end" page), with these lines drawn on it as the
  // page draws them: 12 pt from x 45, or 16 pt on black boxes from x 195.
  void ExpectPage(const std::vector<QString>& lines) { ExpectArea(lines, true); }
  void ExpectEndPage(const std::vector<QString>& lines) { ExpectArea(lines, false); }
  void ExpectArea(const std::vector<QString>& lines, bool window) {
    plat::Bitmap expected(640, 480);
    expected.Draw(0, 0, *F().BackBuffer);
    if (window)
      for (int y = kWindow.top(); y <= kWindow.bottom(); ++y)
        for (int x = kWindow.left(); x <= kWindow.right(); ++x) expected.SetPixel(x, y, Dark(expected.Pixel(x, y)));
    expected.Font = {QStringLiteral("ＭＳゴシック"), window ? 12 : 16, 0xFFFFFF};
    expected.Brush = {window ? plat::BrushStyle::Clear : plat::BrushStyle::Solid, 0x000000};
    for (size_t i = 0; i < lines.size(); ++i) expected.TextOut(window ? 45 : 195, 390 + 20 * int(i), lines[i]);
    int differ = 0;
    for (int y = kWindow.top(); y <= kWindow.bottom(); ++y)
      for (int x = kWindow.left(); x <= kWindow.right(); ++x) differ += Screen(x, y) != expected.Pixel(x, y);
    EXPECT_EQ(differ, 0) << "pixels of the message area that differ from the expected page";
  }

  fixture::Game game;
};

}  // namespace story_test
