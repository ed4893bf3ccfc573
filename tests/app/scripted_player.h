// A scripted player for whole stories on the simulated host, who only sees the screen.
// It waits until the game waits, tells the scene from the screen's pixels against the
// pack's own pictures (read from the pack file by Qt's BMP reader, not by the game), and
// answers with pointer presses, moves and releases only, through the tests' one driver.
// In a match it reads the board cell by cell against the pack's piece looks over the
// heroine's board, the counters against the pack's digits and the turn against the
// pack's lit marker; it finds its legal cells by the hand pointer over every cell and
// keeps its own rules model (tests/support/rules_model.h) to check, after every turn,
// that the screen changed only by its move and one legal reply with exactly their flips,
// that the counters count the pieces drawn, and that nothing else was drawn over the
// board screen. It can play to win or to lose. It never reads or sets the game's state.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/form.h"
#include "platform/sim_host.h"
#include "reversi/random_source.h"
#include "tests/support/drive.h"
#include "tests/support/rules_model.h"
#include "tests/support/screen_reader.h"

namespace player {

using model::Board;
using model::Cell;
using seen::Scene;

// ---- the player's own search: alpha-beta on a square-weight table, exact near the end.

constexpr int kWeights[8][8] = {
    {100, -20, 10, 5, 5, 10, -20, 100}, {-20, -50, -2, -2, -2, -2, -50, -20}, {10, -2, 1, 1, 1, 1, -2, 10},
    {5, -2, 1, 0, 0, 1, -2, 5},         {5, -2, 1, 0, 0, 1, -2, 5},         {10, -2, 1, 1, 1, 1, -2, 10},
    {-20, -50, -2, -2, -2, -2, -50, -20}, {100, -20, 10, 5, 5, 10, -20, 100},
};

// The position's worth for the player; `exact` counts pieces only.
inline int Score(const Board& s, bool exact) {
  int v = 0;
  for (int x = 1; x <= 8; ++x)
    for (int y = 1; y <= 8; ++y) {
      const int c = s.At(x, y);
      const int w = exact ? 1 : kWeights[y - 1][x - 1];
      v += c == model::kPlayer ? w : c == model::kComputer ? -w : 0;
    }
  return v;
}

inline int Search(const Board& s, int side, int depth, int alpha, int beta, bool exact, bool passed) {
  const std::vector<Cell> moves = model::Moves(s, side);
  if (moves.empty()) {
    if (passed) return Score(s, true) * 1000;  // the match is over: only the pieces count
    return Search(s, 3 - side, depth, alpha, beta, exact, true);
  }
  if (depth == 0) return Score(s, exact);
  int best = side == model::kPlayer ? INT_MIN : INT_MAX;
  for (const Cell& m : moves) {
    Board t = s;
    model::Play(t, m.x, m.y, side);
    const int v = Search(t, 3 - side, depth - 1, alpha, beta, exact, false);
    if (side == model::kPlayer) {
      best = std::max(best, v);
      alpha = std::max(alpha, v);
    } else {
      best = std::min(best, v);
      beta = std::min(beta, v);
    }
    if (alpha >= beta) break;
  }
  return best;
}

// How the player plays: to win, or to lose.
enum class Aim { Win, Lose };

// The move the player makes among `legal` on `board`.
inline Cell Choose(const Board& board, const std::vector<Cell>& legal, Aim aim) {
  const bool exact = board.Count(model::kEmpty) <= 8;
  const int depth = exact ? 10 : 4;
  Cell best = legal.front();
  int bestValue = INT_MIN;
  for (const Cell& m : legal) {
    Board t = board;
    model::Play(t, m.x, m.y, model::kPlayer);
    int v = Search(t, model::kComputer, depth - 1, INT_MIN, INT_MAX, exact, false);
    if (aim == Aim::Lose) v = -v;
    if (v > bestValue) {
      bestValue = v;
      best = m;
    }
  }
  return best;
}

// ---- the player at the window

struct Record {
  int pages = 0, pictures = 0, matchesWon = 0, matchesLost = 0, moves = 0, passes = 0;
  std::vector<int> chapterMarks;  // the chapter mark of each match's board screen, 1 or 2
  bool ended = false;
};

// The game's own pack, read once.
inline const seen::Pack& GamePack() {
  static const seen::Pack pack(std::string(TOWAREZE_BUILD_DIR) + "/data/towareze.red");
  return pack;
}

class Player {
 public:
  // The player looks only at the window's picture, the form's ImageBa.
  Player(plat::SimHost& h, TForm1& f) : host(h), drive(h, f), screen_(f.ImageBa) {
    drive.sceneOf = [this] { return Seen().SeenScene(); };
  }

