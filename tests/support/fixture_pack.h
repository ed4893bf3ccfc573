// Small data packs for tests: every picture at its true size and offset, filled with a
// flat colour of its own (so pixel checks mean something and do not depend on the art),
// and a script of the test's choosing. Tests may paint items before the pack is written.
#pragma once
#include <QImage>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/form.h"
#include "platform/sim_host.h"

namespace fixture {

// The flat colour (0xRRGGBB) of pack picture `index` (0 … 18, pack order).
uint32_t ItemColour(int index);
// Index of the item at `offset`, or -1.
int ItemIndex(int32_t offset);

struct PackRecipe {
  std::string script = "*rinoha_0\r\n<B>\r\n0\r\nhello\r\n<GAME>\r\n";  // raw bytes after ofsScript
  // Called for every picture (index, image in RGB888 of the item's size) before writing.
  std::function<void(int, QImage&)> paint;
};

// The whole pack file's bytes.
std::vector<uint8_t> BuildPack(const PackRecipe& recipe = PackRecipe());

// A temporary folder holding data/towareze.red (and optionally wav/re_1 … re_4.wav),
// removed when it goes out of scope.
class TempGameDir {
 public:
  explicit TempGameDir(bool withPack = true, const PackRecipe& recipe = PackRecipe(), bool withSounds = true);
  ~TempGameDir();
  const std::string& Path() const { return path_; }
  void WriteFile(const std::string& relative, const std::vector<uint8_t>& bytes) const;
  void Remove(const std::string& relative) const;

 private:
  std::string path_;
};

// A started game on the simulated host: a temp folder with a pack, a SimHost rooted
// there and a TForm1 that has been created.
struct Game {
  explicit Game(const PackRecipe& recipe = PackRecipe(), bool withPack = true, bool withSounds = true);
  ~Game();
  TempGameDir dir;
  plat::SimHost host;
  std::unique_ptr<TForm1> form;
  // Runs the start-up until the title is ready (logo at 500 ms, title wipe at 1500 ms,
  // ready 300 ms after the wipe).
  void ToTitle();
};

}  // namespace fixture
