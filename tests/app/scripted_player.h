// A scripted player for whole stories on the simulated host. It plays as a person at the
// window does: it waits until the screen stops changing, recognises the screen it is on,
// and answers with pointer presses, moves and releases only. In a match it finds its
// legal cells by the hand pointer (moving over every cell), reads the board it sees, and
// picks its move with its own search over the engine's move rules; it can play to win or
// to lose. It never sets the game's state.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "app/form.h"
#include "platform/sim_host.h"
#include "reversi/position.h"
#include "reversi/reversi.h"

namespace player {

// Column or row centre of board cell n.
inline int CellX(int n) { return 14 + 51 * (n - 1) + 25; }
inline int CellY(int n) { return 36 + 51 * (n - 1) + 25; }

// ---- the player's own search: alpha-beta on a square-weight table, exact near the end.

constexpr int kWeights[8][8] = {
    {100, -20, 10, 5, 5, 10, -20, 100}, {-20, -50, -2, -2, -2, -2, -50, -20}, {10, -2, 1, 1, 1, 1, -2, 10},
    {5, -2, 1, 0, 0, 1, -2, 5},         {5, -2, 1, 0, 0, 1, -2, 5},         {10, -2, 1, 1, 1, 1, -2, 10},
    {-20, -50, -2, -2, -2, -2, -50, -20}, {100, -20, 10, 5, 5, 10, -20, 100},
};

struct Cell {
  int x, y;
};

inline std::vector<Cell> Moves(const ReversiState& s, int side) {
  ReversiState t = s;
  t.MatchPhase = side;
  FindMoves(t);
  std::vector<Cell> out;
  for (int y = 1; y <= 8; ++y)
    for (int x = 1; x <= 8; ++x)
      if (t.Marks[x][y] == kMarkActive) out.push_back({x, y});
  return out;
}

inline int Empties(const ReversiState& s) {
  int n = 0;
  for (int x = 1; x <= 8; ++x)
    for (int y = 1; y <= 8; ++y) n += s.Board[x][y] == kEmpty;
  return n;
}

// The position's worth for the player (side 1); `exact` counts pieces only.
inline int Score(const ReversiState& s, bool exact) {
  int v = 0;
  for (int x = 1; x <= 8; ++x)
    for (int y = 1; y <= 8; ++y) {
      const int c = s.Board[x][y];
      const int w = exact ? 1 : kWeights[y - 1][x - 1];
      v += c == kPlayer ? w : c == kComputer ? -w : 0;
    }
  return v;
}

inline int Search(const ReversiState& s, int side, int depth, int alpha, int beta, bool exact, bool passed) {
  const std::vector<Cell> moves = Moves(s, side);
  if (moves.empty()) {
    if (passed) return Score(s, true) * 1000;  // the match is over: only the pieces count
    return Search(s, 3 - side, depth, alpha, beta, exact, true);
  }
  if (depth == 0) return Score(s, exact);
  int best = side == kPlayer ? INT_MIN : INT_MAX;
  for (const Cell& m : moves) {
    ReversiState t = s;
    PlayMove(t, m.x, m.y, side);
    const int v = Search(t, 3 - side, depth - 1, alpha, beta, exact, false);
    if (side == kPlayer) {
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
inline Cell Choose(const ReversiState& board, const std::vector<Cell>& legal, Aim aim) {
  const bool toWin = aim == Aim::Win;
  const bool exact = Empties(board) <= 8;
  const int depth = exact ? 10 : 4;
  Cell best = legal.front();
  int bestValue = INT_MIN;
  for (const Cell& m : legal) {
    ReversiState t = board;
    PlayMove(t, m.x, m.y, kPlayer);
    int v = Search(t, kComputer, depth - 1, INT_MIN, INT_MAX, exact, false);
    if (!toWin) v = -v;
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
  std::vector<int> chapters;
  bool ended = false;
};

class Player {
 public:
  Player(plat::SimHost& h, TForm1& f) : host(h), form(f) {}

  // Lets the game run until it waits for the player (or a scrolling picture shows).
  void Settle() {
    for (int i = 0; i < 4000; ++i) {
      if (host.Idle()) return;
      if (form.State.Scene == scPicture && !form.G_Timer.Enabled()) return;
      host.Advance(50);
    }
    FAIL() << "the game never waited for the player (scene " << form.State.Scene << ")";
  }

  void Click(int x, int y) {
    host.Move(x, y);
    host.Press(x, y);
    host.Release(x, y);
  }

  // The cells that show the hand pointer: the moves the screen offers.
  std::vector<Cell> OfferedCells() {
    std::vector<Cell> out;
    for (int y = 1; y <= 8; ++y)
      for (int x = 1; x <= 8; ++x) {
        host.Move(CellX(x), CellY(y));
        if (host.cursor == plat::Cursor::HandPoint) out.push_back({x, y});
      }
    host.Move(630, 470);
    return out;
  }

  // The board the player sees.
  ReversiState SeenBoard() const {
    ReversiState s;
    ResetBoardArrays(s, 0);
    for (int x = 1; x <= 8; ++x)
      for (int y = 1; y <= 8; ++y) s.Board[x][y] = form.Rv.Board[x][y];
    return s;
  }

  // One turn of the player in a match that waits for it: a move by press and release on
  // a cell the hand pointer offers, or the pass button when it offers none. Then the
  // game runs until the player's next turn; on the way the board may change only by the
  // chosen move and one reply of the computer (or none).
  void PlayTurn(Aim aim, Record& rec) {
    const ReversiState before = SeenBoard();
    const std::vector<Cell> offered = OfferedCells();
    const std::vector<Cell> legal = Moves(before, kPlayer);
    ASSERT_EQ(offered.size(), legal.size()) << "the hand pointer must show exactly the legal moves";
    ReversiState mine = before;
    if (offered.empty()) {
      ++rec.passes;
      Click(375, 461);  // the pass button
    } else {
      const Cell c = Choose(before, offered, aim);
      ++rec.moves;
      ASSERT_GT(PlayMove(mine, c.x, c.y, kPlayer), 0);
      host.Move(CellX(c.x), CellY(c.y));
      host.Press(CellX(c.x), CellY(c.y));
      host.Release(CellX(c.x) + 7, CellY(c.y) - 5);  // a release a little off the cell
    }
    Settle();
    if (form.State.Scene != scMatch || form.Rv.MatchPhase == mpDecided) return;
    // The board now is the player's move and at most one reply.
    const ReversiState after = SeenBoard();
    auto same = [&](const ReversiState& s) { return BoardText(s) == BoardText(after); };
    bool explained = same(mine);
    for (const Cell& r : Moves(mine, kComputer)) {
      ReversiState t = mine;
      PlayMove(t, r.x, r.y, kComputer);
      explained = explained || same(t);
    }
    ASSERT_TRUE(explained) << "a board the player's move does not explain:\nbefore " << BoardText(before)
                           << "\nafter  " << BoardText(after);
  }

  // Plays from the current screen until the story ends (or a match is lost), answering
  // every screen as a player does. `orderMode` 1 random, 2 player first; `heroine` 0 or
  // 1. Returns what it saw.
  Record PlayStory(int orderMode, int heroine, Aim aim, uint32_t pictureSeed = 1) {
    Record rec;
    int setupClicks = 0;
    uint32_t seed = pictureSeed;
    for (int step = 0; step < 6000; ++step) {
      Settle();
      if (::testing::Test::HasFatalFailure()) return rec;
      if (!host.messages.empty()) {
        ADD_FAILURE() << "message box: " << host.messages.front().toStdString();
        return rec;
      }
      switch (form.State.Scene) {
        case scTitle:
          if (rec.ended || rec.matchesLost > 0) return rec;
          Click(300, 237);  // 始める
          break;
        case scOrderChoice:
          Click(orderMode == 1 ? 244 : 395, 256);
          break;
        case scHeroineChoice:
          host.Move(heroine == 0 ? 215 : 425, 225);
          Click(heroine == 0 ? 215 : 425, 225);
          break;
        case scStory:
          if (rec.chapters.empty() || rec.chapters.back() != form.State.Chapter)
            rec.chapters.push_back(form.State.Chapter);
          ++rec.pages;
          Click(560, 445);  // the page button
          break;
        case scPicture: {
          // Watch some of the scroll (sometimes all of it), then press.
          seed = NextSeed(seed);
          ++rec.pictures;
          host.Advance(uint64_t(DrawBelow(seed, 10000)));
          if (form.State.Scene == scPicture) Click(320, 240);
          break;
        }
        case scMatchSetup:
          // A colour first, then (in random order) one of the two "!" cards.
          if (setupClicks++ % 2 == 0)
            Click(CellX(3 + heroine), CellY(4));
          else
            Click(CellX(setupClicks % 4 == 0 ? 3 : 6), CellY(6));
          break;
        case scMatch:
          setupClicks = 0;
          if (form.G_Timer.Enabled()) break;
          PlayTurn(aim, rec);
          if (::testing::Test::HasFatalFailure()) return rec;
          if (form.State.Scene != scMatch) {
            if (form.MatchResult == 3)
              ++rec.matchesLost;
            else
              ++rec.matchesWon;
          }
          break;
        case scMatchLost:
          break;  // the banner, then the title by itself
        case scEnding:
          rec.ended = true;
          Click(200, 200);
          break;
        default:
          ADD_FAILURE() << "stuck in scene " << form.State.Scene;
          return rec;
      }
    }
    ADD_FAILURE() << "the story never ended";
    return rec;
  }

  plat::SimHost& host;
  TForm1& form;
};

}  // namespace player
