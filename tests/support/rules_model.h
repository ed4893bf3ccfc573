// The tests' own small model of the board rules, written apart from the game's engine so
// that a check built on it does not compare the engine with itself: the opening, the
// legal moves of a side, a move with its flips in all eight directions, and whether one
// board follows from another by exactly one legal move.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace model {

constexpr int kEmpty = 0, kPlayer = 1, kComputer = 2;

struct Cell {
  int x, y;  // 1 … 8
  bool operator==(const Cell& o) const { return x == o.x && y == o.y; }
};

struct Board {
  std::array<int8_t, 64> c{};
  int At(int x, int y) const { return c[size_t((y - 1) * 8 + (x - 1))]; }
  void Set(int x, int y, int v) { c[size_t((y - 1) * 8 + (x - 1))] = int8_t(v); }
  bool operator==(const Board& o) const { return c == o.c; }
  bool operator!=(const Board& o) const { return c != o.c; }
  int Count(int side) const {
    int n = 0;
    for (int8_t v : c) n += v == side;
    return n;
  }
  // Eight rows of eight characters, top row first: '.' empty, 'P' player, 'C' computer.
  std::string Text() const {
    std::string s;
    for (int y = 1; y <= 8; ++y) {
      for (int x = 1; x <= 8; ++x) s += At(x, y) == kPlayer ? 'P' : At(x, y) == kComputer ? 'C' : '.';
      if (y < 8) s += '/';
    }
    return s;
  }
};

// The opening: the computer upper left and lower right of the centre, the player the other two.
inline Board Opening() {
  Board b;
  b.Set(4, 4, kComputer);
  b.Set(5, 5, kComputer);
  b.Set(5, 4, kPlayer);
  b.Set(4, 5, kPlayer);
  return b;
}

// The pieces `side` turns by a move on (x, y); empty when the move is not legal.
inline std::vector<Cell> Flips(const Board& b, int x, int y, int side) {
  std::vector<Cell> out;
  if (b.At(x, y) != kEmpty) return out;
  const int other = 3 - side;
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 1; ++dy) {
      if (dx == 0 && dy == 0) continue;
      std::vector<Cell> run;
      int cx = x + dx, cy = y + dy;
      while (cx >= 1 && cx <= 8 && cy >= 1 && cy <= 8 && b.At(cx, cy) == other) {
        run.push_back({cx, cy});
        cx += dx;
        cy += dy;
      }
      if (!run.empty() && cx >= 1 && cx <= 8 && cy >= 1 && cy <= 8 && b.At(cx, cy) == side)
        out.insert(out.end(), run.begin(), run.end());
    }
  return out;
}

// The legal moves of `side`, in reading order (top row first, left to right).
inline std::vector<Cell> Moves(const Board& b, int side) {
  std::vector<Cell> out;
  for (int y = 1; y <= 8; ++y)
    for (int x = 1; x <= 8; ++x)
      if (!Flips(b, x, y, side).empty()) out.push_back({x, y});
  return out;
}

// Plays a legal move of `side` on (x, y); returns the number of pieces turned (0: not legal, nothing changes).
inline int Play(Board& b, int x, int y, int side) {
  const std::vector<Cell> flips = Flips(b, x, y, side);
  if (flips.empty()) return 0;
  b.Set(x, y, side);
  for (const Cell& f : flips) b.Set(f.x, f.y, side);
  return int(flips.size());
}

// Whether `to` is `from` after exactly one legal move of `side` (its cell in `move`).
inline bool IsOneMove(const Board& from, const Board& to, int side, Cell* move = nullptr) {
  for (const Cell& m : Moves(from, side)) {
    Board t = from;
    Play(t, m.x, m.y, side);
    if (t == to) {
      if (move) *move = m;
      return true;
    }
  }
  return false;
}

}  // namespace model
