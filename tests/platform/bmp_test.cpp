// The BMP reader takes everything from the picture's own headers and refuses damaged
// bytes with an error that names the offset, before it allocates anything.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/bmp.h"
#include "platform/errors.h"
#include "platform/stream.h"

namespace {

std::vector<uint8_t> Picture(int w, int h) {
  std::vector<uint8_t> rows(size_t(w) * 3 * h);
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t(i * 7);
  return plat::EncodeBmp24(w, h, rows.data());
}

void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = uint8_t(x >> (8 * i));
}

TEST(BmpReader, ReadsExactlyThePictureAtItsOffset) {
  // Two pictures back to back with odd widths (padded rows); each read knows its end.
  std::vector<uint8_t> file = Picture(3, 2);
  const int64_t second = int64_t(file.size());
  std::vector<uint8_t> b = Picture(5, 4);
  file.insert(file.end(), b.begin(), b.end());
  plat::MemoryReadStream s(file);

  plat::BmpPicture p = plat::ReadBmp(s, second);
  EXPECT_EQ(p.width, 5);
  EXPECT_EQ(p.height, 4);
  ASSERT_EQ(p.bgr.size(), 5u * 3 * 4);
  // Rows come out top first although the file stores the bottom row first.
  EXPECT_EQ(p.bgr[0], uint8_t(0));
  EXPECT_EQ(p.bgr[5 * 3 * 3], uint8_t(5 * 3 * 3 * 7));
  EXPECT_EQ(plat::ReadBmp(s, 0).width, 3);
}

struct Damage {
  const char* name;
  std::function<void(std::vector<uint8_t>&)> apply;
  const char* expect;  // a piece of the message
};

TEST(BmpReader, DamagedHeadersAndTruncationsAreRefusedClearly) {
  const std::vector<Damage> cases = {
      {"no BM", [](auto& v) { v[0] = 'X'; }, "\"BM\""},
      {"header cut short", [](auto& v) { v.resize(10); }, "the file header runs past the end of the file"},
      {"info header cut short", [](auto& v) { v.resize(30); }, "information header"},
      {"odd info header size", [](auto& v) { Put32(v, 14, 12); }, "information header of 12"},
      {"zero width", [](auto& v) { Put32(v, 18, 0); }, "not positive"},
      {"negative height", [](auto& v) { Put32(v, 22, uint32_t(-4)); }, "not positive"},
      {"absurd size", [](auto& v) { Put32(v, 18, 0x7FFFFFFF); }, "too large"},
      {"8-bit depth", [](auto& v) { v[28] = 8; }, "depth of 8"},
      {"compressed", [](auto& v) { Put32(v, 30, 1); }, "compression 1"},
      {"pixels inside headers", [](auto& v) { Put32(v, 10, 20); }, "inside the headers"},
      {"pixels past the end", [](auto& v) { v.resize(v.size() - 1); }, "holds only"},
      {"pixel offset far away", [](auto& v) { Put32(v, 10, 0xFFFFFFF0u); }, "holds only"},
  };
  for (const Damage& d : cases) {
    std::vector<uint8_t> file(7, 0);  // the picture starts at offset 7 of the file
    std::vector<uint8_t> pic = Picture(4, 4);
    d.apply(pic);
    file.insert(file.end(), pic.begin(), pic.end());
    plat::MemoryReadStream s(file);
    try {
      plat::ReadBmp(s, 7);
      ADD_FAILURE() << d.name << ": accepted";
    } catch (const plat::PackError& e) {
      const std::string msg = e.what();
      EXPECT_NE(msg.find("offset 7"), std::string::npos) << d.name << ": " << msg;
      EXPECT_NE(msg.find(d.expect), std::string::npos) << d.name << ": " << msg;
    }
  }
}

TEST(BmpReader, OffsetsBeyondTheFileAreErrors) {
  plat::MemoryReadStream s(Picture(2, 2));
  EXPECT_THROW(plat::ReadBmp(s, 1000), plat::PackError);
  EXPECT_THROW(plat::ReadBmp(s, -1), plat::PackError);
}

