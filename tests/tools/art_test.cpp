// The game's pictures as the game reads them: exact sizes, see-through keys that never
// fringe, frames that hide the ones drawn before them, and the board screen's places.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>

#include "gfx/pack_layout.h"
#include "tools/pack/art.h"

namespace {

QString ContentDir() { return QStringLiteral(TOWAREZE_SOURCE_DIR "/content"); }

enum Item { kPageButton = 1, kBackdrop = 2, kBoardScreen = 5, kPieces = 7, kFlipFrames = 8, kTallyIcon = 10, kDigits = 12,
            kBoardBack1 = 17, kBoardBack2 = 18 };

// Every item is rendered once for the whole program.
const QImage& Rendered(int index) {
  static std::map<int, QImage> cache;
  auto it = cache.find(index);
  if (it == cache.end()) it = cache.emplace(index, RenderPackItem(index, ContentDir())).first;
  return it->second;
}

unsigned Rgb(const QImage& im, int x, int y) { return im.pixel(x, y) & 0xFFFFFFu; }

bool NearKey(unsigned rgb) {
  const unsigned key = art::kKey;
  auto d = [&](int shift) { return std::abs(int((rgb >> shift) & 0xFF) - int((key >> shift) & 0xFF)); };
  return rgb != key && d(16) + d(8) + d(0) <= 96;
}

bool Opaque(const QImage& im, int x, int y) { return Rgb(im, x, y) != art::kKey; }

TEST(Art, EveryItemRendersAtItsPackSize) {
  for (int i = 0; i < kPackPictureCount; ++i) {
    const QImage& im = Rendered(i);
    EXPECT_EQ(im.format(), QImage::Format_RGB888) << kPackItems[i].name;
    EXPECT_EQ(im.width(), kPackItems[i].width) << kPackItems[i].name;
    EXPECT_EQ(im.height(), kPackItems[i].height) << kPackItems[i].name;
  }
}

TEST(Art, RenderingIsRepeatable) {
  for (int i : {0, int(kPieces), 14, 15}) EXPECT_TRUE(RenderPackItem(i, ContentDir()) == Rendered(i)) << i;
}

TEST(Art, MissingSourceIsNamed) {
  QTemporaryDir empty;
  try {
    RenderPackItem(2, empty.path());
    FAIL() << "rendered without its source";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("backdrop.svg"), std::string::npos) << e.what();
  }
  EXPECT_THROW(RenderPackItem(kPackPictureCount, ContentDir()), std::runtime_error);
}

// A picture drawn in other proportions than its place would be stretched to fit: it is
// refused, and the error names the file, its own size and the size of its place. The
// same pictures in their own proportions, at another scale, are drawn.
TEST(Art, APictureInOtherProportionsThanItsPlaceIsRefused) {
  struct Case {
    const char* file;
    int item;             // the pack picture it is drawn into
    const char* viewBox;  // the picture's own size
    bool refused;
    const char* sizes[2];  // both named in the error
  } cases[] = {{"backdrop.svg", kBackdrop, "0 0 320 480", true, {"320×480", "640×480"}},
               {"rinoha.svg", 3, "0 0 150 100", true, {"150×100", "300×300"}},  // the title's sister
               {"backdrop.svg", kBackdrop, "0 0 1280 960", false, {}},
               {"rinoha.svg", 3, "0 0 75 75", false, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.viewBox);
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/art"));
    for (const QString& name : QDir(ContentDir() + "/art").entryList(QDir::Files))
      ASSERT_TRUE(QFile::copy(ContentDir() + "/art/" + name, dir.path() + "/art/" + name));
    const QString path = dir.path() + "/art/" + c.file;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QString svg = QString::fromUtf8(f.readAll());
    f.close();
    const QString vb = QString::fromLatin1(c.viewBox);
    const QStringList n = vb.split(' ');
    svg.replace(QRegularExpression(QStringLiteral("viewBox=\"[^\"]*\"")), QStringLiteral("viewBox=\"%1\"").arg(vb));
    svg.replace(QRegularExpression(QStringLiteral(" width=\"[^\"]*\" height=\"[^\"]*\"")),
                QStringLiteral(" width=\"%1\" height=\"%2\"").arg(n[2], n[3]));
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(svg.toUtf8());
    f.close();
    try {
      const QImage im = RenderPackItem(c.item, dir.path());
      EXPECT_FALSE(c.refused) << "drawn, stretched";
      EXPECT_EQ(im.size(), QSize(kPackItems[c.item].width, kPackItems[c.item].height));
    } catch (const std::runtime_error& e) {
      EXPECT_TRUE(c.refused) << e.what();
      const std::string what = e.what();
      EXPECT_NE(what.find(c.file), std::string::npos) << what;
      if (c.refused) {
        for (const char* size : c.sizes) EXPECT_NE(what.find(size), std::string::npos) << size << " in: " << what;
      }
    }
  }
}

