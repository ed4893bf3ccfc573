/*
 * Builds the game's data pack and reads it back. BuildGameData loads and lints the scenario, and
 * only when there are no errors renders each pack picture; AssemblePack then lays them out as
 * 24-bit BMPs at the fixed offsets of kPackItems, followed by the Shift-JIS script, and the pack
 * and the synthesized WAV effects go to disk through WriteFileAtomically. AssemblePack checks
 * every size and offset as it appends, then parses each picture back from the finished bytes with
 * the game's reader. ReadPack reverses the layout for list and extract, and ListPack and
 * ExtractPack only format or save what it returns.
 */
#include "tools/pack/pack_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <stdexcept>

#include "gfx/pack_layout.h"
#include "platform/bmp.h"
#include "platform/errors.h"
#include "platform/script_text.h"
#include "platform/stream.h"
#include "platform/text.h"
#include "tools/pack/lint.h"
#include "tools/pack/sounds.h"

namespace packtool {
namespace {

// Carries a QString message inside std::runtime_error, whose what() main prints.
std::runtime_error Failure(const QString& what) { return std::runtime_error(what.toStdString()); }

// Copies only w*3 bytes per scan line because QImage pads lines to a multiple of 4 bytes: width 7
// is 21 pixel bytes in a 24-byte line. EncodeBmp24 receives tightly packed rows, top row first.
std::vector<uint8_t> EncodePicture(const QImage& picture) {
  // BGR888 already has the byte order of 24-bit BMP pixels, so no per-pixel swap is needed.
  const QImage bgr = picture.convertToFormat(QImage::Format_BGR888);
  const int w = bgr.width(), h = bgr.height();
  std::vector<uint8_t> rows(size_t(w) * 3 * size_t(h));
  for (int y = 0; y < h; ++y)
    std::copy(bgr.constScanLine(y), bgr.constScanLine(y) + size_t(w) * 3, rows.begin() + size_t(y) * w * 3);
  return plat::EncodeBmp24(w, h, rows.data());
}

}  // namespace

std::vector<uint8_t> AssemblePack(const std::vector<QImage>& pictures, const std::string& script) {
  if (pictures.size() != size_t(kPackPictureCount))
    throw Failure(QStringLiteral("the pack holds %1 pictures, not %2").arg(kPackPictureCount).arg(pictures.size()));
  std::vector<uint8_t> pack;
  // The pictures end exactly at ofsScript, so this reserve is the final size.
  pack.reserve(size_t(ofsScript) + script.size());
  for (int i = 0; i < kPackPictureCount; ++i) {
    const PackItem& item = kPackItems[i];
    const QImage& p = pictures[size_t(i)];
    if (p.width() != item.width || p.height() != item.height)
      throw Failure(QStringLiteral("%1 is %2x%3; the pack needs exactly %4x%5")
                        .arg(QString::fromLatin1(item.name))
                        .arg(p.width())
                        .arg(p.height())
                        .arg(item.width)
                        .arg(item.height));
    // Checked before appending: each item must start where the bytes so far end, so the fixed
    // offsets and byte counts must chain with no gap or overlap.
    if (int64_t(pack.size()) != item.offset)
      throw Failure(QStringLiteral("%1 would land at offset %2, not at its fixed offset %3")
                        .arg(QString::fromLatin1(item.name))
                        .arg(pack.size())
                        .arg(item.offset));
    const std::vector<uint8_t> bmp = EncodePicture(p);
    // A mismatch means the encoder and PackPictureBytes disagree, which would shift every later
    // item off its offset.
    if (int64_t(bmp.size()) != PackPictureBytes(item.width, item.height))
      throw Failure(QStringLiteral("%1 takes %2 bytes, not %3")
                        .arg(QString::fromLatin1(item.name))
                        .arg(bmp.size())
                        .arg(PackPictureBytes(item.width, item.height)));
    pack.insert(pack.end(), bmp.begin(), bmp.end());
  }
  // After the last picture the running size must equal ofsScript, where the game's reader looks
  // for the script.
  if (int64_t(pack.size()) != ofsScript)
    throw Failure(QStringLiteral("the script would start at %1, not at %2").arg(pack.size()).arg(ofsScript));
  pack.insert(pack.end(), script.begin(), script.end());

  // Read every item back as the game will, from its fixed offset.
  plat::MemoryReadStream check(pack.data(), pack.size());
  // Parses the finished bytes with the same ReadBmp that ReadPack uses, catching a header that
  // reads back differently from what was written.
  for (const PackItem& item : kPackItems) {
    const plat::BmpPicture back = plat::ReadBmp(check, item.offset);
    if (back.width != item.width || back.height != item.height)
      throw Failure(QStringLiteral("%1 reads back as %2x%3").arg(QString::fromLatin1(item.name)).arg(back.width).arg(back.height));
  }
  return pack;
}

// QSaveFile writes to a temporary file and renames it over path on commit; if an exception leaves
// before commit, the temporary is discarded and any old file stays.
void WriteFileAtomically(const QString& path, const std::vector<uint8_t>& bytes) {
  const QString folder = QFileInfo(path).absolutePath();
  if (!QDir().mkpath(folder)) throw Failure(QStringLiteral("cannot make the folder %1").arg(folder));
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly))
    throw Failure(QStringLiteral("cannot write %1: %2").arg(path, out.errorString()));
  // A short write and a failed commit are both reported with the file's errorString.
  if (out.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) != qint64(bytes.size()) ||
      !out.commit())
    throw Failure(QStringLiteral("cannot write %1: %2").arg(path, out.errorString()));
}

