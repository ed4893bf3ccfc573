// The arena's players: the engine at each level, and reference players that
// exist only here to measure the levels against.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bitboard.h"
#include "reversi/random_source.h"

namespace arena {

class Player {
 public:
  virtual ~Player() = default;
  // The bit to play for side `who` (1 or 2) in `pos`; only called when that
  // side has a legal move. `random` is this player's own source of draws.
  virtual int Choose(const Position& pos, int who, SeededRandom& random) = 0;
};

// Names accepted on the command line, with a line of help each.
struct PlayerName {
  const char* name;
  const char* help;
};
const std::vector<PlayerName>& PlayerNames();

// nullptr for an unknown name. `thinkMs` is the time a move of level 6 takes.
std::unique_ptr<Player> MakePlayer(const std::string& name, int thinkMs = 100);

// The engine's view of a position: the side to move becomes the computer
// (2), the other the player (1), Safe as the match would have left it, and
// the computer's legal cells marked.
void EngineStateFor(const Position& pos, int who, ReversiState& s);

}  // namespace arena
