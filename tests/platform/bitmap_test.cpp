// A picture records the rectangles drawing changed: every changed pixel lies inside
// them, and a small change stays small.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/bitmap.h"

namespace {

using plat::Bitmap;
using plat::Rect;

Bitmap Pattern(int w, int h) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, uint32_t(x * 5) << 16 | uint32_t(y * 3) << 8 | uint32_t(x ^ y));
  return b;
}

bool Inside(const std::vector<Rect>& rs, int x, int y) {
  for (const Rect& r : rs)
    if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom) return true;
  return false;
}

int64_t Area(const std::vector<Rect>& rs) {
  int64_t a = 0;
  for (const Rect& r : rs) a += int64_t(r.Width()) * r.Height();
  return a;
}

TEST(BitmapDamage, EveryChangedPixelLiesInTheRecordedRectangles) {
  const Bitmap sprite = Pattern(20, 10);
  Bitmap keyed(8, 8);  // white key around a black square
  for (int y = 2; y < 6; ++y)
    for (int x = 2; x < 6; ++x) keyed.SetPixel(x, y, 0);
  struct Case {
    std::string what;
    std::function<void(Bitmap&)> draw;
    int64_t maxArea;  // the recorded area may be at most this
  };
  const std::vector<Case> cases = {
      {"copy clipped at the right edge", [&](Bitmap& b) { b.CopyRect(Rect{55, 5, 75, 15}, sprite, Rect{0, 0, 20, 10}); },
       9 * 10},
      {"scaled copy", [&](Bitmap& b) { b.CopyRect(Rect{0, 0, 40, 20}, sprite, Rect{0, 0, 20, 10}); }, 40 * 20},
      {"copy from outside the source", [&](Bitmap& b) { b.CopyRect(Rect{0, 0, 5, 5}, sprite, Rect{30, 30, 35, 35}); },
       25},
      {"keyed sprite off the top", [&](Bitmap& b) { b.DrawTransparent(10, -3, keyed, 0xFFFFFF); }, 8 * 5},
      {"one pixel", [](Bitmap& b) { b.SetPixel(7, 9, 0xFF00FF); }, 1},
      {"a pixel outside", [](Bitmap& b) { b.SetPixel(-1, 9, 0xFF00FF); }, 0},
      {"text", [](Bitmap& b) { b.TextOut(3, 20, QStringLiteral("あA")); }, 64 * 30},
      {"a row written directly", [](Bitmap& b) { b.ScanLine(30)[9] ^= 0xFF; }, 64},
      {"the image written directly", [](Bitmap& b) { b.Image().setPixel(1, 1, 0); }, 64 * 48},
      {"a new size", [](Bitmap& b) { b.SetSize(70, 50); }, 70 * 50},
  };
  for (const Case& c : cases) {
    Bitmap b = Pattern(64, 48);
    b.TakeDamage();
    const Bitmap& view = b;  // reading through a const picture records nothing
    const QImage before = view.Image().copy();
    c.draw(b);
    const std::vector<Rect> damage = b.TakeDamage();
    EXPECT_LE(Area(damage), c.maxArea) << c.what;
    const QImage after = view.Image();
    int changed = 0;
    for (int y = 0; y < after.height(); ++y)
      for (int x = 0; x < after.width(); ++x) {
        const bool same = x < before.width() && y < before.height() && before.pixel(x, y) == after.pixel(x, y);
        if (!same) {
          ++changed;
          ASSERT_TRUE(Inside(damage, x, y)) << c.what << " at " << x << "," << y;
        }
      }
    if (c.maxArea > 0 && c.what != "copy from outside the source") {
      EXPECT_GT(changed, 0) << c.what;
    }
    EXPECT_TRUE(b.TakeDamage().empty()) << c.what << ": taken once";
  }
}

