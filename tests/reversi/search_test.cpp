// Level 6, the search: its moves are legal by the tests' own rules on many positions of
// random games, also when its time is cut short; its end-game search finds the same
// final margin as a plain exhaustive minimax written here on the tests' rules.
#include <gtest/gtest.h>

#include <atomic>
#include <random>

#include "reversi/reversi.h"
#include "reversi/position.h"
#include "reversi/search.h"
#include "../support/rules_model.h"

namespace {

using search::Bits;

Bits SideBits(const model::Board& b, int side) {
  Bits bits = 0;
  for (int y = 1; y <= 8; ++y)
    for (int x = 1; x <= 8; ++x)
      if (b.At(x, y) == side) bits |= Bits{1} << search::BitOf(x, y);
  return bits;
}

int Empties(const model::Board& b) { return 64 - b.Count(model::kPlayer) - b.Count(model::kComputer); }

// A position of a random game from the opening, with `side` to move and a legal move
// for it, stopped at `empties` empty cells (or fewer, when a pass falls there). False
// when the game ended first.
bool RandomPosition(std::mt19937& rng, int empties, model::Board& b, int& side) {
  b = model::Opening();
  side = model::kPlayer;
  for (;;) {
    auto moves = model::Moves(b, side);
    if (moves.empty()) {
      side = 3 - side;
      moves = model::Moves(b, side);
      if (moves.empty()) return false;
    }
    if (Empties(b) <= empties) return true;
    const model::Cell m = moves[rng() % moves.size()];
    model::Play(b, m.x, m.y, side);
    side = 3 - side;
  }
}

bool IsLegal(const model::Board& b, int side, int sq) {
  if (sq < 0 || sq > 63) return false;
  for (const model::Cell& m : model::Moves(b, side))
    if (search::BitOf(m.x, m.y) == sq) return true;
  return false;
}

// The final margin for `side` with best play on both sides, by trying every line.
int passesSeen = 0;  // lines in which a side had to pass and the other could move
int Minimax(const model::Board& b, int side, bool passed = false) {
  const auto moves = model::Moves(b, side);
  if (moves.empty()) {
    if (passed) return b.Count(side) - b.Count(3 - side);
    const int v = -Minimax(b, 3 - side, true);
    if (!model::Moves(b, 3 - side).empty()) ++passesSeen;
    return v;
  }
  int best = -65;
  for (const model::Cell& m : moves) {
    model::Board next = b;
    model::Play(next, m.x, m.y, side);
    best = std::max(best, -Minimax(next, 3 - side));
  }
  return best;
}

TEST(SearchRules, MovesAndFlipsMatchTheRulesOnRandomGames) {
  std::mt19937 rng(7);
  for (int game = 0; game < 60; ++game) {
    model::Board b;
    int side;
    if (!RandomPosition(rng, static_cast<int>(rng() % 60), b, side)) continue;
    for (int s : {model::kPlayer, model::kComputer}) {
      const Bits own = SideBits(b, s), opp = SideBits(b, 3 - s);
      Bits expected = 0;
      for (const model::Cell& m : model::Moves(b, s)) {
        expected |= Bits{1} << search::BitOf(m.x, m.y);
        Bits flips = 0;
        for (const model::Cell& f : model::Flips(b, m.x, m.y, s)) flips |= Bits{1} << search::BitOf(f.x, f.y);
        EXPECT_EQ(search::Flips(own, opp, search::BitOf(m.x, m.y)), flips) << b.Text() << " move " << m.x << "," << m.y;
      }
      EXPECT_EQ(search::LegalMoves(own, opp), expected) << b.Text() << " side " << s;
    }
  }
}

// Stable pieces are those no line of play can turn: on random late positions, every
// piece called stable keeps its side through every move of a few random continuations.
TEST(SearchRules, StablePiecesAreNeverTurned) {
  std::mt19937 rng(11);
  int checked = 0;
  for (int game = 0; game < 200; ++game) {
    model::Board b;
    int side;
    if (!RandomPosition(rng, 4 + static_cast<int>(rng() % 24), b, side)) continue;
    const Bits stable[3] = {0, search::StableDiscs(SideBits(b, 1), SideBits(b, 2)),
                            search::StableDiscs(SideBits(b, 2), SideBits(b, 1))};
    for (int line = 0; line < 5; ++line) {
      model::Board c = b;
      int s = side;
      for (;;) {
        auto moves = model::Moves(c, s);
        if (moves.empty()) {
          s = 3 - s;
          moves = model::Moves(c, s);
          if (moves.empty()) break;
        }
        const model::Cell m = moves[rng() % moves.size()];
        model::Play(c, m.x, m.y, s);
        s = 3 - s;
        for (int owner : {1, 2})
          for (int sq = 0; sq < 64; ++sq)
            if (stable[owner] >> sq & 1) {
              ASSERT_EQ(c.At(sq % 8 + 1, sq / 8 + 1), owner) << "called stable, then turned: " << b.Text();
              ++checked;
            }
      }
    }
  }
  EXPECT_GT(checked, 0);  // the positions did hold stable pieces to check
}

TEST(SearchMoves, LegalOnRandomPositionsWhateverTheLimit) {
  std::mt19937 rng(3);
  search::Searcher searcher(14);
  const std::atomic<bool> stopped{true};
  for (int game = 0; game < 150; ++game) {
    model::Board b;
    int side;
    if (!RandomPosition(rng, static_cast<int>(rng() % 61), b, side)) continue;
    const Bits own = SideBits(b, side), opp = SideBits(b, 3 - side);
    search::Limits shallow;
    shallow.maxDepth = 1 + static_cast<int>(rng() % 4);
    shallow.exactEmpties = 8;
    search::Limits stopAtOnce;
    stopAtOnce.stop = &stopped;  // the game's 戻る while the computer thinks
    search::Limits shortTime;
    shortTime.thinkMs = 2;
    for (const search::Limits& limits : {shallow, stopAtOnce, shortTime}) {
      const int move = searcher.Think(own, opp, limits).move;
      EXPECT_TRUE(IsLegal(b, side, move)) << b.Text() << " side " << side << " move " << move;
    }
  }
}

// The game's own arrays: level 6 sets SelX, SelY to a cell FindMoves marked, and that
// cell is legal by the tests' rules.
TEST(SearchMoves, TheGamesArraysGetAMarkedCell) {
  std::mt19937 rng(5);
  search::Searcher searcher(14);
  for (int game = 0; game < 40; ++game) {
    model::Board b;
    int side;
    if (!RandomPosition(rng, static_cast<int>(rng() % 56), b, side)) continue;
    if (model::Moves(b, model::kComputer).empty()) continue;
    std::string text;
    for (int y = 1; y <= 8; ++y)
      for (int x = 1; x <= 8; ++x) text += ".xo"[b.At(x, y)];
    ReversiState s;
    ASSERT_TRUE(LoadPosition(s, text));
    s.MatchPhase = kComputer;
    FindMoves(s);
    search::Limits limits;
    limits.thinkMs = 5;
    search::ChooseSearchMove(s, searcher, limits);
    ASSERT_GE(s.SelX, 1);
    ASSERT_GE(s.SelY, 1);
    EXPECT_EQ(s.Marks[s.SelX][s.SelY], kMarkActive);
    EXPECT_TRUE(IsLegal(b, model::kComputer, search::BitOf(s.SelX, s.SelY))) << b.Text();
  }
}

// The end-game search against every line played out: the same final margin, and a
// move that reaches it. Through Solve and through the timed search the game uses.
TEST(SearchEndGame, ExactMarginMatchesExhaustiveMinimax) {
  std::mt19937 rng(2024);
  search::Searcher searcher(14);
  int positions = 0;
  passesSeen = 0;
  for (int game = 0; positions < 40 && game < 400; ++game) {
    model::Board b;
    int side;
    const int empties = 4 + static_cast<int>(rng() % 6);  // 4 … 9
    if (!RandomPosition(rng, empties, b, side)) continue;
    ++positions;
    const Bits own = SideBits(b, side), opp = SideBits(b, 3 - side);
    const int expected = Minimax(b, side);
    const search::Result solved = searcher.Solve(own, opp);
    EXPECT_EQ(solved.value, expected) << b.Text() << " side " << side;
    ASSERT_TRUE(IsLegal(b, side, solved.move)) << b.Text();
    model::Board after = b;
    model::Play(after, solved.move % 8 + 1, solved.move / 8 + 1, side);
    EXPECT_EQ(-Minimax(after, 3 - side), expected) << "the move does not reach the margin: " << b.Text();

    search::Limits limits;
    limits.thinkMs = 60000;
    limits.exactEmpties = 10;
    const search::Result timed = searcher.Think(own, opp, limits);
    if (model::Moves(b, side).size() > 1) {
      EXPECT_TRUE(timed.exact);
      EXPECT_EQ(timed.value, expected) << b.Text();
    }
    model::Board afterTimed = b;
    model::Play(afterTimed, timed.move % 8 + 1, timed.move / 8 + 1, side);
    EXPECT_EQ(-Minimax(afterTimed, 3 - side), expected) << b.Text();
  }
  EXPECT_EQ(positions, 40);
  EXPECT_GT(passesSeen, 0);  // lines with a pass in them are part of the sample
}

}  // namespace
