// Fixtures for the engine tests: boards written as eight strings (row 1 at
// the top, column 1 at the left; '.' empty, 'x' the player, 'o' the computer)
// and a random source whose draws the test decides.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "reversi/position.h"
#include "reversi/random_source.h"
#include "reversi/reversi.h"

using Rows = std::array<const char*, 8>;
using Cell = std::pair<int, int>;  // (column, row)
using Cells = std::vector<Cell>;

inline std::string Joined(const Rows& rows) {
  std::string text;
  for (const char* row : rows) text += row;
  return text;
}

// The match state of a position, as LoadPosition sets it up.
inline ReversiState FromRows(const Rows& rows) {
  ReversiState s;
  std::string error;
  EXPECT_TRUE(LoadPosition(s, Joined(rows), &error)) << error;
  return s;
}

// The position with the legal moves of `side` marked by FindMoves.
inline ReversiState WithMoves(const Rows& rows, int32_t side) {
  ReversiState s = FromRows(rows);
  s.MatchPhase = side;
  FindMoves(s);
  return s;
}

// The computer to move at `level`, as the turn cycle hands it to ChooseMove.
inline ReversiState ComputerToMove(const Rows& rows, int level) {
  ReversiState s = WithMoves(rows, kComputer);
  s.ComputerLevel = static_cast<uint8_t>(level);
  return s;
}

// Cells whose Marks equal `mark`, in column order.
inline Cells MarkedCells(const ReversiState& s, int32_t mark) {
  Cells cells;
  for (int x = 1; x <= 8; ++x)
    for (int y = 1; y <= 8; ++y)
      if (s.Marks[x][y] == mark) cells.emplace_back(x, y);
  return cells;
}

inline Cell Selected(const ReversiState& s) { return {s.SelX, s.SelY}; }

// Hands out the draws a test queues (0 once they run out) and records the
// bound of every draw asked for.
class FixedRandom : public RandomSource {
 public:
  explicit FixedRandom(std::deque<int32_t> draws = {}) : draws_(std::move(draws)) {}
  int32_t Below(int32_t n) override {
    asked.push_back(n);
    if (draws_.empty()) return 0;
    const int32_t r = draws_.front();
    draws_.pop_front();
    return r;
  }
  std::vector<int32_t> asked;

 private:
  std::deque<int32_t> draws_;
};
