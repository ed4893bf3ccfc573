// The game's entry: command line, Qt start, the window, the event loop.
#include <QApplication>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/form.h"
#include "app/keep.h"
#include "platform/qt_host.h"
#include "platform/text.h"

namespace {

// The scenes towareze-screens makes.
constexpr const char* kSceneList = "logo,title,order,heroine,story,picture,setup,match,closing,ending,gallery,save";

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

// What the command line asks for.
struct Settings {
  std::string startDir;    // where the program was started; the screens' folder is relative to it
  bool dataGiven = false;  // --data changed the working directory
  bool fresh = false;      // --fresh: a first run that keeps nothing
  std::string screensDir;
  std::string scenes;  // --scenes as given: towareze-screens reads the list
};

// One option of the command line. `run` takes the value (empty for an option without
// one) and returns -1 to go on, or the status the program ends with at once.
struct Option {
  const char* name;
  const char* alias;  // another spelling, or nullptr
  const char* value;  // the value's name in the help, or nullptr for none
  std::string help;   // lines of the help; every line after the first starts indented
  std::function<int(Settings&, const std::string&)> run;
};

void PrintHelp();

// The game's options, in the order the help lists them. A new option is one more row.
const std::vector<Option>& Options() {
  static const std::vector<Option> options = {
      {"--data", nullptr, "DIR", "change into DIR before starting (the folder holding data/ and wav/)",
       [](Settings& s, const std::string& dir) {
         if (::chdir(dir.c_str()) != 0) {
           std::fprintf(stderr, "towareze: cannot change into %s: %s\n", dir.c_str(), std::strerror(errno));
           return 2;
         }
         s.dataGiven = true;
         return -1;
       }},
      {"--fresh", nullptr, nullptr, "start as a first run: read nothing kept and keep nothing",
       [](Settings& s, const std::string&) {
         s.fresh = true;
         return -1;
       }},
      {"--screens", nullptr, "OUTDIR",
       "without a window, play the game on a virtual clock with a scripted\n"
       "player and save each scene's screen as OUTDIR/NAME.png, then exit\n"
       "(runs towareze-screens, installed beside the game)",
       [](Settings& s, const std::string& dir) {
         s.screensDir = Absolute(s.startDir, dir);
         return -1;
       }},
      {"--scenes", nullptr, "LIST", std::string("with --screens, only these scenes (comma-separated) of:\n") + kSceneList,
       [](Settings& s, const std::string& list) {
         s.scenes = list;
         return -1;
       }},
      {"--help", "-h", nullptr, "show this help and exit",
       [](Settings&, const std::string&) {
         PrintHelp();
         return 0;
       }},
      {"--version", nullptr, nullptr, "show the version and exit",
       [](Settings&, const std::string&) {
         std::printf("towareze %s\n", kGameVersion);
         return 0;
       }},
  };
  return options;
}

// Qt's own options, which the game passes on to Qt untouched (Qt takes them with one dash
// or two), and whether each takes a value.
const std::map<std::string, bool>& QtOptions() {
  static const std::map<std::string, bool> options = {
      {"platform", true},  {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
      {"qwindowgeometry", true}, {"geometry", true}, {"qwindowtitle", true}, {"title", true},
      {"qwindowicon", true}, {"icon", true}, {"display", true}, {"style", true}, {"stylesheet", true},
      {"session", true},   {"reverse", false}, {"widgetcount", false}, {"nograb", false},
      {"dograb", false},   {"sync", false}, {"testability", false},
  };
  return options;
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
      "installed data folder (" TOWAREZE_DATA_FROM_BIN " or ../share/games/towareze\n"
      "from the program's folder).\n"
      "\n");
  for (const Option& o : Options()) {
    std::string head = o.name;
    if (o.value) head += std::string(" ") + o.value;
    if (o.alias) head = std::string(o.alias) + ", " + head;
    std::string help = o.help;
    for (size_t at = help.find('\n'); at != std::string::npos; at = help.find('\n', at + 1))
      help.insert(at + 1, 20, ' ');
    std::printf("  %-16s  %s\n", head.c_str(), help.c_str());
  }
  std::printf(
      "\n"
      "Qt's own options (-platform NAME, -style NAME, ...) are passed on to Qt. Any other\n"
      "option or argument is an error.\n"
      "\n"
      "Kept between runs, and saved as they change (delete the files, or use --fresh,\n"
      "to start as a first run):\n"
      "  settings          %s/%s (効果音, オート, the window's zoom and full screen)\n"
      "  pages read        %s/%s (per scenario text, for skipping)\n"
      "  pictures seen     %s/%s (for the gallery)\n"
      "  saved places      %s/saves/ (slot-01.sav ... slot-12.sav, quick.sav, and\n"
      "                    resume.sav for 続きから)\n"
      "The folders follow XDG_CONFIG_HOME and XDG_DATA_HOME.\n",
      qUtf8Printable(kept.configDir), keep::Store::kSettingsFile, qUtf8Printable(kept.dataDir),
      keep::Store::kReadFile, qUtf8Printable(kept.dataDir), keep::Store::kGalleryFile, qUtf8Printable(kept.dataDir));
}

// Reads the command line in order, running each option as it comes. Returns -1 to go
// on, or the status to end with: 0 after --help or --version, 2 for a mistake (an
// unknown option, a missing value, a stray word, a --data folder that cannot be entered).
int ReadCommandLine(int argc, char** argv, Settings& settings) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const Option* option = nullptr;
    for (const Option& o : Options())
      if (arg == o.name || (o.alias && arg == o.alias)) option = &o;
    if (option) {
      std::string value;
      if (option->value) {
        if (i + 1 >= argc) {
          std::fprintf(stderr, "towareze: %s needs %s\n", arg.c_str(),
                       !std::strcmp(option->value, "DIR") ? "a directory" : "a value");
          return 2;
        }
        value = argv[++i];
      }
      const int status = option->run(settings, value);
      if (status >= 0) return status;
      continue;
    }
    const size_t dashes = arg.rfind("--", 0) == 0 ? 2 : arg.rfind('-', 0) == 0 ? 1 : 0;
    const auto qt = dashes > 0 ? QtOptions().find(arg.substr(dashes)) : QtOptions().end();
    if (qt != QtOptions().end()) {
      if (qt->second) ++i;  // its value goes to Qt with it
      continue;
    }
    if (dashes > 0 && arg.size() > dashes)
      std::fprintf(stderr, "towareze: unknown option '%s' (towareze --help lists the options)\n", arg.c_str());
    else
      std::fprintf(stderr, "towareze: unexpected argument '%s' (towareze --help lists the options)\n", arg.c_str());
    return 2;
  }
  return -1;
}

