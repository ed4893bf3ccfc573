// Helpers shared by the move rules and the computer opponent.
#pragma once

#include <cstdint>

namespace reversi_detail {

inline bool OnBoard(int x, int y) { return x >= 1 && x <= 8 && y >= 1 && y <= 8; }

// The eight directions {dx, dy}: dx = -1, 0, 1 outside, dy = -1, 0, 1 inside.
extern const int kDirections[8][2];

// A corner and the three cells next to it.
struct CornerGroup {
  int x, y;
  int neighbours[3][2];
};
extern const CornerGroup kCornerGroups[4];

bool IsCornerNeighbour(int x, int y);

// From (x, y) in direction (dx, dy): the number of the other side's pieces
// that a piece of `own` placed on (x, y) would turn, 0 if the run is empty or
// open (reaches an empty cell or the edge). For a closed run, the closing
// piece's cell goes to *closeX, *closeY when given.
int ClosedRun(const int32_t (&board)[9][9], int x, int y, int dx, int dy, int32_t own,
              int* closeX = nullptr, int* closeY = nullptr);

}  // namespace reversi_detail
