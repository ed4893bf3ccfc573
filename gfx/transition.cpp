// Screen wipes and tinted panels.
//
// A wipe replaces the old picture on the window by the new one band by band (or column
// by column): a group of eight bands sweeps across the window, the band nearest the
// group's start at level 0 (all new) and the leading band at level 7, so every band
// passes through the eight blend levels in eight successive frames. The wipe paints
// straight on the window surface and keeps the thread for its whole length (about one
// second), pacing its frames on the game's millisecond clock: each frame sleeps once,
// until its own deadline.
#include <algorithm>
#include <cstring>
#include <vector>

#include "app/form.h"
#include "gfx/blend.h"

using plat::Bitmap;
using plat::PixelFormat;
using plat::Rect;

namespace {

// Saves the surface's state and clips it on entry; restores it on every path.
class SurfaceScope {
 public:
  SurfaceScope(plat::Host& h, int w, int hgt) : host_(h) { host_.SurfaceBegin(w, hgt); }
  ~SurfaceScope() { host_.SurfaceEnd(); }

 private:
  plat::Host& host_;
};

// Frame k waits for t0 + k × delay, from one reading of the clock; frame 0 does not wait.
class FramePacer {
 public:
  FramePacer(plat::Host& h, uint64_t delay) : host_(h), deadline_(h.NowMs()), delay_(delay) {}
  void Wait() {
    if (host_.NowMs() < deadline_) host_.SleepUntilMs(deadline_);
    deadline_ += delay_;
  }

 private:
  plat::Host& host_;
  uint64_t deadline_;
  uint64_t delay_;
};

// A wipe's frames: one per band of 16 rows (vertical) or column of 32 (horizontal), and
// seven more while the group's last band passes through the remaining levels.
int WipeFrames(bool vertical, int w, int h) { return vertical ? h / 16 + 7 : w / 32 + 7; }

// The pause between a wipe's frames.
uint64_t FrameDelay(int duration, int frames) { return duration < 0 ? 0 : uint64_t(duration / frames); }

bool SameFormat(const Bitmap& a, const Bitmap& b) {
  return a.Width() == b.Width() && a.Height() == b.Height() && a.Format() == PixelFormat::pf24bit &&
         b.Format() == PixelFormat::pf24bit && !a.Empty();
}

// Both pictures' row addresses, read once for the whole wipe.
void RowAddresses(const Bitmap& to, const Bitmap& from, std::vector<const uint8_t*>& toRows,
                  std::vector<const uint8_t*>& fromRows) {
  toRows.resize(size_t(to.Height()));
  fromRows.resize(size_t(from.Height()));
  for (int y = 0; y < to.Height(); ++y) {
    toRows[size_t(y)] = to.ScanLine(y);
    fromRows[size_t(y)] = from.ScanLine(y);
  }
}

// The band's (or strip's) row addresses, read once per frame: a painted frame may share
// the picture's pixels with the host, and the first write of a frame gives the band
// pixels of its own again.
void BandRows(Bitmap& band, std::vector<uint8_t*>& rows) {
  for (int y = 0; y < band.Height(); ++y) rows[size_t(y)] = band.ScanLine(y);
}

// dst(x + i, y + j) := src(sx + i, sy + j) × level / 255 in each of blue, green and red,
// for the w × h rectangle; a source pixel outside src counts as white, a target pixel
// outside dst is skipped.
void Darken(Bitmap& dst, int x, int y, const Bitmap& src, int sx, int sy, int w, int h, int level) {
  const int db = dst.Format() == PixelFormat::pf24bit ? 3 : 4;
  const int sb = src.Format() == PixelFormat::pf24bit ? 3 : 4;
  // The columns that land on dst, and among them those with a source pixel.
  const int i0 = std::max(0, -x), i1 = std::min(w, dst.Width() - x);
  const int s0 = std::max(i0, -sx), s1 = std::max(s0, std::min(i1, src.Width() - sx));
  uint8_t scaled[256];
  for (int v = 0; v < 256; ++v) scaled[v] = uint8_t(v * level / 255);
  for (int j = 0; j < h; ++j) {
    const int dy = y + j, syj = sy + j;
    if (dy < 0 || dy >= dst.Height()) continue;
    uint8_t* d = dst.ScanLine(dy);
    const bool rowIn = !src.Empty() && syj >= 0 && syj < src.Height();
    const uint8_t* s = rowIn ? src.ScanLine(syj) : nullptr;
    for (int i = i0; i < i1; ++i) {
      uint8_t* p = d + size_t(x + i) * db;
      if (s && i >= s0 && i < s1) {
        const uint8_t* q = s + size_t(sx + i) * sb;
        p[0] = scaled[q[0]];
        p[1] = scaled[q[1]];
        p[2] = scaled[q[2]];
      } else {
        p[0] = p[1] = p[2] = scaled[255];
      }
    }
  }
}

}  // namespace

void TForm1::RunTransition() {
  const bool vertical = State.Scene == scTitle;  // the title comes down, every other scene from the left
  TitleLit = kTitleLitUnknown;  // the screen is being replaced
  if (!host.SurfaceWatched()) {
    // Nobody watches: the wipe's time passes on the clock (its last frame comes at
    // (frames - 1) x delay), and the screen shows the new scene as after a wipe.
    const int frames = WipeFrames(vertical, 640, 480);
    host.SleepMs(unsigned(uint64_t(frames - 1) * FrameDelay(1000, frames)));
    ImageBa.Draw(0, 0, *BackBuffer);
    TitleLit = hcNone;  // the screen is BackBuffer: no button lit
    return;
  }
  Bitmap wipeFrom(640, 480);
  Bitmap wipeTo(640, 480);
  wipeFrom.Draw(0, 0, ImageBa);
  wipeTo.Draw(0, 0, *BackBuffer);
  wipeFrom.SetPixelFormat(PixelFormat::pf24bit);
  wipeTo.SetPixelFormat(PixelFormat::pf24bit);
  if (vertical)
    WipeVertical(wipeFrom, wipeTo, 1000, 1);
  else
    WipeHorizontal(wipeFrom, wipeTo, 1000, 0);
  ImageBa.Draw(0, 0, *BackBuffer);
  TitleLit = hcNone;
}

