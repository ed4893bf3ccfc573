// The game's entry: command line, Qt start, the window, the event loop.
#include <QApplication>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/form.h"
#include "platform/qt_host.h"
#include "platform/text.h"

namespace {

void PrintHelp() {
  std::printf(
      "Usage: towareze [--data DIR]\n"
      "\n"
      "Towareze (trial edition): a story game with Reversi matches.\n"
      "The game reads data/towareze.red and wav/re_1.wav ... re_4.wav from its working\n"
      "directory; when they are not there, from beside the program or from its\n"
      "installed data folder (../share/towareze).\n"
      "\n"
      "  --data DIR   change into DIR before starting (the folder holding data/ and wav/)\n"
      "  --help       show this help and exit\n"
      "  --version    show the version and exit\n");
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
  for (const std::string& candidate : {dir, dir + "/../share/towareze"})
    if (HasPack(candidate) && ::chdir(candidate.c_str()) == 0) return;
}

}  // namespace

int main(int argc, char** argv) {
  bool dataGiven = false;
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
    if (std::strncmp(argv[i], "-", 1) == 0 && std::strcmp(argv[i], "-") != 0) {
      // Qt's own options (-platform, -style, ...) are left to QApplication.
      continue;
    }
  }

  if (!dataGiven) FindDataFolder();

  QApplication app(argc, argv);
  const QString title = QStringLiteral("トワレーゼ 体験版");
  QApplication::setApplicationName(QStringLiteral("towareze"));
  QApplication::setApplicationDisplayName(title);
  QApplication::setApplicationVersion(QString::fromLatin1(kGameVersion));
  plat::InstallFontSubstitutions();

  plat::QtHost host(title);
  TForm1 form(host);
  form.Create();
  host.Show();
  return app.exec();
}
