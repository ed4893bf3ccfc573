// Plays arbitrary bytes as the pack's script: the first byte picks the heroine (0 or 1)
// and the chapter (0 to 2), the rest is the text section. The story is driven on the
// simulated host, turning pages, ending pictures and following tags, for a bounded
// number of steps. Whatever the script says, a fault must arrive as an error at the
// event boundary (a message box), never as a stray read, a wild write or a crash.
#include <QGuiApplication>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/form.h"
#include "gfx/pack_layout.h"
#include "platform/bmp.h"
#include "platform/sim_host.h"

namespace {

std::string g_dir;
std::string g_packPath;

// A pack of flat pictures at their true sizes and offsets, without a script.
void WritePictures() {
  std::vector<uint8_t> pack;
  for (int i = 0; i < kPackPictureCount; ++i) {
    const PackItem& item = kPackItems[i];
    std::vector<uint8_t> rows(size_t(item.width) * 3 * item.height, uint8_t(17 * i + 5));
    const std::vector<uint8_t> bmp = plat::EncodeBmp24(item.width, item.height, rows.data());
    pack.insert(pack.end(), bmp.begin(), bmp.end());
  }
  std::ofstream out(g_packPath, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(pack.data()), std::streamsize(pack.size()));
}

// The pictures stay; only the text section after them is replaced.
void WriteScript(const uint8_t* data, size_t size) {
  std::filesystem::resize_file(g_packPath, ofsScript);
  std::ofstream out(g_packPath, std::ios::binary | std::ios::app);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

// One story: entered as the heroine pick or a won match enters it, then driven until it
// leaves the story and its pictures, or the steps run out.
void PlayStory(plat::SimHost& host, TForm1& form, uint8_t heroine, uint8_t chapter) {
  form.CG_Timer.SetEnabled(false);
  form.State.Heroine = heroine;
  form.State.Chapter = chapter;
  form.State.ScriptCursor = 0;
  form.SetScene(scStory, rtHeroine);
  for (int step = 0; step < 12 && !host.Closed(); ++step) {
    for (int i = 0; i < 8 && form.G_Timer.Enabled(); ++i) {
      // A tag that left the story (a match, the ending): that scene's entry is no part
      // of the script's reading, and costs more than the story itself.
      if (form.State.Scene != scStory && form.State.Scene != scPicture) return;
      host.Advance(400);
    }
    if (form.State.Scene == scPicture) {
      host.Advance(200);  // a few steps of the scroll, then a press ends it
      host.Click(10, 10);
    } else if (form.State.Scene == scStory) {
      host.Click(560, 445);  // the page button
    } else {
      return;  // a match or the ending: the story is over
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  (void)argc;
  (void)argv;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int qargc = 1;
  static char name[] = "interpreter_fuzz";
  static char* qargv[] = {name, nullptr};
  new QGuiApplication(qargc, qargv);
  char tmpl[] = "/tmp/towareze-fuzz-XXXXXX";
  if (!::mkdtemp(tmpl)) std::abort();
  g_dir = tmpl;
  std::filesystem::create_directories(g_dir + "/data");
  g_packPath = g_dir + "/data/towareze.red";
  WritePictures();
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(g_dir, ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t heroine = data[0] & 1, chapter = uint8_t((data[0] >> 1) % 3);
  WriteScript(data + 1, size - 1);
  plat::SimHost host(g_dir);
  host.watchSurface = false;  // the wipes' frames are not the interpreter's concern
  auto form = std::make_unique<TForm1>(host);
  form->Create();
  if (form->Tag == 0) {
    form->G_Timer.SetEnabled(false);  // straight into the stories, without the logo
    form->State.Scene = scTitle;
    PlayStory(host, *form, heroine, chapter);
  }
  if (!host.Closed()) host.CloseWindow();
  form.reset();
  return 0;
}
