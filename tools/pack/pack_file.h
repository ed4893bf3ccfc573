// Writing and reading the data pack: the 19 pictures at their fixed offsets, then the
// scenario; the sound effects beside it.
#pragma once
#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/pack/scenario.h"

namespace packtool {

// Draws pack picture `index` (pack order, 0 … 18) from the content folder.
using ItemRenderer = std::function<QImage(int index, const QString& contentDir)>;

// The pack's bytes from its pictures (pack order, each exactly its item's size) and the
// script bytes. Throws std::runtime_error, naming the item, for a picture of the wrong
// size or an item that would not land at its fixed offset with its fixed byte count.
std::vector<uint8_t> AssemblePack(const std::vector<QImage>& pictures, const std::string& script);

// Writes `bytes` to `path` through a temporary file in the same folder and a rename, so
// the game never sees half a file; makes the folder if needed. Throws on failure.
void WriteFileAtomically(const QString& path, const std::vector<uint8_t>& bytes);

struct BuildResult {
  std::vector<Issue> issues;  // the scenario's lint
  bool written = false;       // false when the lint found errors: nothing was written
  int64_t packBytes = 0;
  int scriptLines = 0;
  QStringList files;          // what was written, in order
};

// Lints content/scenario/, renders the pictures, and writes OUT/data/towareze.red and
// OUT/wav/re_1.wav … re_4.wav. Lint errors stop it before anything is written; other
// failures throw std::runtime_error.
BuildResult BuildGameData(const QString& contentDir, const QString& outDir, const ItemRenderer& render);

struct PackEntry {
  QString name;
  int64_t offset = 0;
  int64_t bytes = 0;
  int width = 0;
  int height = 0;
  QImage image;  // RGB888; filled only when asked for
};

struct PackContents {
  std::vector<PackEntry> pictures;
  int64_t scriptOffset = 0;
  int64_t scriptBytes = 0;
  std::vector<std::string> scriptLines;  // Shift-JIS, as the game splits them
};

// Reads a pack back with the game's own readers. Throws plat::PackError for a damaged
// or truncated pack.
PackContents ReadPack(const QString& path, bool withImages);

// `list`: one line per item, then the script.
QString ListPack(const PackContents& pack);

// `extract`: DIR/NN-name.png for every item and DIR/script.txt in UTF-8. Returns the
// files written.
QStringList ExtractPack(const PackContents& pack, const QString& dir);

}  // namespace packtool
