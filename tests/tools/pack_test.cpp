// Building the game's data into a temporary folder with flat-coloured pictures, reading it
// back with list and extract, and refusing what the game could not read.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "gfx/pack_layout.h"
#include "platform/bmp.h"
#include "platform/errors.h"
#include "platform/stream.h"
#include "tests/support/fixture_pack.h"
#include "tools/pack/pack_file.h"

namespace {

// Both heroines, three chapters each, 33 lines in all, which is the count the list test expects.
// The extract test also compares this text byte for byte with what comes back out of the pack.
const char kScript[] =
    "*rinoha_0\n<B>\n0\nこんにちは\n<GAME>\n*rinoha_1\n<B>\n0\nふたつめ\n<GAME>\n*rinoha_2\n<B>\n0\nおわり\nend\n<END>\n"
    "*yuzeri_0\n<B>\n0\nやあ\n<GAME>\n*yuzeri_1\n<CG>\n1\nほし\n<GAME>\n*yuzeri_2\n<CG>\n2\nまど\n<CG2>\nさよなら\n<END>\n";

// Gives each item a picture of exactly its width and height in that item's fixture colour, so
// every item can be told apart by one pixel. The second argument is ignored.
QImage Flat(int index, const QString&) {
  const PackItem& item = kPackItems[index];
  QImage img(item.width, item.height, QImage::Format_RGB888);
  img.fill(QColor::fromRgb(fixture::ItemColour(index)));
  return img;
}

// Returns an empty array when the file cannot be opened, so a missing output compares as empty
// rather than failing here.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the parent folders first, because Content writes into a scenario subfolder that does not
// exist yet. On a failed open, the ASSERT only leaves this helper.
void WriteText(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// A content root holding scenario/story.txt, which is kScript unless another script is given. The
// temporary folder and everything in it are removed when the object goes out of scope.
struct Content {
  QTemporaryDir dir;
  explicit Content(const QByteArray& script = kScript) { WriteText(dir.filePath("scenario/story.txt"), script); }
  QString Path() const { return dir.path(); }
};

// Every file one build must produce: the pack itself and four sound files.
const char* const kOutputs[] = {"data/towareze.red", "wav/re_1.wav", "wav/re_2.wav", "wav/re_3.wav", "wav/re_4.wav"};

TEST(PackBuild, ItemsLandAtTheirOffsetsAndTheScriptIsShiftJisWithCrLf) {
  Content content;
  QTemporaryDir out;
  const packtool::BuildResult r = packtool::BuildGameData(content.Path(), out.path(), Flat);
  ASSERT_TRUE(r.written);
  EXPECT_EQ(packtool::CountErrors(r.issues), 0);
  for (const char* f : kOutputs) EXPECT_TRUE(QFile::exists(out.filePath(f))) << f;

  const QByteArray pack = ReadAll(out.filePath("data/towareze.red"));
  // Reads each picture straight from the pack at the offset the layout table gives it, so a
  // picture written at the wrong place fails to parse or shows the wrong size.
  plat::MemoryReadStream in(reinterpret_cast<const uint8_t*>(pack.constData()), size_t(pack.size()));
  for (int i = 0; i < kPackPictureCount; ++i) {
    SCOPED_TRACE(kPackItems[i].name);
    const plat::BmpPicture p = plat::ReadBmp(in, kPackItems[i].offset);
    EXPECT_EQ(p.width, kPackItems[i].width);
    EXPECT_EQ(p.height, kPackItems[i].height);
    EXPECT_EQ(p.bitsPerPixel, 24);
    const uint32_t c = fixture::ItemColour(i);
    // Last pixel of the last row: catches a picture that is shifted or cut short.
    const size_t last = p.bgr.size() - 3;
    // BMP pixels are stored blue first, so the three bytes are put back together as 0xRRGGBB to
    // compare with the fixture colour.
    EXPECT_EQ((uint32_t(p.bgr[last + 2]) << 16) | (uint32_t(p.bgr[last + 1]) << 8) | p.bgr[last], c);
  }
  // The script runs from ofsScript to the end of the file. Checking both ends catches a missing CR
  // LF or a first or last page written in the wrong encoding.
  const QByteArray script = pack.mid(ofsScript);
  EXPECT_TRUE(script.startsWith("*rinoha_0\r\n<B>\r\n0\r\n\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd\r\n<GAME>\r\n"));
  EXPECT_TRUE(script.endsWith("<CG2>\r\n\x82\xb3\x82\xe6\x82\xc8\x82\xe7\r\n<END>\r\n"));
}

TEST(PackBuild, TwoBuildsGiveTheSameBytes) {
  Content content;
  QTemporaryDir a, b;
  // The two builds go to separate folders, and every output is compared byte for byte, so anything
  // that varies between runs shows up.
  ASSERT_TRUE(packtool::BuildGameData(content.Path(), a.path(), Flat).written);
  ASSERT_TRUE(packtool::BuildGameData(content.Path(), b.path(), Flat).written);
  for (const char* f : kOutputs) {
    const QByteArray first = ReadAll(a.filePath(f));
    EXPECT_FALSE(first.isEmpty()) << f;
    EXPECT_EQ(first, ReadAll(b.filePath(f))) << f;
  }
}

TEST(PackBuild, RefusesAndWritesNothing) {
  struct Case {
    const char* what;
    QByteArray script;
    packtool::ItemRenderer render;
    // A lint error does not throw: the build returns written false along with its issues. The
    // other faults throw, and the fragment picks which path a case takes.
    const char* fragment;  // of the thrown error; empty when the lint stops the build
  };
  const Case cases[] = {
      {"lint error", QByteArray(kScript).replace("<CG>\n2\n", "<CG>\n7\n"), Flat, ""},
      {"picture one row short", kScript,
       [](int i, const QString& c) { return i == 5 ? QImage(640, 479, QImage::Format_RGB888) : Flat(i, c); },
       "ofsBoardScreen is 640x479"},
      {"renderer fails", kScript,
       [](int i, const QString& c) -> QImage {
         if (i == 14) throw std::runtime_error("parts.svg: cannot read");
         return Flat(i, c);
       },
       "parts.svg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Content content(c.script);
    QTemporaryDir out;
    if (*c.fragment) {
      try {
        packtool::BuildGameData(content.Path(), out.path(), c.render);
        ADD_FAILURE() << "no error";
      } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
      }
    } else {
      const packtool::BuildResult r = packtool::BuildGameData(content.Path(), out.path(), c.render);
      EXPECT_FALSE(r.written);
      EXPECT_GT(packtool::CountErrors(r.issues), 0);
    }
    // Hidden entries are counted too, so a leftover temporary file from an aborted build also
    // fails this check.
    EXPECT_TRUE(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
  }
}

TEST(PackBuild, AssembleRejectsAMissingPicture) {
  std::vector<QImage> pictures;
  for (int i = 0; i < kPackPictureCount - 1; ++i) pictures.push_back(Flat(i, {}));
  // One picture short of kPackPictureCount must throw before any script is needed.
  EXPECT_THROW(packtool::AssemblePack(pictures, ""), std::runtime_error);
}

TEST(PackRead, ListAndExtractGiveBackWhatWasBuilt) {
  Content content;
  QTemporaryDir out;
  ASSERT_TRUE(packtool::BuildGameData(content.Path(), out.path(), Flat).written);
  const packtool::PackContents pack = packtool::ReadPack(out.filePath("data/towareze.red"), true);

  const QString list = packtool::ListPack(pack);
  // 300x40 at 24 bits has 900-byte rows with no padding: 36000 bytes of pixels plus the 54-byte
  // header gives 36054.
  EXPECT_TRUE(list.contains(QRegularExpression(" 1  ofsLogo +0 +36054  300x40\n"))) << list.toStdString();
  // 409 pixels take 1227 bytes, padded to 1228 per row: 1228 × 409 = 502252, plus 54 gives 502306.
  // That item ends at 8410388 + 502306 = 8912694, which is where the script starts.
  EXPECT_TRUE(list.contains(QRegularExpression("19  ofsBoardBack2 +8410388 +502306  409x409\n")));
  EXPECT_TRUE(list.contains(QRegularExpression("script +8912694 +\\d+  33 lines\n")));

  QTemporaryDir x;
  const QStringList files = packtool::ExtractPack(pack, x.path());
  // One PNG for each picture, plus script.txt.
  ASSERT_EQ(files.size(), kPackPictureCount + 1);
  for (int i = 0; i < kPackPictureCount; ++i) {
    // Files are named by the one-based index in two digits and the item name, for example
    // 01-ofsLogo.png.
    const QImage png(x.filePath(QStringLiteral("%1-%2.png").arg(i + 1, 2, 10, QLatin1Char('0')).arg(kPackItems[i].name)));
    ASSERT_EQ(png.size(), QSize(kPackItems[i].width, kPackItems[i].height)) << kPackItems[i].name;
    // Alpha is masked off so that only the colour is compared with the fixture.
    EXPECT_EQ(png.pixel(png.width() - 1, 0) & 0xFFFFFF, fixture::ItemColour(i)) << kPackItems[i].name;
  }
  EXPECT_EQ(ReadAll(x.filePath("script.txt")), QByteArray(kScript));
}

TEST(PackRead, DamagedPacksGiveAClearError) {
  Content content;
  QTemporaryDir out;
  ASSERT_TRUE(packtool::BuildGameData(content.Path(), out.path(), Flat).written);
  const QByteArray good = ReadAll(out.filePath("data/towareze.red"));
  struct Case {
    const char* what;
    QByteArray bytes;
    const char* fragment;
  };
  QByteArray noBm = good, hugeWidth = good;
  // Overwriting the first byte of the picture at ofsTallyIcon breaks its BM signature.
  noBm[ofsTallyIcon] = 'X';
  // Offset 18 in a BMP header is the little-endian width, so byte 3 is its top byte. 0x7F there
  // makes the width about two billion.
  hugeWidth[ofsPieces + 18 + 3] = char(0x7F);  // width field, high byte
  // An empty fragment matches any message, so those cases check only that the error type is
  // PackError.
  const Case cases[] = {
      {"empty file", QByteArray(), "bytes long"},
      {"cut inside the pictures", good.left(ofsPicture2 + 100), "bytes long"},
      {"no BM", noBm, ""},
      {"absurd width", hugeWidth, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteText(out.filePath("bad.red"), c.bytes);
    try {
      packtool::ReadPack(out.filePath("bad.red"), false);
      ADD_FAILURE() << "no error";
    } catch (const plat::PackError& e) {
      EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(packtool::ReadPack(out.filePath("no-such.red"), false), plat::PackError);
}

}  // namespace
