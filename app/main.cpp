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
#include "platform/qt_host.h"
#include "platform/text.h"

namespace {

// The scenes towareze-screens makes.
constexpr const char* kSceneList = "logo,title,order,heroine,story,picture,setup,match,ending,gallery";

// The folder of the running program.
std::string ProgramDir() {
  char exe[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return ".";
  exe[n] = '\0';
  std::string dir(exe);
  dir.erase(dir.rfind('/') == std::string::npos ? 0 : dir.rfind('/'));
  return dir;
}

std::string Absolute(const std::string& base, const std::string& path) {
  return !path.empty() && path[0] == '/' ? path : base + "/" + path;
}

void PrintHelp() {
  std::printf(
      "Usage: towareze [--data DIR]\n"
      "       towareze [--data DIR] --screens OUTDIR [--scenes NAME,...]\n"
      "\n"
      "Towareze (trial edition): a story game with Reversi matches.\n"
      "The game reads data/towareze.red and wav/re_1.wav ... re_4.wav from its working\n"
      "directory; when they are not there, from beside the program or from its\n"
      "installed data folder (" TOWAREZE_DATA_FROM_BIN " from the program's folder).\n"
      "\n"
      "  --data DIR        change into DIR before starting (the folder holding data/ and wav/)\n"
      "  --screens OUTDIR  without a window, play the game on a virtual clock with a scripted\n"
      "                    player and save each scene's screen as OUTDIR/NAME.png, then exit\n"
      "                    (runs towareze-screens, installed beside the game)\n"
      "  --scenes LIST     with --screens, only these scenes (comma-separated) of:\n"
      "                    %s\n"
      "  --help            show this help and exit\n"
      "  --version         show the version and exit\n",
      kSceneList);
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
  // --data and the data search change the working directory; the screens' folder is
  // taken relative to where the program was started.
  char cwd[PATH_MAX];
  const std::string startDir = ::getcwd(cwd, sizeof cwd) ? cwd : ".";
  std::string screensDir;
  std::string scenes;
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
    if (!std::strcmp(argv[i], "--screens") || !std::strcmp(argv[i], "--scenes")) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "towareze: %s needs a value\n", argv[i]);
        return 2;
      }
      if (!std::strcmp(argv[i], "--screens"))
        screensDir = Absolute(startDir, argv[++i]);
      else
        scenes = argv[++i];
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
    // The screens are made by towareze-screens beside the program, from the data folder
    // just found (the working directory).
    const std::string tool = ProgramDir() + "/towareze-screens";
    std::vector<std::string> args = {tool, screensDir};
    if (!scenes.empty()) args.insert(args.end(), {"--scenes", scenes});
    std::vector<char*> toolArgv;
    for (std::string& a : args) toolArgv.push_back(a.data());
    toolArgv.push_back(nullptr);
    std::fflush(stdout);
    ::execv(tool.c_str(), toolArgv.data());
    std::fprintf(stderr, "towareze: cannot run %s: %s\n", tool.c_str(), std::strerror(errno));
    return 1;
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
  form.Create();
  host.Show();
  return app.exec();
}
