/*
 * Plays `games` games between two players in colour-swapped pairs and totals the results from the
 * first player's side. For each pair, PlayMatch seeds a source from `seed` and the pair number and
 * plays a random opening with RandomOpening. PlayOut then plays that position to the end twice,
 * with a and b trading sides 1 and 2. PlayOut asks the side to move for a square, rejects any
 * square that is not legal, handles passes, and returns the final disc margin.
 */
#include "match.h"

#include <stdexcept>

namespace arena {

namespace {

// Random plies from the opening; side 1 moves first, a side without a move
// passes. Returns the side to move next.
int RandomOpening(Position& pos, SeededRandom& random) {
  const int plies = 4 + random.Below(5);
  int who = 1;
  for (int ply = 0; ply < plies; ++ply) {
    Bits moves = LegalMoves(pos.side[who], pos.side[3 - who]);
    if (moves == 0) {
      // Neither side can move, so the game is already over and the opening stops short.
      if (LegalMoves(pos.side[3 - who], pos.side[who]) == 0) break;
      who = 3 - who;
      continue;
    }
    // Clearing the n lowest set bits leaves the chosen move as the lowest bit. For moves on bits
    // 3, 9 and 20 with n = 1, bit 9 remains.
    for (int n = random.Below(Count(moves)); n > 0; --n) moves &= moves - 1;
    pos.Play(who, __builtin_ctzll(moves));
    who = 3 - who;
  }
  return who;
}

// Plays to the end; returns side 1's discs minus side 2's.
int PlayOut(Position pos, int who, Player* players[3], SeededRandom* randoms[3]) {
  for (;;) {
    const Bits moves = LegalMoves(pos.side[who], pos.side[3 - who]);
    if (moves == 0) {
      if (LegalMoves(pos.side[3 - who], pos.side[who]) == 0) break;
      who = 3 - who;
      continue;
    }
    const int sq = players[who]->Choose(pos, who, *randoms[who]);
    // A player's choice is checked against the legal set so that a faulty player stops the match.
    if (sq < 0 || sq > 63 || !(moves >> sq & 1)) throw std::runtime_error("illegal move chosen");
    pos.Play(who, sq);
    who = 3 - who;
  }
  return Count(pos.side[1]) - Count(pos.side[2]);
}

}  // namespace

MatchResult PlayMatch(Player& a, Player& b, int games, uint32_t seed) {
  MatchResult result;
  // When `games` is odd, the last pair plays only its first game. For example, 5 games give pairs
  // 0, 1 and 2, and pair 2 has no swapped game.
  for (int pair = 0; 2 * pair < games; ++pair) {
    SeededRandom openingRandom(NextSeed(seed ^ (0x9e3779b9u * static_cast<uint32_t>(pair + 1))));
    Position opening = Position::Opening();
    const int first = RandomOpening(opening, openingRandom);
    for (int swap = 0; swap < 2 && 2 * pair + swap < games; ++swap) {
      // Each player draws from its own source, seeded per game.
      SeededRandom randomA(openingRandom.Seed() + 2 * swap + 1);
      // The two offsets differ per swap, so no two sources in a pair share a seed.
      SeededRandom randomB(openingRandom.Seed() + 2 * swap + 2);
      Player* players[3];
      SeededRandom* randoms[3];
      const int sideA = swap == 0 ? 1 : 2;
      players[sideA] = &a;
      randoms[sideA] = &randomA;
      players[3 - sideA] = &b;
      randoms[3 - sideA] = &randomB;
      // Slot 0 stays empty because sides are numbered 1 and 2.
      players[0] = nullptr;
      randoms[0] = nullptr;
      // The opening is passed by value, so the second game of the pair starts from the same
      // untouched position.
      const int margin1 = PlayOut(opening, first, players, randoms);
      // A margin of +6 for side 1 counts as −6 for a when a played side 2.
      const int marginA = sideA == 1 ? margin1 : -margin1;
      ++result.games;
      result.marginSum += marginA;
      if (marginA > 0)
        ++result.wins;
      else if (marginA < 0)
        ++result.losses;
      else
        ++result.draws;
    }
  }
  return result;
}

}  // namespace arena
