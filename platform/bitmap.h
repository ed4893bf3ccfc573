// An off-screen picture with a drawing surface: what the game draws on, composes scenes
// in and copies from. A new picture starts white. Pixels are rows of blue, green, red
// bytes (24 bits) or blue, green, red, unused (32 bits), as the blends expect.
#pragma once
#include <QImage>
#include <QString>
#include <cstdint>
#include <vector>

#include "platform/bmp.h"

namespace plat {

// Rectangles are (left, top)–(right, bottom), right and bottom exclusive.
struct Rect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
};
inline Rect MakeRect(int l, int t, int r, int b) { return Rect{l, t, r, b}; }

// Pixels of `area` moved by (dx, dy) within it (see Bitmap::Scroll).
struct ScrollMove {
  Rect area;
  int dx = 0, dy = 0;
};

// What changed in a picture since it was last asked: first the moves, in order, then
// the rectangles whose pixels changed in any other way.
struct PictureChanges {
  std::vector<ScrollMove> moves;
  std::vector<Rect> rects;
};

enum class PixelFormat { pf24bit, pf32bit };
enum class BrushStyle { Solid, Clear };

struct FontSettings {
  QString Name = QStringLiteral("MS Gothic");
  int Size = 9;                 // points, at 96 dpi
  uint32_t Color = 0x000000;    // 0xRRGGBB
};
struct BrushSettings {
  BrushStyle Style = BrushStyle::Solid;
  uint32_t Color = 0xFFFFFF;
};

class Bitmap {
 public:
  Bitmap();
  Bitmap(int width, int height, PixelFormat pf = PixelFormat::pf24bit);

  int Width() const { return img_.width(); }
  int Height() const { return img_.height(); }
  bool Empty() const { return img_.isNull(); }
  PixelFormat Format() const { return pf_; }

  // Changes the size; the part that stays keeps its pixels, new area is white.
  void SetSize(int width, int height);
  // Converts the pixels to the other format.
  void SetPixelFormat(PixelFormat pf);
  // Reads the picture stored at `offset` of the stream, or only its rows [top, bottom)
  // (clipped to the picture; none left gives an empty picture): one read of the
  // headers, one of the rows, flipped in place. Returns the whole picture's layout. On
  // an error this picture is unchanged.
  BmpLayout ReadBmp(ReadStream& s, int64_t offset, int32_t top = 0, int32_t bottom = kMaxBmpSide);

  // Writing through a row or the image counts as a change of that row or the whole.
  uint8_t* ScanLine(int y) {
    AddDamage(Rect{0, y, Width(), y + 1});
    return img_.scanLine(y);
  }
  const uint8_t* ScanLine(int y) const { return img_.constScanLine(y); }

  // The rectangles drawing changed since they were last taken: copies, sprites, text,
  // pixels, rows and whole-picture changes, merged into a few. The window takes them to
  // repaint only what changed.
  std::vector<Rect> TakeDamage();
  // The moves and the changed rectangles since they were last taken. A copy of this
  // picture brought up to date by making the moves and then copying the rectangles
  // equals this picture. (TakeDamage gives the area of every move as a rectangle.)
  PictureChanges TakeChanges();
  // Marks a rectangle as changed (clipped to the picture).
  void AddDamage(const Rect& r);
  // Moves the pixels of `area` (clipped to the picture) by (dx, dy): pixels moved past
  // its edge are dropped, the strip uncovered keeps what it had (the caller draws it).
  // Recorded as a move, so a window showing the picture can move what it shows too.
  void Scroll(const Rect& area, int dx, int dy);
  // Changes at every change of the pixels (any drawing, any write through a row or
  // the image): equal values mean the picture was not drawn on between them. Numbers
  // are never reused, also across pictures.
  uint64_t Version() const { return version_; }

  // Copies src's rectangle to this picture's rectangle, scaling when the sizes differ
  // (nearest pixel). Pixels that would come from outside src, or land outside this
  // picture, are skipped: the destination keeps what it had there.
  void CopyRect(const Rect& dst, const Bitmap& src, const Rect& srcRect);
  // Draws src whole, opaque, with its top-left corner at (x, y).
  void Draw(int x, int y, const Bitmap& src);
  // Draws src with its top-left corner at (x, y); pixels of exactly `key` (0xRRGGBB)
  // leave this picture unchanged.
  void DrawTransparent(int x, int y, const Bitmap& src, uint32_t key);

  void SetPixel(int x, int y, uint32_t rgb);   // outside the picture: dropped
  uint32_t Pixel(int x, int y) const;          // 0xRRGGBB; outside: 0

  // Text with the current font and brush; (x, y) is the text's top-left corner.
  // A solid brush first fills the box behind the text.
  void TextOut(int x, int y, const QString& text);
  // The box TextOut would fill.
  Rect TextExtent(int x, int y, const QString& text) const;

  FontSettings Font;
  BrushSettings Brush;

  const QImage& Image() const { return img_; }
  QImage& Image() {
    DamageAll();
    return img_;
  }

 private:
  // The whole picture changed: no earlier move matters.
  void DamageAll() {
    moves_.clear();
    AddDamage(Rect{0, 0, Width(), Height()});
  }
  void Touch();
  QImage img_;
  std::vector<Rect> damage_;
  std::vector<ScrollMove> moves_;
  uint64_t version_ = 0;
  PixelFormat pf_ = PixelFormat::pf24bit;
};

}  // namespace plat
