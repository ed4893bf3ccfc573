// Text presets on the two drawing surfaces, the Japanese font behind "ＭＳゴシック", and
// Shift-JIS script text drawn where the game puts it.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <string>

#include "platform/text.h"
#include "tests/support/fixture_pack.h"

namespace {

using plat::BrushStyle;

const QString kGothic = QStringLiteral("ＭＳゴシック");
constexpr uint32_t kWhite = 0xFFFFFF;

struct TextStyleTest : ::testing::Test {
  TextStyleTest() { Mark(); }
  // Settings no preset writes, to see what each call leaves alone.
  void Mark() {
    Screen().Font = {QStringLiteral("Marker"), 3, 0x123456};
    Screen().Brush = {BrushStyle::Solid, 0x654321};
    Back().Font = {QStringLiteral("Marker"), 3, 0x123456};
    Back().Brush = {BrushStyle::Solid, 0x654321};
  }
  plat::Bitmap& Screen() { return game.form->ImageBa; }
  plat::Bitmap& Back() { return *game.form->BackBuffer; }
  fixture::Game game;
};

TEST_F(TextStyleTest, EachPresetSetsOnlyWhatItNames) {
  struct Case {
    unsigned preset;
    QString name;
    int size;
    BrushStyle brush;
    uint32_t brushColour;
  };
  const Case cases[] = {
      {0, kGothic, 12, BrushStyle::Clear, 0x654321},
      {5, QStringLiteral("Marker"), 14, BrushStyle::Clear, 0x654321},
      {6, QStringLiteral("Marker"), 16, BrushStyle::Solid, 0x000000},
      {7, kGothic, 18, BrushStyle::Clear, 0x654321},
      // Numbers without a preset: white text and a clear brush, nothing else.
      {1, QStringLiteral("Marker"), 3, BrushStyle::Clear, 0x654321},
      {4, QStringLiteral("Marker"), 3, BrushStyle::Clear, 0x654321},
      {8, QStringLiteral("Marker"), 3, BrushStyle::Clear, 0x654321},
      {0xFFFFFFFFu, QStringLiteral("Marker"), 3, BrushStyle::Clear, 0x654321},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preset);
    Mark();
    game.form->SetTextStyle(c.preset);
    EXPECT_EQ(Screen().Font.Name, c.name);
    EXPECT_EQ(Screen().Font.Size, c.size);
    EXPECT_EQ(Screen().Font.Color, kWhite);
    EXPECT_EQ(Screen().Brush.Style, c.brush);
    EXPECT_EQ(Screen().Brush.Color, c.brushColour);
    if (c.preset != 0) {
      // Only preset 0 touches BackBuffer.
      EXPECT_EQ(Back().Font.Name, QStringLiteral("Marker"));
      EXPECT_EQ(Back().Font.Size, 3);
      EXPECT_EQ(Back().Font.Color, 0x123456u);
      EXPECT_EQ(Back().Brush.Style, BrushStyle::Solid);
    }
  }
}

TEST_F(TextStyleTest, PresetZeroAlsoSetsBackBuffer) {
  game.form->SetTextStyle(0);
  EXPECT_EQ(Back().Font.Name, kGothic);
  EXPECT_EQ(Back().Font.Size, 20);
  EXPECT_EQ(Back().Font.Color, kWhite);
  EXPECT_EQ(Back().Brush.Style, BrushStyle::Clear);
  EXPECT_EQ(Back().Brush.Color, 0x654321u);  // not named by the preset
}

