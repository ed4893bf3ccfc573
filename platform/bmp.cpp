/*
 * Reads and writes uncompressed 24- and 32-bit BMP pictures held in a positioned stream.
 * ReadBmpLayout checks both headers from one read and works out where the rows lie and how long a
 * stored row is. ReadBmpRows then fetches a band of rows in one read, and StoredRowToBgr turns
 * each stored row into packed blue, green, red triples. ReadBmp chains the three and flips the
 * rows from bottom-up to top-down, and EncodeBmp24 goes the other way. Every failure throws
 * PackError through Fail, with the picture's offset in the text.
 */
#include "platform/bmp.h"

#include <cstring>
#include <string>

#include "platform/errors.h"

namespace plat {
namespace {

// Fields are little-endian, and callers pass pointers that lie inside the bytes already read.
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
int32_t I32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }

[[noreturn]] void Fail(int64_t offset, const std::string& what) {
  throw PackError("bad picture at pack offset " + std::to_string(offset) + ": " + what);
}

void Put16(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  v[at] = uint8_t(x);
  v[at + 1] = uint8_t(x >> 8);
}
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = uint8_t(x >> (8 * i));
}

}  // namespace

BmpLayout ReadBmpLayout(ReadStream& s, int64_t offset) {
  if (offset < 0) Fail(offset, "negative offset");
  // Both headers in one read: the file header (14 bytes) and an information header of
  // at most 124 bytes. A short read fails below, at the first header it cuts.
  uint8_t hd[14 + 124];
  const size_t got = s.ReadAt(offset, hd, sizeof hd);
  if (got < 14) Fail(offset, "the file header runs past the end of the file");
  const uint8_t* fh = hd;
  if (fh[0] != 'B' || fh[1] != 'M') Fail(offset, "no \"BM\" signature");
  const uint32_t pixelStart = U32(fh + 10);

  const uint8_t* ih = hd + 14;
  if (got < 14 + 4) Fail(offset, "the information header runs past the end of the file");
  const uint32_t infoSize = U32(ih);
  // The 40-byte header and its longer forms all start with the fields read below. The upper bound
  // also keeps infoSize within hd, so the check after it bounds every read through ih.
  if (infoSize < 40 || infoSize > 124)
    Fail(offset, "unsupported information header of " + std::to_string(infoSize) + " bytes");
  if (got < 14 + infoSize) Fail(offset, "the information header runs past the end of the file");

  const int32_t w = I32(ih + 4);
  const int32_t h = I32(ih + 8);
  const uint16_t planes = U16(ih + 12);
  const uint16_t depth = U16(ih + 14);
  const uint32_t compression = U32(ih + 16);
  if (w <= 0 || h <= 0)
    Fail(offset, "size " + std::to_string(w) + "x" + std::to_string(h) + " is not positive");
  // This is checked before any size is used, so the stride and the allocations below stay bounded:
  // a row holds at most 8192 pixels of 4 bytes.
  if (w > kMaxBmpSide || h > kMaxBmpSide)
    Fail(offset, "size " + std::to_string(w) + "x" + std::to_string(h) + " is too large");
  if (planes != 1) Fail(offset, std::to_string(planes) + " colour planes");
  if (depth != 24 && depth != 32) Fail(offset, "unsupported depth of " + std::to_string(depth) + " bits");
  if (compression != 0) Fail(offset, "unsupported compression " + std::to_string(compression));
  // The rows may not overlap the headers, but a gap after the headers is allowed.
  if (pixelStart < 14 + infoSize) Fail(offset, "pixel rows start inside the headers");

  BmpLayout l;
  l.width = w;
  l.height = h;
  l.bitsPerPixel = depth;
  // Rows are padded to a multiple of 4 bytes: a 5-pixel 24-bit row holds 15 bytes, and (15 + 3) /
  // 4 * 4 = 16.
  l.stride = (int64_t(w) * (depth / 8) + 3) / 4 * 4;
  l.pixelPos = offset + int64_t(pixelStart);
  // This cannot overflow in 64 bits: rows of at most 32768 bytes times 8192 rows, plus a 32-bit
  // start.
  const int64_t end = l.pixelPos + l.stride * h;
  if (end > s.Size())
    Fail(offset, "the picture needs " + std::to_string(end - offset) + " bytes but the file holds only " +
                     std::to_string(s.Size() - offset > 0 ? s.Size() - offset : 0) + " from there");
  return l;
}

void ReadBmpRows(ReadStream& s, const BmpLayout& l, int64_t offset, int32_t top, int32_t bottom, uint8_t* out) {
  // Stored rows run bottom first, so picture row bottom - 1 is stored row height - bottom. With
  // height 10 and rows [2, 5), the read starts at stored row 5 and takes three rows.
  const size_t n = size_t(l.stride) * size_t(bottom - top);
  if (s.ReadAt(l.pixelPos + l.stride * (l.height - bottom), out, n) != n)
    Fail(offset, "the pixel rows run past the end of the file");
}

void StoredRowToBgr(const uint8_t* stored, int bitsPerPixel, int32_t width, uint8_t* bgr) {
  if (bitsPerPixel == 24) {
    // The row padding is not copied.
    std::memcpy(bgr, stored, size_t(width) * 3);
    return;
  }
  for (int32_t x = 0; x < width; ++x) {
    // The fourth byte of each 32-bit pixel is dropped.
    bgr[3 * x] = stored[4 * x];
    bgr[3 * x + 1] = stored[4 * x + 1];
    bgr[3 * x + 2] = stored[4 * x + 2];
  }
}

BmpPicture ReadBmp(ReadStream& s, int64_t offset) {
  const BmpLayout l = ReadBmpLayout(s, offset);
  const int32_t w = l.width, h = l.height;
  std::vector<uint8_t> raw(static_cast<size_t>(l.stride * h));
  ReadBmpRows(s, l, offset, 0, h, raw.data());

  BmpPicture pic;
  pic.width = w;
  pic.height = h;
  pic.bitsPerPixel = l.bitsPerPixel;
  pic.bgr.resize(size_t(w) * 3 * size_t(h));
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* src = raw.data() + l.stride * (h - 1 - y);  // stored bottom row first
    StoredRowToBgr(src, l.bitsPerPixel, w, pic.bgr.data() + size_t(y) * w * 3);
  }
  return pic;
}

std::vector<uint8_t> EncodeBmp24(int32_t w, int32_t h, const uint8_t* bgrTopDown) {
  const int64_t stride = (int64_t(w) * 3 + 3) / 4 * 4;
  // The buffer is zero-filled, so every header field not set below, such as the compression, is
  // zero.
  std::vector<uint8_t> out(static_cast<size_t>(BmpFileSize(w, h)), 0);
  out[0] = 'B';
  out[1] = 'M';
  Put32(out, 2, uint32_t(out.size()));
  // The rows start right after the 14-byte file header and the 40-byte information header.
  Put32(out, 10, 54);
  Put32(out, 14, 40);
  Put32(out, 18, uint32_t(w));
  Put32(out, 22, uint32_t(h));
  Put16(out, 26, 1);
  Put16(out, 28, 24);
  Put32(out, 34, uint32_t(stride * h));
  Put32(out, 38, 3780);  // 96 dpi
  Put32(out, 42, 3780);
  // Picture row y goes to stored row h - 1 - y; the padding bytes stay zero.
  for (int32_t y = 0; y < h; ++y)
    std::memcpy(out.data() + 54 + stride * (h - 1 - y), bgrTopDown + size_t(y) * w * 3, size_t(w) * 3);
  return out;
}

}  // namespace plat
