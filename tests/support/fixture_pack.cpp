/*
 * Builds test data packs and a started game around them. BuildPack turns each entry of kPackItems
 * into a flat-colour picture of its listed size, lets the recipe paint it, encodes it as a 24-bit
 * BMP and appends it, then appends the raw script bytes. TempGameDir makes a /tmp folder holding
 * the pack and optional WAV files, and removes it on destruction. Game builds that folder, a
 * SimHost rooted there and a created TForm1, in that order.
 */
#include "tests/support/fixture_pack.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "gfx/pack_layout.h"
#include "platform/bmp.h"

namespace fixture {

uint32_t ItemColour(int index) {
  static const uint32_t kColours[kPackPictureCount] = {
      0x102030, 0x204060, 0x306090, 0x4080C0, 0x50A0F0, 0x60C020, 0x70E050, 0x805080, 0x9070B0, 0xA090E0,
      0xB0B010, 0xC0D040, 0xD0F070, 0xE010A0, 0xF030D0, 0x115577, 0x2277AA, 0x3399DD, 0x44BB11};
  // Any index outside the table gives 0.
  return (index >= 0 && index < kPackPictureCount) ? kColours[index] : 0;
}

int ItemIndex(int32_t offset) {
  // Linear search: only an exact start offset matches.
  for (int i = 0; i < kPackPictureCount; ++i)
    if (kPackItems[i].offset == offset) return i;
  return -1;
}

std::vector<uint8_t> BuildPack(const PackRecipe& recipe) {
  std::vector<uint8_t> pack;
  for (int i = 0; i < kPackPictureCount; ++i) {
    const PackItem& item = kPackItems[i];
    QImage img(item.width, item.height, QImage::Format_RGB888);
    const uint32_t c = ItemColour(i);
    // 0x102030 splits into red 0x10, green 0x20 and blue 0x30.
    img.fill(QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF));
    if (recipe.paint) recipe.paint(i, img);
    // Rows are copied one at a time because QImage pads each scanline, while the encoder gets
    // tightly packed width*3 rows.
    img = img.convertToFormat(QImage::Format_BGR888);
    std::vector<uint8_t> rows(size_t(item.width) * 3 * item.height);
    for (int y = 0; y < item.height; ++y)
      std::copy(img.constScanLine(y), img.constScanLine(y) + item.width * 3, rows.begin() + size_t(y) * item.width * 3);
    std::vector<uint8_t> bmp = plat::EncodeBmp24(item.width, item.height, rows.data());
    // The items must be listed back to back in offset order; any gap or overlap throws.
    if (int64_t(pack.size()) != item.offset) throw std::logic_error("fixture pack out of step");
    pack.insert(pack.end(), bmp.begin(), bmp.end());
  }
  pack.insert(pack.end(), recipe.script.begin(), recipe.script.end());
  return pack;
}

TempGameDir::TempGameDir(bool withPack, const PackRecipe& recipe, bool withSounds) {
  char tmpl[] = "/tmp/towareze-test-XXXXXX";
  // mkdtemp rewrites the XXXXXX in tmpl, so path_ gets the folder that was made.
  if (!::mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
  if (withPack) WriteFile("data/towareze.red", BuildPack(recipe));
  if (withSounds) {
    // A tiny valid WAV of two silent frames; the simulated host only records which file
    // would play.
    std::vector<uint8_t> wav = {'R', 'I', 'F', 'F', 40, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                                1, 0, 1, 0, 0x44, 0xAC, 0, 0, 0x88, 0x58, 1, 0, 2, 0, 16, 0, 'd', 'a', 't', 'a', 4, 0, 0, 0,
                                0, 0, 0, 0};
    for (int i = 1; i <= 4; ++i) WriteFile("wav/re_" + std::to_string(i) + ".wav", wav);
  }
}

TempGameDir::~TempGameDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing.
  std::filesystem::remove_all(path_, ec);
}

void TempGameDir::WriteFile(const std::string& relative, const std::vector<uint8_t>& bytes) const {
  const std::filesystem::path p = std::filesystem::path(path_) / relative;
  // This makes nested paths such as wav/re_1.wav work.
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void TempGameDir::Remove(const std::string& relative) const {
  std::error_code ec;
  std::filesystem::remove(std::filesystem::path(path_) / relative, ec);
}

Game::Game(const PackRecipe& recipe, bool withPack, bool withSounds)
    : dir(withPack, recipe, withSounds), host(dir.Path()), form(std::make_unique<TForm1>(host)) {
  form->Create();
}

Game::~Game() {
  if (!host.Closed()) host.CloseWindow();
  // The form is released here, before host and dir are destroyed.
  form.reset();
}

// 2850 ms of virtual time in total.
void Game::ToTitle() { host.Advance(500 + 1000 + 1000 + 300 + 50); }

}  // namespace fixture