TEST_F(TextStyleTest, SettingsPersistAcrossLoadsAndLaterPresets) {
  game.form->SetTextStyle(0);
  game.form->SetTextStyle(6);
  game.form->SetTextStyle(5);
  // A new screen in BackBuffer keeps its text settings.
  game.form->LoadScreen(ofsBackdrop);
  EXPECT_EQ(Back().Font.Size, 20);
  EXPECT_EQ(Back().Font.Name, kGothic);
  // Preset 5 after 6: the name from 0 stays, size 14, and step 1 cleared the box.
  EXPECT_EQ(Screen().Font.Name, kGothic);
  EXPECT_EQ(Screen().Font.Size, 14);
  EXPECT_EQ(Screen().Brush.Style, BrushStyle::Clear);

  // Drawn: only glyph pixels change, the box behind them is not filled.
  Screen().Image().fill(QColor(0x33, 0x66, 0x99));
  Screen().TextOut(100, 100, QStringLiteral("あい"));
  const plat::Rect box = Screen().TextExtent(100, 100, QStringLiteral("あい"));
  EXPECT_EQ(Screen().Pixel(box.Left, box.Top), 0x336699u);
  EXPECT_EQ(Screen().Pixel(box.Right - 1, box.Bottom - 1), 0x336699u);
}

TEST(GameFont, GothicResolvesToAFixedWidthJapaneseFace) {
  // Point sizes of the presets (and BackBuffer's 20) at 96 dpi.
  const std::pair<int, int> sizes[] = {{12, 16}, {14, 19}, {16, 21}, {18, 24}, {20, 27}};
  for (const QString& name : {QStringLiteral("ＭＳゴシック"), QStringLiteral("MS Gothic")}) {
    for (auto [points, pixels] : sizes) {
      SCOPED_TRACE(name.toStdString() + " " + std::to_string(points));
      const QFont font = plat::GameFont(name, points);
      const QFontInfo info(font);
      EXPECT_TRUE(info.family() == QStringLiteral("IPAGothic") || info.family() == QStringLiteral("Noto Sans Mono CJK JP"))
          << info.family().toStdString();
      EXPECT_EQ(info.pixelSize(), pixels);
      // Fixed width: every half-width character has one advance, every full-width one the
      // face's pixel size. (The face is "dual" spaced, which QFontInfo::fixedPitch does
      // not count as fixed.)
      const QFontMetrics fm(font);
      const int half = fm.horizontalAdvance(QLatin1Char('i'));
      EXPECT_NEAR(half, pixels / 2.0, 0.5);
      for (QChar c : QStringLiteral("W1. ｱ")) EXPECT_EQ(fm.horizontalAdvance(c), half) << c.unicode();
      for (QChar c : QStringLiteral("あ妹？")) EXPECT_EQ(fm.horizontalAdvance(c), pixels) << c.unicode();
    }
  }
}

TEST(ShiftJis, DecodesTheScriptsJapanese) {
  // "どちらの妹を選びますか？" as the script stores it.
  const std::string bytes =
      "\x82\xC7\x82\xBF\x82\xE7\x82\xCC\x96\x85\x82\xF0\x91\x49\x82\xD1\x82\xDC\x82\xB7\x82\xA9\x81\x48";
  EXPECT_EQ(plat::FromShiftJis(bytes), QStringLiteral("どちらの妹を選びますか？"));
  // Single-byte half: ASCII and half-width katakana.
  EXPECT_EQ(plat::FromShiftJis("end\xB1"), QStringLiteral("endｱ"));
  // The code page's own forms: the wave dash row and an NEC special character.
  EXPECT_EQ(plat::FromShiftJis("\x81\x60\x87\x40"), QStringLiteral("～①"));
  std::string back;
  ASSERT_TRUE(plat::ToShiftJis(QStringLiteral("どちらの妹を選びますか？"), back));
  EXPECT_EQ(back, bytes);
  // ASCII, controls included, is one byte each way.
  ASSERT_TRUE(plat::ToShiftJis(QStringLiteral("a\x1A\x1C\x7F妹"), back));
  EXPECT_EQ(back, "a\x1A\x1C\x7F\x96\x85");
  EXPECT_FALSE(plat::ToShiftJis(QStringLiteral("妹😀"), back));
}