BuildResult BuildGameData(const QString& contentDir, const QString& outDir, const ItemRenderer& render) {
  BuildResult result;
  const Scenario scenario = LoadScenario(QDir(contentDir).filePath(QStringLiteral("scenario")));
  result.issues = scenario.issues;
  // As in the lint command, loading errors skip the lint.
  if (CountErrors(scenario.issues) == 0) {
    const std::vector<Issue> lint = LintScript(scenario.lines);
    result.issues.insert(result.issues.end(), lint.begin(), lint.end());
  }
  // Returning here leaves written false: no picture is rendered and no file is touched.
  if (CountErrors(result.issues) > 0) return result;

  std::vector<QImage> pictures;
  // render is called in pack order, index 0 up to kPackPictureCount - 1.
  for (int i = 0; i < kPackPictureCount; ++i) pictures.push_back(render(i, contentDir));
  // EncodeScript throws for a character with no Shift-JIS form, still before any file is written.
  const std::vector<uint8_t> pack = AssemblePack(pictures, EncodeScript(scenario.lines));

  // Every file's bytes are ready before the first write, so a render or encoding failure writes
  // nothing; a failure while writing can still leave earlier files already replaced.
  std::vector<std::pair<QString, std::vector<uint8_t>>> files;
  files.emplace_back(QDir(outDir).filePath(QStringLiteral("data/towareze.red")), pack);
  for (int n = 1; n <= kEffectCount; ++n)
    files.emplace_back(QDir(outDir).filePath(QStringLiteral("wav/re_%1.wav").arg(n)),
                       EncodeWav16(SynthesizeEffect(n), kEffectSampleRate));
  for (const auto& [path, bytes] : files) {
    WriteFileAtomically(path, bytes);
    result.files << path;
  }
  result.written = true;
  result.packBytes = int64_t(pack.size());
  result.scriptLines = int(scenario.lines.size());
  return result;
}