  // The screen as it is now.
  seen::Screen Seen() const { return seen::Screen(GamePack(), screen_.Image()); }
  Scene SeenScene() const { return Seen().SeenScene(); }

  void Settle() {
    if (!drive.Settle()) FAIL() << "the game never waited for the player (" << seen::SceneName(SeenScene()) << ")";
  }
  void Click(seen::Point p) { drive.Click(p); }

  // The cells that show the hand pointer: the moves the screen offers.
  std::vector<Cell> OfferedCells() {
    std::vector<Cell> out;
    for (int y = 1; y <= 8; ++y)
      for (int x = 1; x <= 8; ++x) {
        const seen::Point c = seen::CellCentre(x, y);
        host.Move(c.x, c.y);
        if (host.cursor == plat::Cursor::HandPoint) out.push_back({x, y});
      }
    host.Move(630, 470);
    return out;
  }

  // The board as the screen shows it, with the counters and the tally rows checked
  // against it; a failure when a cell shows no piece look.
  Board SeenBoard() {
    const seen::Screen s = Seen();
    Board b;
    std::string why;
    EXPECT_TRUE(s.ReadBoard(look, &b, &why)) << why;
    EXPECT_EQ(s.Counter(1), b.Count(model::kPlayer)) << "the player's counter against the pieces drawn " << b.Text();
    EXPECT_EQ(s.Counter(2), b.Count(model::kComputer)) << "the computer's counter against the pieces drawn " << b.Text();
    EXPECT_EQ(s.Tallies(1) + s.Tallies(2), b.Count(model::kPlayer) + b.Count(model::kComputer))
        << "one tally icon for each piece played";
    EXPECT_EQ(s.Stray(Scene::Match, look), "");
    return b;
  }

  // Whether the screen shows the player's turn: the board screen of a match, the lit
  // marker on the player's side.
  bool PlayersTurnShown() const {
    const seen::Screen s = Seen();
    return s.SeenScene() == Scene::Match && s.TurnShown() == 1;
  }

  // One turn of the player in a match that waits for it: a move by press and release on
  // a cell the hand pointer offers, or the pass button when it offers none. Then the
  // game runs until it waits again; on the way the board may change only by the chosen
  // move and one legal reply of the computer (or none), each with exactly its flips.
  // `move` forces the cell when given.
  void PlayTurn(Aim aim, Record& rec, const Cell* move = nullptr) {
    ASSERT_TRUE(PlayersTurnShown()) << "not the player's turn on the screen (" << seen::SceneName(SeenScene()) << ")";
    const Board before = SeenBoard();
    const std::vector<Cell> offered = OfferedCells();
    ASSERT_EQ(offered, model::Moves(before, model::kPlayer))
        << "the hand pointer must show exactly the legal moves on " << before.Text();
    Board mine = before;
    if (offered.empty()) {
      ASSERT_TRUE(Seen().PassButtonShown()) << "no move and no pass button";
      ASSERT_TRUE(move == nullptr) << "the line of moves expected a move here, the screen offers none";
      ++rec.passes;
      Click(seen::kPassButton);
    } else {
      ASSERT_FALSE(Seen().PassButtonShown()) << "a pass button beside legal moves";
      const Cell c = move ? *move : Choose(before, offered, aim);
      ++rec.moves;
      ASSERT_GT(model::Play(mine, c.x, c.y, model::kPlayer), 0) << "not a legal move: " << c.x << "," << c.y;
      const seen::Point p = seen::CellCentre(c.x, c.y);
      host.Move(p.x, p.y);
      host.Press(p.x, p.y);
      host.Release(p.x + 7, p.y - 5);  // a release a little off the cell
    }
    Settle();
    if (SeenScene() != Scene::Match) return;  // the match is decided
    // The board now is the player's move and at most one reply.
    const Board after = SeenBoard();
    bool explained = model::Moves(mine, model::kComputer).empty() && after == mine;
    explained = explained || model::IsOneMove(mine, after, model::kComputer);
    ASSERT_TRUE(explained) << "a board the player's move and one legal reply do not explain:\nbefore " << before.Text()
                           << "\nmine   " << mine.Text() << "\nafter  " << after.Text();
  }

