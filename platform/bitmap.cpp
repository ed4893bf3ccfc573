/*
 * Keeps one picture as a QImage, in 24-bit BGR or 32-bit form, and records what has changed since
 * the changes were last taken. Each write clips its rectangle to the picture and merges it into a
 * short damage list. Scroll shifts pixels inside an area and also records that shift as a move.
 * TakeDamage folds the moves into rectangles, while TakeChanges hands over the rectangles and the
 * moves separately. Touch stamps the picture with a version drawn from one counter shared by all
 * bitmaps. The drawing calls share the same pixel byte order: blue, green, red, then a 0xFF fourth
 * byte in 32-bit form.
 */
#include "platform/bitmap.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/text.h"

namespace plat {
namespace {

// In both formats a pixel's first three bytes in memory are blue, green and red, the order that
// SetPixel, Pixel and DrawTransparent read and write.
QImage::Format QtFormat(PixelFormat pf) {
  return pf == PixelFormat::pf24bit ? QImage::Format_BGR888 : QImage::Format_RGB32;
}
int BytesPerPixel(PixelFormat pf) { return pf == PixelFormat::pf24bit ? 3 : 4; }
// Splits 0xRRGGBB into its channels, so kGridDark 0x505050 gives (80, 80, 80).
QColor ToQColor(uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

}  // namespace

// Even an empty bitmap gets a version of its own.
Bitmap::Bitmap() { Touch(); }
Bitmap::Bitmap(int width, int height, PixelFormat pf) : pf_(pf) {
  Touch();
  SetSize(width, height);
}

namespace {
int64_t Area(const Rect& r) { return int64_t(r.Width()) * r.Height(); }
Rect Union(const Rect& a, const Rect& b) {
  return Rect{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)};
}
bool Contains(const Rect& a, const Rect& b) {
  return a.Left <= b.Left && a.Top <= b.Top && a.Right >= b.Right && a.Bottom >= b.Bottom;
}
// More rectangles than this are merged into their bounding box.
constexpr size_t kMaxDamageRects = 16;
}  // namespace

namespace {
// Moves kept for the window before they are turned into changed rectangles: a picture
// nobody takes changes from (a test host's screen) holds no more than this.
constexpr size_t kMaxMoves = 4;
// Touch returns the previous value plus one, so the first version is 1 and no two bitmaps share a
// version.
std::atomic<uint64_t> lastVersion{0};
Rect Intersect(const Rect& a, const Rect& b) {
  return Rect{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom)};
}
bool IsEmpty(const Rect& r) { return r.Left >= r.Right || r.Top >= r.Bottom; }
}  // namespace

void Bitmap::Touch() { version_ = lastVersion.fetch_add(1, std::memory_order_relaxed) + 1; }

// The rectangle is clipped to the picture before it is kept: {-5, 0, 10, 10} on a 640×480 picture
// becomes {0, 0, 10, 10}. A rectangle left empty after clipping is dropped, but the version has
// already moved on.
void Bitmap::AddDamage(const Rect& r0) {
  Touch();
  Rect r{std::max(r0.Left, 0), std::max(r0.Top, 0), std::min(r0.Right, Width()), std::min(r0.Bottom, Height())};
  if (r.Left >= r.Right || r.Top >= r.Bottom) return;
  // Fast path: the last change already covers it (a run of rows, pixels of one cell).
  if (!damage_.empty() && Contains(damage_.back(), r)) return;
  // Merge with any rectangle whose union covers no more than the two do (neighbouring
  // rows or columns, overlaps); repeat while the grown rectangle meets another.
  for (size_t i = 0; i < damage_.size();) {
    const Rect u = Union(damage_[i], r);
    // Two rows {0,0,10,1} and {0,1,10,2} merge, because their union's 20 pixels equal 10 + 10.
    // {0,0,10,10} and {20,20,30,30} stay apart, because 900 is more than 200. After a merge the
    // scan starts over, since the grown rectangle may now meet one it already passed.
    if (Area(u) <= Area(damage_[i]) + Area(r)) {
      r = u;
      damage_.erase(damage_.begin() + std::ptrdiff_t(i));
      i = 0;
    } else {
      ++i;
    }
  }
  damage_.push_back(r);
  // This keeps the list at 16 rectangles or fewer, at the cost of redrawing pixels that did not
  // change.
  if (damage_.size() > kMaxDamageRects) {
    Rect all = damage_[0];
    for (const Rect& d : damage_) all = Union(all, d);
    damage_.assign(1, all);
  }
}

