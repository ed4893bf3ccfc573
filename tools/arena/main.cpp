// towareze-arena: drives the game's Reversi engine from the command line, to
// check its rules (perft, moves), see its choices (choose) and measure its
// levels against each other and against reference players (match, table).

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "match.h"
#include "players.h"
#include "reversi/position.h"
#include "reversi/random_source.h"
#include "reversi/search.h"

namespace {

// Thrown for bad command lines: main prints its text on stderr and exits with status 2, apart from
// Refused's status 1.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// Thrown when the input is well formed but the engine would not move, e.g. the computer must pass;
// main exits with status 1.
struct Refused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Prints to stdout; main returns 0 after it, so help never fails. The player list comes from
// arena::PlayerNames, so it follows whatever players match and table accept.
void PrintHelp() {
  std::printf(
      "usage: towareze-arena COMMAND ...\n"
      "\n"
      "  perft N                      move sequences of 1..N plies from the opening\n"
      "                               (a pass is one ply; a finished game is one leaf)\n"
      "  moves BOARD SIDE             legal cells of SIDE and the pieces each turns\n"
      "  choose BOARD LEVEL [--seed S] [--think MS]\n"
      "                               the cell the computer picks at LEVEL (1..6, or\n"
      "                               5-nodefence); without --seed it draws from the clock\n"
      "                               as the game does. Level 6 searches for MS\n"
      "                               milliseconds (800, the game's time, by default) and\n"
      "                               says on stderr how deep it looked\n"
      "  match A B --games N [--seed S] [--think MS]\n"
      "                               N games of A against B, in pairs from the same\n"
      "                               random opening with colours swapped; level 6\n"
      "                               thinks MS milliseconds a move (100 by default)\n"
      "  table --games N [--seed S] [--think MS]\n"
      "                               every level against every reference player;\n"
      "                               level 6's row only with --think\n"
      "\n"
      "BOARD is 64 characters, row by row from the top-left: '.' empty, 'x' a player's\n"
      "piece, 'o' a computer's piece. SIDE is x or o. Cells are printed as column,row\n"
      "counted from 1. The opening is\n"
      "  ...........................ox......xo...........................\n"
      "\n"
      "Players for match:\n");
  for (const auto& p : arena::PlayerNames()) std::printf("  %-12s %s\n", p.name, p.help);
}

// Accepts only a base-10 whole number in [lo, hi], else throws a UsageError naming `what` and the
// range. For example "12ms" fails because end stops at 'm', and "" fails even though strtol
// returns 0 for it.
long ParseNumber(const std::string& text, const char* what, long lo, long hi) {
  char* end = nullptr;
  // strtol sets errno only on overflow, so it is cleared first to tell an out-of-range value from
  // a stale errno.
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno != 0 || v < lo || v > hi)
    throw UsageError(std::string(what) + " must be a whole number from " + std::to_string(lo) +
                     " to " + std::to_string(hi) + ", not '" + text + "'");
  return v;
}

// Splits off "--name value" options; what remains are the positional words.
struct Args {
  std::vector<std::string> words;
  std::vector<std::pair<std::string, std::string>> options;

  // Scans argv from index `from`. Any word starting with "--" must be in `known` and takes the
  // next argument as its value, even if that value starts with "--". Everything else, including
  // "-5", is a positional word, kept in order.
  Args(int argc, char** argv, int from, const std::vector<std::string>& known) {
    for (int i = from; i < argc; ++i) {
      const std::string a = argv[i];
      if (a.rfind("--", 0) == 0) {
        bool ok = false;
        for (const auto& k : known) ok = ok || a == k;
        if (!ok) throw UsageError("unknown option " + a);
        if (i + 1 >= argc) throw UsageError(a + " needs a value");
        options.emplace_back(a, argv[++i]);
      } else {
        words.push_back(a);
      }
    }
  }
  // When an option is given twice the last one wins, since the loop keeps overwriting `found`. The
  // pointer refers into `options` and is valid only while this Args lives; it is null when the
  // option is absent.
  const std::string* Option(const std::string& name) const {
    const std::string* found = nullptr;
    for (const auto& o : options)
      if (o.first == name) found = &o.second;
    return found;
  }
  // Options are not counted here, only positional words, so "choose BOARD" alone fails with the
  // command's usage line.
  void ExpectWords(size_t n, const char* usage) const {
    if (words.size() != n) throw UsageError(std::string("usage: towareze-arena ") + usage);
  }
};