// The same picture stored with 32 bits a pixel (blue, green, red, unused).
std::vector<uint8_t> Picture32(int w, int h) {
  std::vector<uint8_t> v = Picture(w, h);
  std::vector<uint8_t> out(54 + size_t(w) * 4 * h, 0);
  std::memcpy(out.data(), v.data(), 54);
  Put32(out, 2, uint32_t(out.size()));
  out[28] = 32;
  const size_t stride24 = (size_t(w) * 3 + 3) / 4 * 4;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) out[54 + (size_t(y) * w + x) * 4 + c] = v[54 + y * stride24 + x * 3 + c];
  return out;
}

// A picture read into a Bitmap, whole or only some of its rows, equals the reader's
// rows; rows asked for beyond the picture are left out; a damaged picture leaves the
// Bitmap as it was.
TEST(BitmapReadBmp, ReadsTheRowsAskedForInOneGo) {
  for (bool wide : {false, true}) {
    std::vector<uint8_t> file(5, 0);  // the picture starts at offset 5
    const std::vector<uint8_t> pic = wide ? Picture32(7, 9) : Picture(7, 9);
    file.insert(file.end(), pic.begin(), pic.end());
    plat::MemoryReadStream s(file);
    const plat::BmpPicture ref = plat::ReadBmp(s, 5);
    struct Case {
      int top, bottom, first, rows;
    };
    for (const Case& c : {Case{0, 8192, 0, 9}, Case{3, 7, 3, 4}, Case{-2, 2, 0, 2}, Case{8, 20, 8, 1}, Case{9, 12, 0, 0},
                          Case{-5, -1, 0, 0}}) {
      plat::Bitmap b;
      const plat::BmpLayout l = b.ReadBmp(s, 5, c.top, c.bottom);
      EXPECT_EQ(l.width, 7);
      EXPECT_EQ(l.height, 9);
      ASSERT_EQ(b.Height(), c.rows) << wide << " " << c.top;
      if (c.rows == 0) {
        EXPECT_TRUE(b.Empty());
        continue;
      }
      EXPECT_EQ(b.Width(), 7);
      for (int y = 0; y < c.rows; ++y)
        EXPECT_EQ(0, std::memcmp(b.ScanLine(y), ref.bgr.data() + size_t(c.first + y) * 21, 21))
            << wide << " rows from " << c.top << ", row " << y;
    }
    std::vector<uint8_t> cut(file.begin(), file.end() - 1);
    plat::MemoryReadStream bad(cut);
    plat::Bitmap b(3, 3);
    b.SetPixel(1, 1, 0x123456);
    EXPECT_THROW(b.ReadBmp(bad, 5), plat::PackError);
    EXPECT_EQ(b.Width(), 3);
    EXPECT_EQ(b.Pixel(1, 1), 0x123456u);
  }
}

// A pack that cannot be opened says why, in the system's words.
TEST(BmpReader, AFileThatCannotBeOpenedIsReportedWithTheSystemsReason) {
  struct Case {
    std::string path;
    const char* reason;
  } cases[] = {{"/nonexistent-towareze/data/towareze.red", "No such file or directory"},
               {"/proc/self/exe/towareze.red", "Not a directory"}};
  for (const Case& c : cases) {
    try {
      plat::FileReadStream s(c.path);
      ADD_FAILURE() << c.path << " opened";
    } catch (const plat::PackError& e) {
      EXPECT_EQ(std::string(e.what()), "cannot open \"" + c.path + "\" for reading: " + c.reason);
    }
  }
}

// A read the system refuses is reported as a failed read with the system's reason, not
// as a short file. A folder opens as a file of unknown length whose every read fails.
TEST(BmpReader, AFailedReadIsReportedWithTheSystemsReason) {
  char tmpl[] = "/tmp/towareze-read-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  {
    plat::FileReadStream s(tmpl);
    try {
      plat::ReadBmp(s, 0);
      ADD_FAILURE() << "a folder read as a picture";
    } catch (const plat::PackError& e) {
      EXPECT_EQ(std::string(e.what()), "reading \"" + std::string(tmpl) + "\" at byte 0 failed: Is a directory");
    }
  }
  ::rmdir(tmpl);
}

}  // namespace