PackContents ReadPack(const QString& path, bool withImages) {
  plat::FileReadStream in(QFile::encodeName(path).toStdString());
  PackContents pack;
  // A file shorter than the pictures alone cannot hold every item at its fixed offset.
  if (in.Size() < ofsScript)
    throw plat::PackError(QStringLiteral("%1 is %2 bytes long; a pack's pictures alone take %3")
                              .arg(path)
                              .arg(in.Size())
                              .arg(ofsScript)
                              .toStdString());
  for (const PackItem& item : kPackItems) {
    const plat::BmpPicture bmp = plat::ReadBmp(in, item.offset);
    PackEntry e;
    e.name = QString::fromLatin1(item.name);
    e.offset = item.offset;
    // Derived from the dimensions actually read, not the item's, so a picture of the wrong size
    // shows its own byte count.
    e.bytes = plat::BmpFileSize(bmp.width, bmp.height);
    e.width = bmp.width;
    e.height = bmp.height;
    if (withImages) {
      // Filled row by row from the reader's packed BGR bytes, then converted to RGB888, the format
      // PackEntry's image holds.
      e.image = QImage(bmp.width, bmp.height, QImage::Format_BGR888);
      for (int y = 0; y < bmp.height; ++y)
        std::copy_n(bmp.bgr.begin() + ptrdiff_t(y) * bmp.width * 3, size_t(bmp.width) * 3, e.image.scanLine(y));
      e.image = e.image.convertToFormat(QImage::Format_RGB888);
    }
    pack.pictures.push_back(std::move(e));
  }
  pack.scriptOffset = ofsScript;
  // Everything from ofsScript to end of file is the script: a file 1000 bytes longer than
  // ofsScript has a 1000-byte script.
  pack.scriptBytes = in.Size() - ofsScript;
  if (pack.scriptBytes > plat::kMaxScriptBytes)
    throw plat::PackError(QStringLiteral("the script section is %1 bytes; at most %2 are read")
                              .arg(pack.scriptBytes)
                              .arg(plat::kMaxScriptBytes)
                              .toStdString());
  std::string text(size_t(pack.scriptBytes), '\0');
  in.Seek(ofsScript);
  if (in.Read(text.data(), text.size()) != text.size())
    throw plat::PackError(QStringLiteral("cannot read the script section of %1").arg(path).toStdString());
  // Split with the same routine the game uses, so the lines match the game's and stay in
  // Shift-JIS.
  pack.scriptLines = plat::SplitScriptText(text.data(), text.size());
  return pack;
}

QString ListPack(const PackContents& pack) {
  // A negative field width left-aligns the name in 16 characters; offset and bytes are
  // right-aligned in 9.
  QString out = QStringLiteral(" #  %1 %2 %3  %4\n")
                    .arg(QStringLiteral("name"), -16)
                    .arg(QStringLiteral("offset"), 9)
                    .arg(QStringLiteral("bytes"), 9)
                    .arg(QStringLiteral("size"));
  for (size_t i = 0; i < pack.pictures.size(); ++i) {
    const PackEntry& e = pack.pictures[i];
    // Pictures are in kPackItems order, as ReadPack fills them, so entry i is compared with its
    // own item's expected size.
    const PackItem& item = kPackItems[i];
    QString size = QStringLiteral("%1x%2").arg(e.width).arg(e.height);
    if (e.width != item.width || e.height != item.height)
      size += QStringLiteral("  (the game expects %1x%2)").arg(item.width).arg(item.height);
    out += QStringLiteral("%1  %2 %3 %4  %5\n")
               .arg(i + 1, 2)
               .arg(e.name, -16)
               .arg(e.offset, 9)
               .arg(e.bytes, 9)
               .arg(size);
  }
  out += QStringLiteral("    %1 %2 %3  %4 lines\n")
             .arg(QStringLiteral("script"), -16)
             .arg(pack.scriptOffset, 9)
             .arg(pack.scriptBytes, 9)
             .arg(pack.scriptLines.size());
  return out;
}

QStringList ExtractPack(const PackContents& pack, const QString& dir) {
  if (!QDir().mkpath(dir)) throw Failure(QStringLiteral("cannot make the folder %1").arg(dir));
  QStringList written;
  for (size_t i = 0; i < pack.pictures.size(); ++i) {
    const PackEntry& e = pack.pictures[i];
    // The number is zero-padded to two digits so the files sort in pack order: the third item,
    // named x, becomes "03-x.png".
    const QString path = QDir(dir).filePath(QStringLiteral("%1-%2.png").arg(i + 1, 2, 10, QLatin1Char('0')).arg(e.name));
    // A pack read without images has null images, so extraction fails at the first picture before
    // any PNG is written.
    if (e.image.isNull() || !e.image.save(path, "PNG")) throw Failure(QStringLiteral("cannot write %1").arg(path));
    written << path;
  }
  QByteArray text;
  for (const std::string& line : pack.scriptLines) {
    // Each Shift-JIS line comes back as UTF-8 with LF endings, the form the scenario files are
    // written in.
    text += plat::FromShiftJis(line).toUtf8();
    text += '\n';
  }
  const QString path = QDir(dir).filePath(QStringLiteral("script.txt"));
  WriteFileAtomically(path, std::vector<uint8_t>(text.begin(), text.end()));
  written << path;
  return written;
}

}  // namespace packtool