ReversiState LoadBoard(const std::string& text) {
  ReversiState s;
  std::string error;
  // Parse errors from LoadPosition become usage errors, so a malformed BOARD exits with status 2.
  if (!LoadPosition(s, text, &error)) throw UsageError("bad BOARD: " + error);
  return s;
}

int32_t ParseSide(const std::string& text) {
  // Besides x and o, the numeric and spelled-out names are also accepted.
  if (text == "x" || text == "1" || text == "player") return kPlayer;
  if (text == "o" || text == "2" || text == "computer") return kComputer;
  throw UsageError("SIDE must be x or o, not '" + text + "'");
}

// Each depth is counted from scratch and timed on its own, so the seconds column is per depth, not
// cumulative.
int Perft(int argc, char** argv) {
  const Args args(argc, argv, 2, {});
  args.ExpectWords(1, "perft N");
  const int n = static_cast<int>(ParseNumber(args.words[0], "N", 1, 20));
  ReversiState s;
  ResetBoardArrays(s, 0);
  std::printf("depth %15s %12s\n", "sequences", "seconds");
  for (int depth = 1; depth <= n; ++depth) {
    const auto start = std::chrono::steady_clock::now();
    // The engine's Perft, picked by overload, counting sequences of `depth` plies with the player
    // moving first.
    const uint64_t count = Perft(s, kPlayer, depth);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%5d %15llu %12.3f\n", depth, static_cast<unsigned long long>(count), took.count());
    // Flushed per depth because deep counts take long and each line should appear as soon as it is
    // known.
    std::fflush(stdout);
  }
  return 0;
}

int Moves(int argc, char** argv) {
  const Args args(argc, argv, 2, {});
  args.ExpectWords(2, "moves BOARD SIDE");
  ReversiState s = LoadBoard(args.words[0]);
  const int32_t side = ParseSide(args.words[1]);
  // FindMoves marks legal cells for the side in MatchPhase, so that must be set first.
  s.MatchPhase = side;
  FindMoves(s);
  if (CountCells(s, 1) == 0) {
    std::printf("no legal move for %s\n", side == kPlayer ? "x" : "o");
    return 0;
  }
  // The x-outer loop lists cells by column, then row; each move is tried on a copy so `s` keeps
  // the original board for comparison.
  for (int x = 1; x <= 8; ++x)
    for (int y = 1; y <= 8; ++y) {
      if (s.Marks[x][y] != kMarkActive) continue;
      ReversiState after = s;
      PlayMove(after, x, y, side);
      std::printf("%d,%d turns", x, y);
      for (int tx = 1; tx <= 8; ++tx)
        for (int ty = 1; ty <= 8; ++ty)
          if (s.Board[tx][ty] != kEmpty && after.Board[tx][ty] != s.Board[tx][ty]) std::printf(" %d,%d", tx, ty);
      std::printf("\n");
    }
  return 0;
}

// The MS range is 1 to 600000 (ten minutes); `fallback` differs by command: the game's time for
// choose, 100 for match and table.
int ThinkOption(const Args& args, int fallback) {
  const std::string* think = args.Option("--think");
  return think ? static_cast<int>(ParseNumber(*think, "MS", 1, 600000)) : fallback;
}