// Each pending move becomes damage over its whole area; swapping the moves out empties moves_.
// Both lists are empty afterwards.
std::vector<Rect> Bitmap::TakeDamage() {
  std::vector<ScrollMove> moves;
  moves.swap(moves_);
  for (const ScrollMove& m : moves) AddDamage(m.area);
  std::vector<Rect> out;
  out.swap(damage_);
  return out;
}

PictureChanges Bitmap::TakeChanges() {
  PictureChanges out;
  out.rects.swap(damage_);
  // A move inside a rectangle copied whole anyway is not worth making.
  for (const ScrollMove& m : moves_) {
    // Only a move lying wholly inside one rectangle is dropped; a move that merely overlaps a
    // rectangle is still handed over.
    const bool covered = std::any_of(out.rects.begin(), out.rects.end(), [&](const Rect& d) { return Contains(d, m.area); });
    if (!covered) out.moves.push_back(m);
  }
  moves_.clear();
  return out;
}

// The area is clipped to the picture first. Pixels shifted past the area's edge are lost, and the
// strip the shift uncovers keeps its old pixels.
void Bitmap::Scroll(const Rect& area0, int dx, int dy) {
  const Rect area = Intersect(area0, Rect{0, 0, Width(), Height()});
  if (IsEmpty(area) || (dx == 0 && dy == 0)) return;
  Touch();
  const int w = area.Width(), h = area.Height();
  if (std::abs(dx) >= w || std::abs(dy) >= h) {
    AddDamage(area);  // nothing stays in the area: nothing to move
    return;
  }
  // Rows in the order that never reads a row already written.
  const int bpp = BytesPerPixel(pf_);
  const int cols = w - std::abs(dx);
  const int srcX = area.Left + std::max(0, -dx), dstX = area.Left + std::max(0, dx);
  const int rows = h - std::abs(dy);
  for (int i = 0; i < rows; ++i) {
    // For an area {0,0,10,10} with dy = 3, rows is 7 and the first pass copies row 6 to row 9. A
    // downward shift therefore goes bottom row first. memmove covers the overlap within one row
    // when only dx is set.
    const int j = dy > 0 ? rows - 1 - i : i;
    const int sy = area.Top + std::max(0, -dy) + j, ty = sy + dy;
    std::memmove(img_.scanLine(ty) + size_t(dstX) * bpp, img_.constScanLine(sy) + size_t(srcX) * bpp,
                 size_t(cols) * bpp);
  }
  // Changes not yet taken move with the pixels; where they were stays marked too, so
  // that the rectangles still cover every pixel that differs from before.
  const std::vector<Rect> pending = damage_;
  // The loop works on a copy because AddDamage changes damage_. With dx = 2, pending damage
  // {0,0,5,5} also marks {2,0,7,5}.
  for (const Rect& p : pending) {
    const Rect d = Intersect(p, area);
    if (!IsEmpty(d)) AddDamage(Intersect(Rect{d.Left + dx, d.Top + dy, d.Right + dx, d.Bottom + dy}, area));
  }
  moves_.push_back(ScrollMove{area, dx, dy});
  // Past four moves, every recorded move becomes a rectangle of damage.
  if (moves_.size() > kMaxMoves) {
    for (const ScrollMove& m : moves_) AddDamage(m.area);
    moves_.clear();
  }
}

void Bitmap::SetSize(int width, int height) {
  // A size of zero or less leaves no image and drops all pending changes. The version changes only
  // if there were pixels before.
  if (width <= 0 || height <= 0) {
    if (!img_.isNull()) Touch();
    img_ = QImage();
    damage_.clear();
    moves_.clear();
    return;
  }
  // An unchanged size keeps both the pixels and their pending damage.
  if (width == Width() && height == Height()) return;
  QImage next(width, height, QtFormat(pf_));
  // Newly added area is white; the old pixels keep their top-left position, cut to the smaller
  // width and height.
  next.fill(Qt::white);
  if (!img_.isNull()) {
    const int bpp = BytesPerPixel(pf_);
    const int w = std::min(width, Width()), h = std::min(height, Height());
    for (int y = 0; y < h; ++y) std::memcpy(next.scanLine(y), img_.constScanLine(y), size_t(w) * bpp);
  }
  img_ = std::move(next);
  DamageAll();
}

void Bitmap::SetPixelFormat(PixelFormat pf) {
  if (pf == pf_) return;
  pf_ = pf;
  if (!img_.isNull()) img_ = img_.convertToFormat(QtFormat(pf));
  DamageAll();
}

