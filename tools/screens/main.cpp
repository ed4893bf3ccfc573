// towareze-screens: the game's screens as pictures, without a window or a display.
//
//   towareze-screens [--data DIR] OUTDIR [--scenes NAME,...]
//
// Plays the game from the data in the working directory (or DIR) on a virtual clock and
// saves each named scene as OUTDIR/NAME.png; prints each file written. `towareze
// --screens OUTDIR` finds the game's data as the game does and runs this tool from there.
#include <QApplication>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/text.h"
#include "tools/screens/screens.h"

namespace {

std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t comma = std::min(text.find(',', start), text.size());
    if (comma > start) parts.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  return parts;
}

void Usage(FILE* to) {
  std::string list;
  for (const std::string& n : screens::Names()) list += (list.empty() ? "" : ",") + n;
  std::fprintf(to,
               "Usage: towareze-screens [--data DIR] OUTDIR [--scenes NAME,...]\n"
               "Plays the game from the data in the working directory (or DIR) on a virtual\n"
               "clock with a scripted player and saves each scene's screen as OUTDIR/NAME.png.\n"
               "  --scenes LIST  only these scenes (comma-separated) of:\n"
               "                 %s\n",
               list.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  char cwd[PATH_MAX];
  const std::string startDir = ::getcwd(cwd, sizeof cwd) ? cwd : ".";
  std::string outDir, dataDir;
  std::vector<std::string> scenes;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      Usage(stdout);
      return 0;
    }
    if (a == "--data" || a == "--scenes") {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "towareze-screens: %s needs a value\n", a.c_str());
        return 2;
      }
      if (a == "--data")
        dataDir = argv[++i];
      else
        scenes = SplitCommas(argv[++i]);
      continue;
    }
    if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "towareze-screens: unknown option %s\n", a.c_str());
      Usage(stderr);
      return 2;
    }
    if (!outDir.empty()) {
      std::fprintf(stderr, "towareze-screens: one output folder only\n");
      return 2;
    }
    outDir = a;
  }
  if (outDir.empty()) {
    Usage(stderr);
    return 2;
  }
  if (outDir[0] != '/') outDir = startDir + "/" + outDir;  // the folder is named from where the tool started
  if (!dataDir.empty() && ::chdir(dataDir.c_str()) != 0) {
    std::fprintf(stderr, "towareze-screens: cannot change into %s: %s\n", dataDir.c_str(), std::strerror(errno));
    return 2;
  }
  // No window and no display: the screens are drawn into pictures.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  plat::InstallFontSubstitutions();
  std::vector<std::string> written;
  const std::string error = screens::Render(outDir, scenes, &written);
  for (const std::string& path : written) std::printf("%s\n", path.c_str());
  if (!error.empty()) {
    std::fprintf(stderr, "towareze-screens: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