// Scattered changes are merged into a few rectangles, never into an endless list.
TEST(BitmapDamage, ManyChangesStayAFewRectangles) {
  Bitmap b(640, 480);
  b.TakeDamage();
  for (int i = 0; i < 1000; ++i) b.SetPixel((i * 97) % 640, (i * 31) % 480, 0);
  EXPECT_LE(b.TakeDamage().size(), 16u);
  for (int y = 100; y < 150; ++y)
    for (int x = 200; x < 260; ++x) b.SetPixel(x, y, 0);  // a cell drawn pixel by pixel
  const std::vector<Rect> cell = b.TakeDamage();
  ASSERT_EQ(cell.size(), 1u);
  EXPECT_EQ(cell[0].Left, 200);
  EXPECT_EQ(cell[0].Top, 100);
  EXPECT_EQ(cell[0].Right, 260);
  EXPECT_EQ(cell[0].Bottom, 150);
}

// A window that keeps a copy of a picture and brings it up to date from the picture's
// changes alone (its moves, then its changed rectangles) always equals the picture, and
// the picture equals a plain model that moves pixels one by one; a move of the view
// hands the window just the move and the rows that come into view.
TEST(BitmapScroll, MovesAndChangesKeepAWindowsCopyEqualToThePicture) {
  const int w = 40, h = 30;
  Bitmap b = Pattern(w, h);
  std::vector<uint32_t> model(size_t(w * h));  // 0xRRGGBB by pixel, moved by hand
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) model[size_t(y * w + x)] = b.Pixel(x, y);
  Bitmap window = b;
  b.TakeChanges();
  uint32_t seed = 7;
  auto rnd = [&](int n) {
    seed = seed * 1103515245u + 12345u;
    return int((seed >> 16) % uint32_t(n));
  };
  auto modelMove = [&](Rect a, int dx, int dy) {
    a = Rect{std::max(a.Left, 0), std::max(a.Top, 0), std::min(a.Right, w), std::min(a.Bottom, h)};
    const std::vector<uint32_t> old = model;
    for (int y = a.Top; y < a.Bottom; ++y)
      for (int x = a.Left; x < a.Right; ++x) {
        const int sx = x - dx, sy = y - dy;
        if (sx >= a.Left && sx < a.Right && sy >= a.Top && sy < a.Bottom) model[size_t(y * w + x)] = old[size_t(sy * w + sx)];
      }
  };
  auto bringUp = [&] {
    const plat::PictureChanges c = b.TakeChanges();
    for (const plat::ScrollMove& m : c.moves) window.Scroll(m.area, m.dx, m.dy);
    for (const Rect& r : c.rects) window.CopyRect(r, b, r);
    return c;
  };
  for (int step = 0; step < 400; ++step) {
    const int op = rnd(4);
    if (op == 0) {
      const int x = rnd(w), y = rnd(h);
      const uint32_t c = uint32_t(rnd(0xFFFFFF));
      b.SetPixel(x, y, c);
      model[size_t(y * w + x)] = c;
    } else {
      const Rect a{rnd(w) - 5, rnd(h) - 5, rnd(w) + 10, rnd(h) + 10};
      const int dx = rnd(9) - 4, dy = rnd(9) - 4;
      b.Scroll(a, dx, dy);
      modelMove(a, dx, dy);
    }
    if (rnd(3) == 0) bringUp();  // the window does not look after every change
    if (rnd(5) == 0) {
      bringUp();
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          ASSERT_EQ(b.Pixel(x, y), model[size_t(y * w + x)]) << "step " << step << " at " << x << "," << y;
          ASSERT_EQ(window.Pixel(x, y), b.Pixel(x, y)) << "step " << step << " at " << x << "," << y;
        }
    }
  }

  // A view moving down by two rows: one move, and the two rows drawn after it.
  Bitmap screen = Pattern(64, 48);
  screen.TakeChanges();
  screen.Scroll(Rect{0, 0, 64, 48}, 0, 2);
  screen.CopyRect(Rect{0, 0, 64, 2}, Pattern(64, 2), Rect{0, 0, 64, 2});
  const plat::PictureChanges c = screen.TakeChanges();
  ASSERT_EQ(c.moves.size(), 1u);
  EXPECT_EQ(c.moves[0].dy, 2);
  EXPECT_EQ(Area(c.rects), 64 * 2);
  // One who cannot move pixels is given the moved area as changed.
  screen.Scroll(Rect{0, 0, 64, 48}, 0, 2);
  EXPECT_EQ(Area(screen.TakeDamage()), 64 * 48);
}

}  // namespace
