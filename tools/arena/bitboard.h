// Bitboards for the arena's own games and reference players: one 64-bit set
// per side, bit (row - 1) * 8 + (column - 1). Kept apart from the engine so
// that the reference players can search quickly without touching the game's
// arrays.
#pragma once

#include <cstdint>

namespace arena {

using Bits = uint64_t;

inline int BitIndex(int x, int y) { return (y - 1) * 8 + (x - 1); }
inline int BitColumn(int i) { return i % 8 + 1; }
inline int BitRow(int i) { return i / 8 + 1; }
inline int Count(Bits b) { return __builtin_popcountll(b); }

constexpr Bits kNotColumn1 = 0xfefefefefefefefeULL;
constexpr Bits kNotColumn8 = 0x7f7f7f7f7f7f7f7fULL;

// One step in direction d (0..7) for every bit, dropping what leaves the board.
inline Bits Step(Bits b, int d) {
  switch (d) {
    case 0: return (b >> 9) & kNotColumn8;  // up-left
    case 1: return b >> 8;                  // up
    case 2: return (b >> 7) & kNotColumn1;  // up-right
    case 3: return (b >> 1) & kNotColumn8;  // left
    case 4: return (b << 1) & kNotColumn1;  // right
    case 5: return (b << 7) & kNotColumn8;  // down-left
    case 6: return b << 8;                  // down
    default: return (b << 9) & kNotColumn1; // down-right
  }
}

// The empty cells where `own` closes at least one run of `opp`.
inline Bits LegalMoves(Bits own, Bits opp) {
  const Bits empty = ~(own | opp);
  Bits moves = 0;
  for (int d = 0; d < 8; ++d) {
    Bits run = Step(own, d) & opp;
    for (int i = 0; i < 5; ++i) run |= Step(run, d) & opp;
    moves |= Step(run, d) & empty;
  }
  return moves;
}

// The pieces of `opp` that `own` turns by playing on bit `sq`.
inline Bits Flips(Bits own, Bits opp, int sq) {
  Bits flips = 0;
  const Bits from = Bits{1} << sq;
  for (int d = 0; d < 8; ++d) {
    Bits run = 0;
    Bits m = Step(from, d);
    while (m & opp) {
      run |= m;
      m = Step(m, d);
    }
    if (m & own) flips |= run;
  }
  return flips;
}

// A position: the pieces of side 1 (the player's colour, 'x') and side 2
// (the computer's colour, 'o').
struct Position {
  Bits side[3] = {0, 0, 0};  // index 1 and 2 used

  static Position Opening() {
    Position p;
    p.side[1] = (Bits{1} << BitIndex(5, 4)) | (Bits{1} << BitIndex(4, 5));
    p.side[2] = (Bits{1} << BitIndex(4, 4)) | (Bits{1} << BitIndex(5, 5));
    return p;
  }
  void Play(int who, int sq) {
    const int other = 3 - who;
    const Bits f = Flips(side[who], side[other], sq);
    side[who] |= f | (Bits{1} << sq);
    side[other] &= ~f;
  }
};

}  // namespace arena