TEST(ShiftJis, InvalidBytesBecomeReplacementCharacters) {
  const QString bad(QChar(0xFFFD));
  struct Case {
    std::string bytes;
    QString text;
    const char* why;
  };
  const Case cases[] = {
      {"\x82", bad, "a lead byte at the end"},
      {"ab\x82", "ab" + bad, "a lead byte at the end after text"},
      {"\x82\x20x", bad + " x", "a lead byte before a byte that cannot trail: that byte stays"},
      {"\x85\x40", bad, "a pair in an unassigned row is one character"},
      {std::string("\x80\xA0\xFF"), bad + bad + bad, "single bytes that are no character"},
      {"\x82\xA0\xFF\x82\xA2", QStringLiteral("あ") + bad + QStringLiteral("い"), "a bad byte between good ones"},
      {"\x1A\x1C\x7F\x82", QStringLiteral("\x1A\x1C\x7F") + bad, "ASCII controls stay themselves"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(plat::FromShiftJis(c.bytes), c.text);
  }
  // Whatever the bytes, every byte gives at most one character.
  std::string all;
  for (int b = 0; b < 256; ++b) all += char(b);
  EXPECT_LE(plat::FromShiftJis(all).size(), 256);
}

// Where the glyphs of a drawn line land: the box from the top-left coordinate, never above.
struct Ink {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1, count = 0;
};
Ink InkOf(const plat::Bitmap& pic, uint32_t ground) {
  Ink ink;
  for (int y = 0; y < pic.Height(); ++y)
    for (int x = 0; x < pic.Width(); ++x)
      if (pic.Pixel(x, y) != ground) {
        ink.left = std::min(ink.left, x);
        ink.top = std::min(ink.top, y);
        ink.right = std::max(ink.right, x + 1);
        ink.bottom = std::max(ink.bottom, y + 1);
        ++ink.count;
      }
  return ink;
}

TEST(TextOut, AShiftJisLineLandsBelowAndRightOfItsTopLeft) {
  const QString line = plat::FromShiftJis("\x82\xC7\x82\xBF\x82\xE7\x82\xCC");  // どちらの
  plat::Bitmap pic(640, 480);
  pic.Image().fill(QColor(0x33, 0x66, 0x99));
  pic.Font = {QStringLiteral("ＭＳゴシック"), 16, kWhite};
  pic.Brush.Style = BrushStyle::Clear;
  pic.TextOut(210, 380, line);

  const plat::Rect box = pic.TextExtent(210, 380, line);
  EXPECT_EQ(box.Width(), 4 * 21);  // four full-width characters of a 21-pixel face
  EXPECT_GE(box.Height(), 21);
  const Ink ink = InkOf(pic, 0x336699);
  ASSERT_GT(ink.count, 100);
  EXPECT_GE(ink.left, 210);
  EXPECT_GE(ink.top, 380);  // not above: the coordinate is the top, not the baseline
  EXPECT_LE(ink.top, 380 + 6);
  EXPECT_LE(ink.right, box.Right);
  EXPECT_LE(ink.bottom, box.Bottom);
  EXPECT_GT(ink.right - ink.left, 3 * 21);  // all four glyphs drew
}

TEST(TextOut, ASolidBrushFillsTheBoxBehindTheRun) {
  const QString line = QStringLiteral("どちらの妹を選びますか？");
  plat::Bitmap pic(640, 480);
  pic.Image().fill(QColor(0x33, 0x66, 0x99));
  pic.Font = {QStringLiteral("ＭＳゴシック"), 16, kWhite};
  pic.Brush = {BrushStyle::Solid, 0x000000};
  pic.TextOut(210, 380, line);

  const plat::Rect box = pic.TextExtent(210, 380, line);
  const Ink ink = InkOf(pic, 0x336699);
  EXPECT_EQ(ink.left, box.Left);
  EXPECT_EQ(ink.top, box.Top);
  EXPECT_EQ(ink.right, box.Right);
  EXPECT_EQ(ink.bottom, box.Bottom);
  EXPECT_EQ(ink.count, box.Width() * box.Height());  // every pixel of the box, none beside it
  EXPECT_EQ(pic.Pixel(box.Left, box.Top), 0x000000u);
  EXPECT_EQ(pic.Pixel(box.Right - 1, box.Bottom - 1), 0x000000u);
}

}  // namespace
