// What the game pays for reading pictures from the pack at every draw, against a plain
// copy of the same rectangle from a picture already in memory.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QGuiApplication>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/form.h"
#include "gfx/pack_layout.h"
#include "platform/bmp.h"
#include "platform/sim_host.h"

namespace {

// A pack of flat pictures in a temporary folder and a game opened on it.
struct Setup {
  Setup() {
    char tmpl[] = "/tmp/towareze-bench-XXXXXX";
    dir = ::mkdtemp(tmpl);
    std::filesystem::create_directories(dir + "/data");
    std::ofstream out(dir + "/data/towareze.red", std::ios::binary);
    for (const PackItem& item : kPackItems) {
      std::vector<uint8_t> rows(size_t(item.width) * 3 * item.height, 0x80);
      for (size_t i = 0; i < rows.size(); i += 7) rows[i] = uint8_t(i);
      auto bmp = plat::EncodeBmp24(item.width, item.height, rows.data());
      out.write(reinterpret_cast<const char*>(bmp.data()), std::streamsize(bmp.size()));
    }
    out << "*rinoha_0\r\n<B>\r\n0\r\n<END>\r\n";
    out.close();
    host = std::make_unique<plat::SimHost>(dir);
    form = std::make_unique<TForm1>(*host);
    form->Create();
  }
  ~Setup() {
    form.reset();
    host.reset();
    std::filesystem::remove_all(dir);
  }
  std::string dir;
  std::unique_ptr<plat::SimHost> host;
  std::unique_ptr<TForm1> form;
};

Setup& S() {
  static Setup s;
  return s;
}

void BM_DrawPackSprite_PiecesCell(benchmark::State& state) {
  TForm1& f = *S().form;
  for (auto _ : state) f.DrawPackSprite({0, 50, 50, 100}, {14, 36, 64, 86}, ofsPieces, 0);
}
BENCHMARK(BM_DrawPackSprite_PiecesCell);

void BM_PlainCopy_PiecesCell(benchmark::State& state) {
  TForm1& f = *S().form;
  auto sheet = f.ReadPackPicture(ofsPieces);
  for (auto _ : state) f.ImageBa.CopyRect({14, 36, 64, 86}, *sheet, {0, 50, 50, 100});
}
BENCHMARK(BM_PlainCopy_PiecesCell);

void BM_CopyPackRect_PartsPortrait(benchmark::State& state) {
  TForm1& f = *S().form;
  for (auto _ : state) f.CopyPackRect({0, 150, 150, 300}, {140, 150, 290, 300}, ofsPartsSheet, 0);
}
BENCHMARK(BM_CopyPackRect_PartsPortrait);

void BM_PlainCopy_PartsPortrait(benchmark::State& state) {
  TForm1& f = *S().form;
  auto sheet = f.ReadPackPicture(ofsPartsSheet);
  for (auto _ : state) f.ImageBa.CopyRect({140, 150, 290, 300}, *sheet, {0, 150, 150, 300});
}
BENCHMARK(BM_PlainCopy_PartsPortrait);

// A whole picture read, as a scene's backdrop is: the 640×480 board screen.
void BM_ReadPackPicture_BoardScreen(benchmark::State& state) {
  TForm1& f = *S().form;
  for (auto _ : state) benchmark::DoNotOptimize(f.ReadPackPicture(ofsBoardScreen));
}
BENCHMARK(BM_ReadPackPicture_BoardScreen);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
