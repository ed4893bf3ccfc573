// Positions as text, playing a move through the match's own steps, and
// counting move sequences: what the arena, the tests and the benchmarks need
// to drive the engine without the game's window.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "reversi.h"

// A board as 64 characters, row by row from the top-left: '.' empty,
// 'x' a player's piece, 'o' a computer's piece.
//
// Sets up `s` as a match that has reached this position: ResetBoardArrays(0),
// then the pieces, with Safe raised next to every corner already taken (as
// the move on that corner did). Marks are all 0 and MatchPhase is left alone.
// Returns false, with a reason in *error, when the text is not such a board.
bool LoadPosition(ReversiState& s, std::string_view cells, std::string* error = nullptr);

// The board of `s` as 64 characters in the same form.
std::string BoardText(const ReversiState& s);

// Plays `side` (1 or 2) on the empty cell (x, y) the way a turn of the match
// does: place the piece, mark with MarkFlips, turn every marked piece and
// settle it. Returns the number of pieces turned (0: not a legal move, and
// the board is left as it was).
int PlayMove(ReversiState& s, int x, int y, int32_t side);

// Number of move sequences of `depth` plies from `s` with `side` to move,
// using FindMoves and PlayMove. A pass counts as one ply; a position where
// neither side can move ends its line and counts as one leaf.
uint64_t Perft(const ReversiState& s, int32_t side, int depth);