void TForm1::WipeVertical(Bitmap& from, Bitmap& to, int duration, uint8_t downwards) {
  if (!SameFormat(from, to)) {
    host.ShowMessage(QStringLiteral("フォーマットが一致しません"));
    return;
  }
  const int w = to.Width(), h = to.Height();
  const size_t rowBytes = size_t(3) * size_t(w);
  SurfaceScope surface(host, w, h);
  Bitmap band(w, 16);
  std::vector<uint8_t*> bandRows(16);
  std::vector<const uint8_t*> toRows, fromRows;
  RowAddresses(to, from, toRows, fromRows);
  FramePacer pacer(host, FrameDelay(duration, WipeFrames(true, w, h)));
  const int step = downwards ? 16 : -16;
  int top = downwards ? -112 : h + 96;  // the group's first band, seven bands off the picture
  while (downwards ? top < h : top + 16 > 0) {
    BandRows(band, bandRows);
    for (int level = 0; level < 8; ++level) {
      const int bandTop = top + level * step;
      // Rows outside the picture keep their old bytes.
      const int r0 = std::max(0, -bandTop), r1 = std::min(16, h - bandTop);
      if (r0 < r1)
        blend::Rows(bandRows.data() + r0, 0, toRows.data() + bandTop + r0, fromRows.data() + bandTop + r0, 0,
                    rowBytes, r1 - r0, level);
      host.SurfacePaint(band, 0, bandTop);
    }
    host.SurfaceShow();  // the frame's eight bands reach the window together
    pacer.Wait();
    top += step;
  }
  from.Draw(0, 0, to);
}

void TForm1::WipeHorizontal(Bitmap& from, Bitmap& to, int duration, uint8_t leftwards) {
  if (!SameFormat(from, to)) {
    host.ShowMessage(QStringLiteral("フォーマットが一致しません"));
    return;
  }
  const int w = to.Width(), h = to.Height();
  std::vector<const uint8_t*> toRows, fromRows;
  RowAddresses(to, from, toRows, fromRows);
  SurfaceScope surface(host, w, h);
  Bitmap strip(256, h);  // eight slots of 32 columns
  std::vector<uint8_t*> stripRows(static_cast<size_t>(h));
  FramePacer pacer(host, FrameDelay(duration, WipeFrames(false, w, h)));
  const int step = leftwards ? -32 : 32;
  int left = leftwards ? w + 192 : -224;  // the group's first column, seven columns off the picture
  while (leftwards ? left + 32 > 0 : left < w) {
    BandRows(strip, stripRows);
    for (int level = 0; level < 8; ++level) {
      const int colLeft = left + level * step;
      if (colLeft < 0 || colLeft + 32 > w) continue;  // its slot keeps its old bytes
      const int slot = leftwards ? 7 - level : level;
      blend::Rows(stripRows.data(), size_t(96) * slot, toRows.data(), fromRows.data(), size_t(3) * colLeft, 96, h,
                  level);
    }
    pacer.Wait();
    host.SurfacePaint(strip, leftwards ? left - 224 : left, 0);
    host.SurfaceShow();
    left += step;
  }
  from.Draw(0, 0, to);
}

void TForm1::DrawTintedPanel(int x, int y, const Rect& r, int kind) {
  if (kind < 0 || kind > 2) return;
  const int w = r.Width(), h = r.Height();
  if (w <= 0 || h <= 0) return;
  if (kind == 0 || kind == 1) {
    // A flat tint: each channel of the base times the tint's level / 255, written
    // straight onto the target, without pictures of its own (a page's window comes
    // at every click). The base is BackBuffer's rectangle (kind 0) or the miniature
    // board from its top-left (kind 1); outside its source it is white.
    if (kind == 0)
      Darken(ImageBa, x, y, *BackBuffer, r.Left, r.Top, w, h, 0x50);
    else
      Darken(*BackBuffer, x, y, *MiniBoard, 0, 0, w, h, 0x28);
    return;
  }
  Bitmap tint(w, h);
  Bitmap base(w, h);  // starts white: a copy from outside a picture leaves the white
  Rect from;
  auto rows = ReadPackRows(ofsPartsSheet, r, from);  // only the rows the pattern takes
  tint.CopyRect(Rect{0, 0, w, h}, *rows, from);
  base.CopyRect(Rect{0, 0, w, h}, *MiniBoard, r);
  tint.SetPixelFormat(PixelFormat::pf32bit);
  base.SetPixelFormat(PixelFormat::pf32bit);
  for (int row = 0; row < h; ++row) {
    uint8_t* b = base.ScanLine(row);
    const uint8_t* t = tint.ScanLine(row);
    for (int i = 0; i < 4 * w; i += 4) {
      b[i] = uint8_t(b[i] * t[i] / 255);
      b[i + 1] = uint8_t(b[i + 1] * t[i + 1] / 255);
      b[i + 2] = uint8_t(b[i + 2] * t[i + 2] / 255);
    }
  }
  ImageBa.Draw(x, y, base);
}
