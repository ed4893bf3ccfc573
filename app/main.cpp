// The game's entry: command line, Qt start, the window, the event loop.
#include <QApplication>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/form.h"
#include "app/keep.h"
#include "app/screens.h"
#include "platform/qt_host.h"
#include "platform/text.h"

namespace {

std::string SceneList() {
  std::string list;
  for (const std::string& n : screens::Names()) list += (list.empty() ? "" : ",") + n;
  return list;
}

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

std::string Absolute(const std::string& base, const std::string& path) {
  return !path.empty() && path[0] == '/' ? path : base + "/" + path;
}

void PrintHelp() {
  const keep::Places kept = keep::StandardPlaces();
  std::printf(
      "Usage: towareze [--data DIR] [--fresh]\n"
      "       towareze [--data DIR] --screens OUTDIR [--scenes NAME,...]\n"
      "\n"
      "Towareze (trial edition): a story game with Reversi matches.\n"
      "The game reads data/towareze.red and wav/re_1.wav ... re_4.wav from its working\n"
      "directory; when they are not there, from beside the program or from its\n"
      "installed data folder (" TOWAREZE_DATA_FROM_BIN " from the program's folder).\n"
      "\n"
      "  --data DIR        change into DIR before starting (the folder holding data/ and wav/)\n"
      "  --fresh           start as a first run: read nothing kept and keep nothing\n"
      "  --screens OUTDIR  without a window, play the game on a virtual clock with a scripted\n"
      "                    player and save each scene's screen as OUTDIR/NAME.png, then exit\n"
      "  --scenes LIST     with --screens, only these scenes (comma-separated) of:\n"
      "                    %s\n"
      "  --help            show this help and exit\n"
      "  --version         show the version and exit\n"
      "\n"
      "Kept between runs, and saved as they change (delete the files, or use --fresh,\n"
      "to start as a first run):\n"
      "  settings (効果音)  %s/%s\n"
      "  pages read        %s/%s (per scenario text, for skipping)\n"
      "  pictures seen     %s/%s (for the gallery)\n"
      "The folders follow XDG_CONFIG_HOME and XDG_DATA_HOME.\n",
      SceneList().c_str(), qUtf8Printable(kept.configDir), keep::Store::kSettingsFile,
      qUtf8Printable(kept.dataDir), keep::Store::kReadFile, qUtf8Printable(kept.dataDir),
      keep::Store::kGalleryFile);
}

bool HasPack(const std::string& dir) {
  struct stat st {};
  return ::stat((dir + "/data/towareze.red").c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Without --data the game reads its data from the working directory. When the data is
// not there, it looks beside the program (a build folder) and in the installed data
// folder (PREFIX/share/towareze next to PREFIX/bin), and changes into the first that
// holds the pack.
void FindDataFolder() {
  if (HasPack(".")) return;
  char exe[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return;
  exe[n] = '\0';
  std::string dir(exe);
  dir.erase(dir.rfind('/') == std::string::npos ? 0 : dir.rfind('/'));
  for (const std::string& candidate : {dir, dir + "/" TOWAREZE_DATA_FROM_BIN})
    if (HasPack(candidate) && ::chdir(candidate.c_str()) == 0) return;
}

}  // namespace

int main(int argc, char** argv) {
  bool dataGiven = false;
  bool fresh = false;  // --fresh: a first run that keeps nothing
  // --data and the data search change the working directory; the screens' folder is
  // taken relative to where the program was started.
  char cwd[PATH_MAX];
  const std::string startDir = ::getcwd(cwd, sizeof cwd) ? cwd : ".";
  std::string screensDir;
  std::vector<std::string> scenes;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      PrintHelp();
      return 0;
    }
    if (!std::strcmp(argv[i], "--version")) {
      std::printf("towareze %s\n", kGameVersion);
      return 0;
    }
    if (!std::strcmp(argv[i], "--data")) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "towareze: --data needs a directory\n");
        return 2;
      }
      const char* dir = argv[++i];
      if (::chdir(dir) != 0) {
        std::fprintf(stderr, "towareze: cannot change into %s: %s\n", dir, std::strerror(errno));
        return 2;
      }
      dataGiven = true;
      continue;
    }
    if (!std::strcmp(argv[i], "--fresh")) {
      fresh = true;
      continue;
    }
    if (!std::strcmp(argv[i], "--screens") || !std::strcmp(argv[i], "--scenes")) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "towareze: %s needs a value\n", argv[i]);
        return 2;
      }
      if (!std::strcmp(argv[i], "--screens"))
        screensDir = Absolute(startDir, argv[++i]);
      else
        scenes = SplitCommas(argv[++i]);
      continue;
    }
    if (std::strncmp(argv[i], "-", 1) == 0 && std::strcmp(argv[i], "-") != 0) {
      // Qt's own options (-platform, -style, ...) are left to QApplication.
      continue;
    }
  }

  if (!scenes.empty() && screensDir.empty()) {
    std::fprintf(stderr, "towareze: --scenes goes with --screens\n");
    return 2;
  }
  if (!dataGiven) FindDataFolder();

  if (!screensDir.empty()) {
    // No window and no display: the screens are drawn into pictures.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    plat::InstallFontSubstitutions();
    std::vector<std::string> written;
    const std::string error = screens::Render(screensDir, scenes, &written);
    for (const std::string& path : written) std::printf("%s\n", path.c_str());
    if (!error.empty()) {
      std::fprintf(stderr, "towareze: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }

  QApplication app(argc, argv);
  const QString title = QStringLiteral("トワレーゼ 体験版");
  QApplication::setApplicationName(QStringLiteral("towareze"));
  QApplication::setApplicationDisplayName(title);
  QApplication::setApplicationVersion(QString::fromLatin1(kGameVersion));
  // The menu entry's name, so the desktop pairs the window with its entry and icon.
  QGuiApplication::setDesktopFileName(QStringLiteral(TOWAREZE_APP_ID));
  plat::InstallFontSubstitutions();

  plat::QtHost host(title);
  TForm1 form(host);
  if (!fresh) form.Kept.Open(keep::StandardPlaces());
  form.Create();
  host.Show();
  return app.exec();
}