int Choose(int argc, char** argv) {
  const Args args(argc, argv, 2, {"--seed", "--think"});
  args.ExpectWords(2, "choose BOARD LEVEL [--seed S] [--think MS]");
  ReversiState s = LoadBoard(args.words[0]);
  const std::string& level = args.words[1];
  Level5Defence defence = Level5Defence::On;
  // Level 6 runs the timed search and never reads --seed; its answer is printed from SelX and
  // SelY, which the search leaves in `s`.
  if (level == "6") {
    s.MatchPhase = kComputer;
    FindMoves(s);
    // The pass check runs before searching, so a board with no computer move exits with status 1
    // instead of printing a cell.
    if (CountCells(s, 1) == 0)
      throw Refused("the computer (o) has no legal move on this board: it would pass");
    search::Searcher searcher;
    search::Limits limits;
    limits.thinkMs = ThinkOption(args, search::kGameThinkMs);
    const search::Result r = search::ChooseSearchMove(s, searcher, limits);
    std::printf("%d,%d\n", s.SelX, s.SelY);
    std::fprintf(stderr, "depth %d, %s %d, %llu positions in %d ms\n", r.depth,
                 r.exact ? "exact final margin" : "value", r.value,
                 static_cast<unsigned long long>(r.nodes), r.elapsedMs);
    return 0;
  }
  if (level == "5-nodefence") {
    s.ComputerLevel = 5;
    defence = Level5Defence::Off;
  } else {
    // Range 1 to 5 here, because "6" and "5-nodefence" were taken above; "0" or "7" is a usage
    // error.
    s.ComputerLevel = static_cast<uint8_t>(ParseNumber(level, "LEVEL", 1, 5));
  }
  s.MatchPhase = kComputer;
  FindMoves(s);
  if (CountCells(s, 1) == 0)
    throw Refused("the computer (o) has no legal move on this board: it would pass");
  std::unique_ptr<RandomSource> random;
  // With --seed the choice is repeatable. Without it, the source is seeded from LocalTimeOfDayMs,
  // so two runs on the same board can differ.
  if (const std::string* seed = args.Option("--seed"))
    random = std::make_unique<SeededRandom>(
        static_cast<uint32_t>(ParseNumber(*seed, "S", 0, 4294967295L)));
  else
    random = std::make_unique<ClockSeededRandom>(LocalTimeOfDayMs);
  ChooseMove(s, *random, defence);
  std::printf("%d,%d\n", s.SelX, s.SelY);
  return 0;
}

struct MatchOptions {
  int games;
  uint32_t seed;
  int thinkMs;
};

// --games is required; seed defaults to 1 and think time to 100 ms, so runs without --seed are
// still repeatable.
MatchOptions ReadMatchOptions(const Args& args) {
  const std::string* games = args.Option("--games");
  if (!games) throw UsageError("--games N is required");
  MatchOptions o;
  o.games = static_cast<int>(ParseNumber(*games, "N", 1, 10000000));
  const std::string* seed = args.Option("--seed");
  o.seed = seed ? static_cast<uint32_t>(ParseNumber(*seed, "S", 0, 4294967295L)) : 1u;
  o.thinkMs = ThinkOption(args, 100);
  return o;
}

// arena::MakePlayer returns null for an unknown name, which becomes a usage error instead of a
// crash.
std::unique_ptr<arena::Player> NamedPlayer(const std::string& name, int thinkMs) {
  auto p = arena::MakePlayer(name, thinkMs);
  if (!p) throw UsageError("unknown player '" + name + "' (see --help)");
  return p;
}

int Match(int argc, char** argv) {
  const Args args(argc, argv, 2, {"--games", "--seed", "--think"});
  args.ExpectWords(2, "match A B --games N [--seed S] [--think MS]");
  const MatchOptions o = ReadMatchOptions(args);
  auto a = NamedPlayer(args.words[0], o.thinkMs);
  auto b = NamedPlayer(args.words[1], o.thinkMs);
  const auto start = std::chrono::steady_clock::now();
  // Wins, draws, losses and the margin are all from A's side, as the second printf reports.
  const arena::MatchResult r = arena::PlayMatch(*a, *b, o.games, o.seed);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("%s vs %s: %d games, seed %u, %.1f s\n", args.words[0].c_str(),
              args.words[1].c_str(), r.games, o.seed, took.count());
  std::printf("  %s: %d wins, %d draws, %d losses; score %.1f%%; mean disc margin %+.2f\n",
              args.words[0].c_str(), r.wins, r.draws, r.losses, 100.0 * r.Score(),
              r.MeanMargin());
  return 0;
}