  // Plays the match on the screen to its end; the match's result is counted in `rec`.
  void PlayMatch(Aim aim, Record& rec) {
    for (int turn = 0; turn < 70 && SeenScene() == Scene::Match; ++turn) {
      if (!PlayersTurnShown()) {
        host.Advance(50);
        Settle();
        continue;
      }
      PlayTurn(aim, rec);
      if (::testing::Test::HasFatalFailure()) return;
    }
    // A won match goes on with the story, a lost one shows its banner and then the title.
    const Scene next = SeenScene();
    if (next == Scene::Title || next == Scene::MatchLost)
      ++rec.matchesLost;
    else
      ++rec.matchesWon;
  }

  // From the title to a match waiting for the player's first move.
  void ToMatch(int orderMode, int heroine) {
    drive.choices = {orderMode, heroine, 1 + heroine, 6};
    look = {heroine, 1 + heroine};
    ASSERT_TRUE(drive.WalkTo(Scene::Match)) << "no match (" << seen::SceneName(SeenScene()) << ")";
  }

  // Plays from the current screen until the story ends (or a match is lost), answering
  // every screen as a player does. `orderMode` 1 random, 2 player first; `heroine` 0 or
  // 1. Returns what it saw.
  Record PlayStory(int orderMode, int heroine, Aim aim, uint32_t pictureSeed = 1) {
    Record rec;
    drive.choices = {orderMode, heroine, 1 + heroine, 6};
    look = {heroine, 1 + heroine};
    uint32_t seed = pictureSeed;
    for (int step = 0; step < 6000; ++step) {
      Settle();
      if (::testing::Test::HasFatalFailure()) return rec;
      if (!host.messages.empty()) {
        ADD_FAILURE() << "message box: " << host.messages.front().toStdString();
        return rec;
      }
      const seen::Screen screen = Seen();
      const Scene scene = screen.SeenScene();
      switch (scene) {
        case Scene::Title:
          if (rec.ended || rec.matchesLost > 0) return rec;
          drive.Answer(scene);
          break;
        case Scene::Story:
          ++rec.pages;
          drive.Answer(scene);
          break;
        case Scene::Picture:
          // Watch some of the scroll (sometimes all of it), then press.
          seed = NextSeed(seed);
          ++rec.pictures;
          host.Advance(uint64_t(DrawBelow(seed, 10000)));
          if (SeenScene() == Scene::Picture) drive.Answer(Scene::Picture);
          break;
        case Scene::MatchSetup:
          if (lastScene_ != Scene::MatchSetup) {
            // The card alternates between the two "!" cells from match to match.
            drive.choices.card = rec.chapterMarks.size() % 2 ? 3 : 6;
            const QImage& parts = GamePack().Item(seen::kPartsSheet);
            rec.chapterMarks.push_back(screen.Same(590, 8, parts, 476, 229, 34, 26) ? 1
                                       : screen.Same(590, 8, parts, 476, 255, 34, 26) ? 2 : 0);
          }
          drive.Answer(scene);
          break;
        case Scene::Match:
          PlayMatch(aim, rec);
          if (::testing::Test::HasFatalFailure()) return rec;
          break;
        case Scene::MatchLost:
          host.Advance(50);  // the banner, then the title by itself
          break;
        case Scene::Ending:
          rec.ended = true;
          drive.Answer(scene);
          break;
        case Scene::OrderChoice:
        case Scene::HeroineChoice:
          drive.Answer(scene);
          break;
        default:
          ADD_FAILURE() << "a screen the player does not know (" << seen::SceneName(scene) << ")";
          return rec;
      }
      lastScene_ = scene;
    }
    ADD_FAILURE() << "the story never ended";
    return rec;
  }

  plat::SimHost& host;
  drive::Driver drive;
  seen::Look look;

 private:
  const plat::Bitmap& screen_;
  Scene lastScene_ = Scene::Unknown;
};

}  // namespace player