// Reads the rows [top, bottom) of the stored picture, clamped to its height: top -5 and bottom
// 1000 on 480 rows read rows 0 to 480. An empty band leaves the bitmap empty.
BmpLayout Bitmap::ReadBmp(ReadStream& s, int64_t offset, int32_t top, int32_t bottom) {
  const BmpLayout l = ReadBmpLayout(s, offset);
  const int32_t t = std::clamp(top, 0, l.height), b = std::clamp(bottom, t, l.height);
  if (t == b) {
    Touch();
    img_ = QImage();
    damage_.clear();
    moves_.clear();
    return l;
  }
  const int32_t n = b - t;
  QImage next(l.width, n, QImage::Format_BGR888);
  if (next.isNull()) throw std::bad_alloc();
  const size_t rowBytes = size_t(l.width) * 3;
  if (l.bitsPerPixel == 24 && next.bytesPerLine() == l.stride) {
    // The stored rows have the picture's own row layout: read them straight into it,
    // bottom row first, then turn the rows over in place.
    ReadBmpRows(s, l, offset, t, b, next.bits());
    std::vector<uint8_t> tmp(rowBytes);
    // Swaps n / 2 pairs of rows; for an odd n the middle row stays where it is.
    for (int32_t y = 0; y < n / 2; ++y) {
      uint8_t* a = next.scanLine(y);
      uint8_t* z = next.scanLine(n - 1 - y);
      std::memcpy(tmp.data(), a, rowBytes);
      std::memcpy(a, z, rowBytes);
      std::memcpy(z, tmp.data(), rowBytes);
    }
  } else {
    std::vector<uint8_t> raw(size_t(l.stride) * size_t(n));
    ReadBmpRows(s, l, offset, t, b, raw.data());
    // The stored row n-1-y becomes row y of the picture.
    for (int32_t y = 0; y < n; ++y)
      StoredRowToBgr(raw.data() + size_t(l.stride) * size_t(n - 1 - y), l.bitsPerPixel, l.width, next.scanLine(y));
  }
  // Rows are built as 24-bit data and converted afterwards when the bitmap is 32-bit.
  if (pf_ != PixelFormat::pf24bit) next = next.convertToFormat(QtFormat(pf_));
  img_ = std::move(next);
  DamageAll();
  return l;
}

void Bitmap::CopyRect(const Rect& d, const Bitmap& src, const Rect& s) {
  // A copy within one bitmap reads from a separate copy, so source pixels are not overwritten
  // before they are read.
  if (&src == this) {
    Bitmap copy = src;
    CopyRect(d, copy, s);
    return;
  }
  const int dw = d.Width(), dh = d.Height(), sw = s.Width(), sh = s.Height();
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || Empty() || src.Empty()) return;
  const int x0 = std::max(d.Left, 0), x1 = std::min(d.Right, Width());
  const int y0 = std::max(d.Top, 0), y1 = std::min(d.Bottom, Height());
  if (x0 >= x1 || y0 >= y1) return;

  // Damage covers the whole clipped destination, including columns and rows whose source falls
  // outside src and are left as they were.
  AddDamage(Rect{x0, y0, x1, y1});
  const int dbpp = BytesPerPixel(pf_), sbpp = BytesPerPixel(src.pf_);
  // Source column for every destination column; -1 where it falls outside src.
  std::vector<int> cols(size_t(x1 - x0));
  for (int x = x0; x < x1; ++x) {
    // Scaling picks the nearest source pixel at or before the point: with dw 100 and sw 50,
    // destination column 3 reads source column 3 * 50 / 100 = 1.
    int64_t sx = s.Left + int64_t(x - d.Left) * sw / dw;
    cols[size_t(x - x0)] = (sx < 0 || sx >= src.Width()) ? -1 : int(sx);
  }
  for (int y = y0; y < y1; ++y) {
    const int64_t sy = s.Top + int64_t(y - d.Top) * sh / dh;
    if (sy < 0 || sy >= src.Height()) continue;
    const uint8_t* srow = src.ScanLine(int(sy));
    uint8_t* drow = img_.scanLine(y);
    // This path needs equal widths and equal byte sizes; the height may still be scaled, since
    // each row is chosen separately.
    if (sw == dw && dbpp == sbpp) {
      // Unscaled: one run of consecutive valid columns.
      int a = 0, n = x1 - x0;
      while (a < n && cols[size_t(a)] < 0) ++a;
      int b = n;
      while (b > a && cols[size_t(b - 1)] < 0) --b;
      if (a < b)
        std::memcpy(drow + size_t(x0 + a) * dbpp, srow + size_t(cols[size_t(a)]) * sbpp, size_t(b - a) * dbpp);
      continue;
    }
    for (int x = x0; x < x1; ++x) {
      const int sx = cols[size_t(x - x0)];
      if (sx < 0) continue;
      const uint8_t* sp = srow + size_t(sx) * sbpp;
      uint8_t* dp = drow + size_t(x) * dbpp;
      // Only the colour bytes are copied; a 32-bit destination gets 0xFF as its fourth byte.
      dp[0] = sp[0];
      dp[1] = sp[1];
      dp[2] = sp[2];
      if (dbpp == 4) dp[3] = 0xFF;
    }
  }
}