// Rows are levels and columns are reference players. Each cell is a separate PlayMatch with the
// same seed, so cells are comparable and each one can be rerun alone with match.
int Table(int argc, char** argv) {
  const Args args(argc, argv, 2, {"--games", "--seed", "--think"});
  args.ExpectWords(0, "table --games N [--seed S] [--think MS]");
  const MatchOptions o = ReadMatchOptions(args);
  // Level 6 thinks for its time at every move, hours for a table of 1000 games a cell:
  // its row comes when a time is given.
  std::vector<std::string> levels = {"1", "2", "3", "4", "5", "5-nodefence"};
  // Testing whether --think was given, not its value, decides whether level 6 gets a row.
  if (args.Option("--think")) levels.push_back("6");
  const std::vector<std::string> references = {"random", "weights", "ab2", "ab4"};
  std::printf("Each cell: the level's score (wins + half the draws) over %d games, then\n"
              "wins-draws-losses and the mean disc margin. Seed %u.\n\n",
              o.games, o.seed);
  std::printf("| level       |");
  for (const auto& r : references) std::printf(" %-27s |", r.c_str());
  std::printf("\n|-------------|");
  for (size_t i = 0; i < references.size(); ++i) std::printf("-----------------------------|");
  std::printf("\n");
  const auto start = std::chrono::steady_clock::now();
  for (const auto& level : levels) {
    std::printf("| %-11s |", level.c_str());
    // One player per level is reused across the row, while each reference player is made anew for
    // every cell.
    auto a = NamedPlayer(level, o.thinkMs);
    for (const auto& ref : references) {
      auto b = NamedPlayer(ref, o.thinkMs);
      const arena::MatchResult r = arena::PlayMatch(*a, *b, o.games, o.seed);
      // snprintf truncates to 63 characters instead of overflowing; the 27-wide padding matches
      // the header's column width.
      char cell[64];
      std::snprintf(cell, sizeof cell, "%5.1f%% %d-%d-%d %+.1f", 100.0 * r.Score(), r.wins,
                    r.draws, r.losses, r.MeanMargin());
      std::printf(" %-27s |", cell);
      std::fflush(stdout);
    }
    std::printf("\n");
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("\n%.1f s\n", took.count());
  return 0;
}

}  // namespace

// Exit status is 0 on success, 2 for usage errors, and 1 for a refusal or any other
// std::exception, printed with "error:".
int main(int argc, char** argv) {
  try {
    if (argc < 2) throw UsageError("a command is needed (see --help)");
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
      PrintHelp();
      return 0;
    }
    // --help anywhere after the command wins before any parsing, even where it would be an
    // option's value, as in "--seed --help".
    for (int i = 2; i < argc; ++i)
      if (std::string(argv[i]) == "--help") {
        PrintHelp();
        return 0;
      }
    if (command == "perft") return Perft(argc, argv);
    if (command == "moves") return Moves(argc, argv);
    if (command == "choose") return Choose(argc, argv);
    if (command == "match") return Match(argc, argv);
    if (command == "table") return Table(argc, argv);
    throw UsageError("unknown command '" + command + "' (see --help)");
  } catch (const UsageError& e) {
    std::fprintf(stderr, "towareze-arena: %s\n", e.what());
    return 2;
  } catch (const Refused& e) {
    std::fprintf(stderr, "towareze-arena: %s\n", e.what());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "towareze-arena: error: %s\n", e.what());
    return 1;
  }
}
