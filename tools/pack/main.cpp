// towareze-pack: builds the game's data (data/towareze.red and wav/) from content/, lists
// and extracts a pack, and lints the scenario.
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <cstdio>
#include <exception>

#include "tools/pack/art.h"
#include "tools/pack/lint.h"
#include "tools/pack/pack_file.h"
#include "tools/pack/scenario.h"

// `build` and `lint` read the content folder under the working directory unless told
// otherwise: run from the source tree, that is its content/. Nothing of the machine the
// tool was built on is written into it (a packaged tool runs elsewhere).
#define TOWAREZE_CONTENT_DIR "content"

namespace {

// The content-folder macro is spliced in by literal concatenation, so the help names the same
// default that build and lint use; Usage prints this text after a reason on stderr, and --help
// prints it alone on stdout.
const char kUsage[] =
    "Usage: towareze-pack COMMAND [ARGS]\n"
    "\n"
    "  build [--content DIR] [--out DIR]\n"
    "      lint the scenario, then write OUT/data/towareze.red and OUT/wav/re_1.wav ... re_4.wav\n"
    "      (content: " TOWAREZE_CONTENT_DIR " under the working directory; out: the working directory)\n"
    "  list [PACK]        each item's name, offset, bytes and size, then the script\n"
    "  extract [PACK] DIR each item as DIR/NN-name.png and the script as DIR/script.txt (UTF-8)\n"
    "  lint [SCRIPT]      check a UTF-8 scenario file or folder\n"
    "      (default: " TOWAREZE_CONTENT_DIR "/scenario under the working directory)\n"
    "  --help             show this help\n"
    "\n"
    "PACK defaults to data/towareze.red under the working directory.\n";

// A relative path, resolved against the working directory when list or extract opens it.
const char kDefaultPack[] = "data/towareze.red";

// Writes the UTF-8 bytes raw with fwrite, with no format parsing and no added newline, so
// non-ASCII paths and scenario text reach the terminal unchanged.
void Print(FILE* to, const QString& text) {
  const QByteArray b = text.toUtf8();
  std::fwrite(b.constData(), 1, size_t(b.size()), to);
}

// Status 2 marks a bad command line, kept apart from 1, which the commands return for scenario
// errors or thrown failures.
int Usage(const char* why) {
  std::fprintf(stderr, "towareze-pack: %s\n\n%s", why, kUsage);
  return 2;
}

void PrintIssues(const std::vector<packtool::Issue>& issues) {
  for (const packtool::Issue& i : issues) Print(stderr, packtool::FormatIssue(i) + QLatin1Char('\n'));
}

int Build(const QStringList& args) {
  QString content = QStringLiteral(TOWAREZE_CONTENT_DIR);
  QString out = QDir::currentPath();
  // Each flag takes the next argument, and a repeated flag overwrites the earlier value; a flag
  // given last with no value, or any other word, is a usage error. Example: "--out dist --content
  // c" sets out to dist and content to c.
  for (int i = 0; i < args.size(); ++i) {
    if ((args[i] == QLatin1String("--content") || args[i] == QLatin1String("--out")) && i + 1 < args.size()) {
      (args[i] == QLatin1String("--content") ? content : out) = args[i + 1];
      ++i;
    } else {
      return Usage("build takes --content DIR and --out DIR");
    }
  }
  // RenderPackItem is given each pack index in turn and returns that picture drawn from the
  // content folder.
  const packtool::BuildResult r = packtool::BuildGameData(content, out, RenderPackItem);
  PrintIssues(r.issues);
  // written is false only when the scenario had errors; every other failure throws and is caught
  // in main.
  if (!r.written) {
    std::fprintf(stderr, "towareze-pack: the scenario has %d error(s); nothing was written\n",
                 packtool::CountErrors(r.issues));
    return 1;
  }
  for (const QString& f : r.files) Print(stdout, QStringLiteral("wrote %1\n").arg(QDir::current().relativeFilePath(f)));
  Print(stdout, QStringLiteral("pack: %1 bytes, script %2 lines\n").arg(r.packBytes).arg(r.scriptLines));
  return 0;
}

int Lint(const QStringList& args) {
  if (args.size() > 1) return Usage("lint takes at most one SCRIPT");
  const QString path = args.isEmpty() ? QStringLiteral(TOWAREZE_CONTENT_DIR "/scenario") : args[0];
  packtool::Scenario s = packtool::LoadScenario(path);
  std::vector<packtool::Issue> issues = s.issues;
  // LintScript runs only on a script that loaded without errors, so an unreadable or mis-encoded
  // file reports just its loading error rather than a cascade from its garbled lines.
  if (packtool::CountErrors(issues) == 0) {
    const auto lint = packtool::LintScript(s.lines);
    issues.insert(issues.end(), lint.begin(), lint.end());
  }
  PrintIssues(issues);
  const int errors = packtool::CountErrors(issues);
  // Warnings are counted as every issue that is not an error, since Issue has only those two
  // severities.
  Print(stdout, QStringLiteral("%1: %2 lines, %3 error(s), %4 warning(s)\n")
                    .arg(path)
                    .arg(s.lines.size())
                    .arg(errors)
                    .arg(issues.size() - size_t(errors)));
  return errors > 0 ? 1 : 0;
}

int List(const QStringList& args) {
  if (args.size() > 1) return Usage("list takes at most one PACK");
  const QString pack = args.isEmpty() ? QString::fromLatin1(kDefaultPack) : args[0];
  // false: each picture's header is read for name and size, but no image is built, since list
  // shows none.
  Print(stdout, packtool::ListPack(packtool::ReadPack(pack, false)));
  return 0;
}

int Extract(const QStringList& args) {
  // With one argument it is the folder and the pack defaults; with two, the first is the pack.
  // args.back() is the folder either way.
  if (args.isEmpty() || args.size() > 2) return Usage("extract takes [PACK] DIR");
  const QString pack = args.size() == 2 ? args[0] : QString::fromLatin1(kDefaultPack);
  const QStringList files = packtool::ExtractPack(packtool::ReadPack(pack, true), args.back());
  Print(stdout, QStringLiteral("wrote %1 files to %2\n").arg(files.size()).arg(args.back()));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The tool draws and measures text but never opens a window.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (argc < 2) return Usage("no command given");
  const QString command = QString::fromLocal8Bit(argv[1]);
  // Help is answered before QGuiApplication exists, so it needs no platform plugin at all.
  if (command == QLatin1String("--help") || command == QLatin1String("-h") || command == QLatin1String("help")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // Must exist before any command runs: lint measures text with fonts and build renders pictures.
  QGuiApplication app(argc, argv);
  QStringList args;
  for (int i = 2; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  // Read, render and write failures throw; each becomes one error line and status 1.
  try {
    if (command == QLatin1String("build")) return Build(args);
    if (command == QLatin1String("lint")) return Lint(args);
    if (command == QLatin1String("list")) return List(args);
    if (command == QLatin1String("extract")) return Extract(args);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "towareze-pack: error: %s\n", e.what());
    return 1;
  }
  // Reached only when no command matched, since each matched command returns inside the try.
  return Usage("unknown command");
}