// The ending draws its two lines in white with no box straight on the backdrop: under
// them every pixel must leave white text a contrast of at least 4.5 : 1 (relative
// luminance as for screen colours), so no bright patch of the art swallows a letter.
TEST(Art, WhiteTextReadsOnTheBackdrop) {
  const QImage& back = Rendered(kBackdrop);
  auto linear = [](int c) {
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  const struct { QRect r; const char* what; } lines[] = {
      {QRect(100, 200, 432, 24), "the ending's caption"},
      {QRect(300, 380, 300, 24), "the ending's click line"},
  };
  for (const auto& line : lines) {
    double worst = 0;
    for (int y = line.r.top(); y <= line.r.bottom(); ++y)
      for (int x = line.r.left(); x <= line.r.right(); ++x) {
        const QRgb c = back.pixel(x, y);
        worst = std::max(worst, 0.2126 * linear(qRed(c)) + 0.7152 * linear(qGreen(c)) + 0.0722 * linear(qBlue(c)));
      }
    EXPECT_GE(1.05 / (worst + 0.05), 4.5) << line.what;
  }
}

// Every cell the game cuts out keyed carries the key in its top-left pixel, and no pixel
// beside a see-through one is a colour close to the key (it would show as a pink fringe).
TEST(Art, KeyedCellsHaveKeyCornerAndNoFringe) {
  struct Sheet { int index, cellW, cellH; std::vector<QPoint> cells; };
  std::vector<Sheet> sheets = {{kPageButton, 70, 20, {{0, 0}, {0, 20}, {0, 40}, {0, 60}}}, {kFlipFrames, 50, 50, {}},
                               {kPieces, 50, 50, {}}};
  for (int x = 0; x < 350; x += 50)
    for (int y = 0; y < 100; y += 50) sheets[1].cells.push_back({x, y});
  for (int x : {0, 50, 150, 200, 250, 300})
    for (int y = 0; y < 400; y += 50) sheets[2].cells.push_back({x, y});

  for (const Sheet& s : sheets) {
    const QImage& im = Rendered(s.index);
    for (QPoint c : s.cells) {
      SCOPED_TRACE(std::string(kPackItems[s.index].name) + " cell " + std::to_string(c.x()) + "," + std::to_string(c.y()));
      EXPECT_EQ(Rgb(im, c.x(), c.y()), art::kKey);
      int fringe = 0;
      for (int y = 0; y < s.cellH; ++y)
        for (int x = 0; x < s.cellW; ++x) {
          if (Opaque(im, c.x() + x, c.y() + y)) continue;
          for (QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
            const int nx = x + d.x(), ny = y + d.y();
            if (nx < 0 || ny < 0 || nx >= s.cellW || ny >= s.cellH) continue;
            if (NearKey(Rgb(im, c.x() + nx, c.y() + ny))) ++fringe;
          }
        }
      EXPECT_EQ(fringe, 0);
    }
  }
}

// Frames that land on one another without clearing must each cover what they land on.
TEST(Art, LaterFramesCoverEarlierOnes) {
  const QImage& pieces = Rendered(kPieces);
  for (int row = 0; row < 8; ++row) {
    int leftOver = 0, silhouetteDiffers = 0;
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 50; ++x) {
        if (Opaque(pieces, 250 + x, 50 * row + y) && !Opaque(pieces, x, 50 * row + y)) ++leftOver;
        // The corner looks of the player rows stack in the colour-preview box.
        if (row % 2 == 0 && Opaque(pieces, 300 + x, 50 * row + y) != Opaque(pieces, 300 + x, y)) ++silhouetteDiffers;
      }
    EXPECT_EQ(leftOver, 0) << "frame 4 shows outside the settled piece, row " << row;
    EXPECT_EQ(silhouetteDiffers, 0) << "corner look of row " << row;
  }

  // Each reveal frame lands on either "！" mark and on the frames before it: it must be a
  // full card, see-through nowhere a mark or an earlier frame is drawn.
  const QImage& flips = Rendered(kFlipFrames);
  for (int row = 0; row < 2; ++row)
    for (int f = 1; f <= 6; ++f) {
      int holes = 0;
      for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x) {
          const bool below = Opaque(flips, x, y) || Opaque(flips, x, 50 + y);
          bool earlier = below;
          for (int g = 1; g < f; ++g) earlier = earlier || Opaque(flips, 50 * g + x, 50 * row + y);
          if (earlier && !Opaque(flips, 50 * f + x, 50 * row + y)) ++holes;
        }
      EXPECT_EQ(holes, 0) << "reveal frame " << f << " row " << row;
    }
}

