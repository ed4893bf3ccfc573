// Reader for the uncompressed Windows bitmaps stored back to back in the data pack.
// It takes width, height and depth from the picture's own headers, checks every field
// before it allocates, and reads exactly the picture: damaged bytes give a PackError
// naming the offset, never a read outside the file or a huge allocation.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/stream.h"

namespace plat {

// The largest side we accept. The pack's largest picture is 668 wide and 900 high.
constexpr int32_t kMaxBmpSide = 8192;

struct BmpPicture {
  int32_t width = 0;
  int32_t height = 0;
  int bitsPerPixel = 0;          // 24 or 32, as stored
  // Rows top to bottom, 3 bytes per pixel (blue, green, red), no padding.
  std::vector<uint8_t> bgr;
};

// The size in bytes of a stored 24-bit picture: headers plus padded rows.
constexpr int64_t BmpFileSize(int32_t w, int32_t h) {
  return 54 + ((int64_t(w) * 3 + 3) / 4 * 4) * h;
}

// Where a stored picture's pixels are, from its checked headers.
struct BmpLayout {
  int32_t width = 0;
  int32_t height = 0;
  int bitsPerPixel = 0;          // 24 or 32
  int64_t pixelPos = 0;          // stream position of the stored rows (bottom row first)
  int64_t stride = 0;            // bytes per stored row, padding included
};

// Reads and checks the headers of the picture at `offset` in one positioned read; the
// picture's rows must lie wholly inside the stream.
BmpLayout ReadBmpLayout(ReadStream& s, int64_t offset);
// Reads the stored rows of picture rows [top, bottom) (counted from the top; the caller
// keeps 0 <= top < bottom <= height) in one positioned read, into `out`, which holds
// stride x (bottom - top) bytes. They come as stored: row bottom - 1 first.
void ReadBmpRows(ReadStream& s, const BmpLayout& l, int64_t offset, int32_t top, int32_t bottom, uint8_t* out);

// Turns one stored row (24 or 32 bits a pixel) into `width` blue, green, red triples.
void StoredRowToBgr(const uint8_t* stored, int bitsPerPixel, int32_t width, uint8_t* bgr);

// Reads one picture that starts at `offset` of the stream.
BmpPicture ReadBmp(ReadStream& s, int64_t offset);

// Writes a 24-bit picture (rows top to bottom, 3 bytes a pixel) as a complete BMP file.
std::vector<uint8_t> EncodeBmp24(int32_t w, int32_t h, const uint8_t* bgrTopDown);

}  // namespace plat
