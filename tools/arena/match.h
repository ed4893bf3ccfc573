// Games between two arena players.
#pragma once

#include <cstdint>
#include <string>

#include "players.h"

namespace arena {

struct MatchResult {
  int games = 0;
  int wins = 0, draws = 0, losses = 0;  // of the first player
  long long marginSum = 0;              // first player's discs minus the second's, summed

  double Score() const { return games ? (wins + 0.5 * draws) / games : 0.0; }
  double MeanMargin() const { return games ? static_cast<double>(marginSum) / games : 0.0; }
};

// `games` games of a against b. They come in pairs: both games of a pair
// start from the same opening of 4 to 8 random plies, drawn from `seed` and
// the pair's number, with the colours swapped between them.
MatchResult PlayMatch(Player& a, Player& b, int games, uint32_t seed);

}  // namespace arena