// The board screen's set-up board: felt cells where the game draws pieces and cards (the
// flip cards' felt must match it), lines between them.
TEST(Art, BoardGridsSitWhereTheGameDrawsCells) {
  const QImage& screen = Rendered(kBoardScreen);
  int wrongCell = 0, wrongLine = 0;
  for (int y = 35; y <= 443; ++y)
    for (int x = 13; x <= 421; ++x) {
      const bool line = (x - 13) % 51 == 0 || (y - 35) % 51 == 0;
      const unsigned c = Rgb(screen, x, y);
      if (line && c == art::kFelt) ++wrongLine;
      if (!line && c != art::kFelt) ++wrongCell;
    }
  EXPECT_EQ(wrongCell, 0);
  EXPECT_EQ(wrongLine, 0);

  // The sisters' boards: one line colour on every line at 0, 51 … 408, never inside a cell's
  // outer ring of pixels.
  for (int index : {int(kBoardBack1), int(kBoardBack2)}) {
    const QImage& back = Rendered(index);
    const unsigned line = Rgb(back, 0, 0);
    int badLine = 0, lineInCell = 0;
    for (int k = 0; k <= 8; ++k)
      for (int t = 0; t < 409; ++t) {
        badLine += Rgb(back, 51 * k, t) != line;
        badLine += Rgb(back, t, 51 * k) != line;
      }
    for (int k = 0; k < 8; ++k)
      for (int t = 0; t < 409; ++t) {
        if (t % 51 == 0) continue;
        lineInCell += Rgb(back, 51 * k + 1, t) == line;
        lineInCell += Rgb(back, 51 * k + 50, t) == line;
      }
    EXPECT_EQ(badLine, 0) << kPackItems[index].name;
    EXPECT_LT(lineInCell, 40) << kPackItems[index].name;
  }
}

// Places the game fills from other items: they must be plain fields of the colour that
// item is painted on, or the blank tens digit and the gaps between tally icons show.
TEST(Art, BoardScreenFieldsMatchTheSheetsDrawnOnThem) {
  const QImage& screen = Rendered(kBoardScreen);
  struct Field { QRect r; unsigned colour; const char* what; };
  const Field fields[] = {
      {QRect(548, 61, 46, 35), art::kCounterGround, "computer's counter"},
      {QRect(548, 384, 46, 35), art::kCounterGround, "player's counter"},
      {QRect(28, 9, 287, 18), art::kTallyTray, "computer's tally row"},
      {QRect(28, 452, 287, 18), art::kTallyTray, "player's tally row"},
  };
  for (const Field& f : fields) {
    int off = 0;
    for (int y = f.r.top(); y <= f.r.bottom(); ++y)
      for (int x = f.r.left(); x <= f.r.right(); ++x) off += Rgb(screen, x, y) != f.colour;
    EXPECT_EQ(off, 0) << f.what;
  }
  const QImage& digits = Rendered(kDigits);
  for (int d = 0; d < 10; ++d) {
    EXPECT_EQ(Rgb(digits, 23 * d, 0), art::kCounterGround) << d;
    EXPECT_EQ(Rgb(digits, 23 * d + 22, 34), art::kCounterGround) << d;
  }
  const QImage& tally = Rendered(kTallyIcon);
  EXPECT_EQ(Rgb(tally, 0, 0), art::kTallyTray);
  EXPECT_EQ(Rgb(tally, 7, 17), art::kTallyTray);

  // The prompt lines run from x 470 to the screen's edge over a plain dark field.
  const unsigned prompt = Rgb(screen, 460, 116);
  int promptOff = 0;
  for (int y = 116; y < 316; ++y)
    for (int x = 460; x < 640; ++x) promptOff += Rgb(screen, x, y) != prompt;
  EXPECT_EQ(promptOff, 0);
  EXPECT_LT(qGray(prompt), 60);
}

// The marker is cut from the player's slot and drawn in both slots; the computer's slot is
// cut as the empty look and copied over both. Both slots sit in the same frame.
TEST(Art, TurnSlotsHoldTheEmptyAndTheLitLook) {
  const QImage& screen = Rendered(kBoardScreen);
  const QImage empty = screen.copy(429, 46, 12, 66), lit = screen.copy(429, 369, 12, 66);
  EXPECT_FALSE(empty == lit);
  int brighter = 0;
  for (int y = 0; y < 66; ++y)
    for (int x = 0; x < 12; ++x) brighter += qGray(lit.pixel(x, y)) > qGray(empty.pixel(x, y)) + 60;
  EXPECT_GT(brighter, 12 * 66 / 2);
  EXPECT_TRUE(screen.copy(427, 44, 16, 70).copy(0, 0, 16, 2) == screen.copy(427, 367, 16, 70).copy(0, 0, 16, 2));
  for (int y = 0; y < 70; ++y)
    for (int x : {0, 1, 14, 15})
      ASSERT_EQ(Rgb(screen, 427 + x, 44 + y), Rgb(screen, 427 + x, 367 + y)) << x << "," << y;
}

}  // namespace