// Copies the whole of src unscaled with its top-left at (x, y).
void Bitmap::Draw(int x, int y, const Bitmap& src) {
  CopyRect(Rect{x, y, x + src.Width(), y + src.Height()}, src, Rect{0, 0, src.Width(), src.Height()});
}

void Bitmap::DrawTransparent(int x, int y, const Bitmap& src, uint32_t key) {
  if (Empty() || src.Empty()) return;
  // The key is 0xRRGGBB but is compared against source bytes in blue, green, red order; source
  // pixels equal to the key leave the destination as it was.
  const uint8_t kb = key & 0xFF, kg = (key >> 8) & 0xFF, kr = (key >> 16) & 0xFF;
  const int dbpp = BytesPerPixel(pf_), sbpp = BytesPerPixel(src.pf_);
  const int y0 = std::max(y, 0), y1 = std::min(y + src.Height(), Height());
  const int x0 = std::max(x, 0), x1 = std::min(x + src.Width(), Width());
  AddDamage(Rect{x0, y0, x1, y1});
  for (int ty = y0; ty < y1; ++ty) {
    const uint8_t* srow = src.ScanLine(ty - y);
    uint8_t* drow = img_.scanLine(ty);
    for (int tx = x0; tx < x1; ++tx) {
      const uint8_t* sp = srow + size_t(tx - x) * sbpp;
      if (sp[0] == kb && sp[1] == kg && sp[2] == kr) continue;
      uint8_t* dp = drow + size_t(tx) * dbpp;
      dp[0] = sp[0];
      dp[1] = sp[1];
      dp[2] = sp[2];
      if (dbpp == 4) dp[3] = 0xFF;
    }
  }
}

void Bitmap::SetPixel(int x, int y, uint32_t rgb) {
  // Writes outside the picture are ignored.
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) return;
  AddDamage(Rect{x, y, x + 1, y + 1});
  uint8_t* p = img_.scanLine(y) + size_t(x) * BytesPerPixel(pf_);
  p[0] = rgb & 0xFF;
  p[1] = (rgb >> 8) & 0xFF;
  p[2] = (rgb >> 16) & 0xFF;
  if (pf_ == PixelFormat::pf32bit) p[3] = 0xFF;
}

uint32_t Bitmap::Pixel(int x, int y) const {
  // A point outside the picture reads as 0, the same value as black.
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) return 0;
  const uint8_t* p = img_.constScanLine(y) + size_t(x) * BytesPerPixel(pf_);
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
}

// Measures only the advance and line height, without the ink overhang that TextOut includes in its
// damage.
Rect Bitmap::TextExtent(int x, int y, const QString& text) const {
  QFontMetrics fm(GameFont(Font.Name, Font.Size));
  return Rect{x, y, x + fm.horizontalAdvance(text), y + fm.height()};
}

void Bitmap::TextOut(int x, int y, const QString& text) {
  if (Empty() || text.isEmpty()) return;
  const QFont font = GameFont(Font.Name, Font.Size);
  QFontMetrics fm(font);
  // The box, and the ink where a glyph reaches past it, with a pixel for smoothing.
  const QRect ink = fm.boundingRect(text).translated(x, y + fm.ascent()).adjusted(-1, -1, 1, 1);
  const QRect box = QRect(x, y, fm.horizontalAdvance(text), fm.height()).united(ink);
  AddDamage(Rect{box.left(), box.top(), box.right() + 1, box.bottom() + 1});
  QPainter p(&img_);
  // A solid brush fills the text box before the glyphs are drawn; any other style draws the glyphs
  // over what is already there.
  if (Brush.Style == BrushStyle::Solid)
    p.fillRect(x, y, fm.horizontalAdvance(text), fm.height(), ToQColor(Brush.Color));
  p.setFont(font);
  p.setPen(ToQColor(Font.Color));
  p.drawText(x, y + fm.ascent(), text);
}

}  // namespace plat