bool HasPack(const std::string& dir) {
  struct stat st {};
  return ::stat((dir + "/data/towareze.red").c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Without --data the game reads its data from the working directory. When the data is
// not there, it looks beside the program (a build folder), in the installed data folder
// (PREFIX/share/towareze next to PREFIX/bin) and in the games layout of a Debian package
// (/usr/share/games/towareze next to /usr/games), and changes into the first that holds
// the pack.
void FindDataFolder() {
  if (HasPack(".")) return;
  const std::string dir = ProgramDir();
  for (const std::string& candidate :
       {dir, dir + "/" TOWAREZE_DATA_FROM_BIN, dir + "/../share/games/towareze"})
    if (HasPack(candidate) && ::chdir(candidate.c_str()) == 0) return;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  // --data and the data search change the working directory; the screens' folder is
  // taken relative to where the program was started.
  char cwd[PATH_MAX];
  settings.startDir = ::getcwd(cwd, sizeof cwd) ? cwd : ".";
  if (const int status = ReadCommandLine(argc, argv, settings); status >= 0) return status;
  const std::string& screensDir = settings.screensDir;
  const std::string& scenes = settings.scenes;

  if (!scenes.empty() && screensDir.empty()) {
    std::fprintf(stderr, "towareze: --scenes goes with --screens\n");
    return 2;
  }
  if (!settings.dataGiven) FindDataFolder();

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
  if (!settings.fresh) form.Kept.Open(keep::StandardPlaces());
  form.Create();
  host.AddWindowItems(form.N1);  // 設定: the window's size and full screen
  // The window's zoom and full screen as the player left them; kept when the player
  // changes them. A zoom that no longer fits the screen is brought within it.
  keep::Store& kept = form.Kept;
  if (kept.prefs().windowZoom > 0) host.SetZoom(kept.prefs().windowZoom);
  if (kept.prefs().fullScreen) host.SetFullScreen(true);
  host.viewChanged = [&] {
    keep::Prefs prefs = kept.prefs();
    prefs.windowZoom = host.Zoom();
    prefs.fullScreen = host.FullScreen();
    kept.SetPrefs(prefs);
  };
  host.Show();
  return app.exec();
}
