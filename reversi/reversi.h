// The Reversi board of a match and the computer opponent that plays on it.
//
// Plain C++, no Qt: the game's window holds one ReversiState and calls these
// functions at fixed points of a turn; the arena tool and the tests drive the
// same functions on their own states.
//
// Every array is indexed [x][y] = [column][row], both counted 1..8 from the
// top-left; index 0 is never used. Board cells hold 0 (empty), 1 (a piece of
// the player) or 2 (a piece of the computer).
#pragma once

#include <cstdint>

// Cell codes of Board; 1 and 2 are also the side to move in MatchPhase.
constexpr int32_t kEmpty = 0;
constexpr int32_t kPlayer = 1;
constexpr int32_t kComputer = 2;

// Values of Marks.
constexpr int32_t kMarkNone = 0;     // empty and not legal, or cleared
constexpr int32_t kMarkActive = 1;   // legal move after FindMoves; piece to turn after MarkFlips
constexpr int32_t kMarkSettled = 2;  // an occupied cell at rest
constexpr int32_t kMarkPlayed = 3;   // the cell just played, until the next FindMoves
constexpr int32_t kMarkTurning = 4;  // the piece being turned by the animation

// The computer opponent's per-cell table.
struct TEvalCell {
  int32_t Turns;  // player's pieces the computer's move here turns (0 on illegal cells)
  int32_t Score;  // weighted score of the move here, at least 1 on legal cells (levels 3..5)
  int32_t Safe;   // 0: a cell the safe choice of levels 4 and 5 avoids
};

struct ReversiState {
  int32_t Board[9][9] = {};
  int32_t Marks[9][9] = {};
  TEvalCell EvalTable[9][9] = {};
  int32_t SelX = 0, SelY = 0;  // the selected cell, 0 meaning none
  int32_t MatchPhase = 0;      // side to move (1/2) before FindMoves; mover + 2 during MarkFlips
  uint8_t ComputerLevel = 3;   // 1..5
};

// The source of the opponent's random draws, so that tests can fix them.
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // A uniform integer r with 0 <= r < n.
  virtual int32_t Below(int32_t n) = 0;
};

// ---- Board model and move rules ----

// kind 0: new match (opening position, marks and table cleared, Safe 0 next
//         to every corner, 1 elsewhere);
// kind 1: clear the legal-move marks (Marks 1 -> 0);
// kind 2: Safe := 0 on every occupied cell;
// kind 4: settle: occupied cells get Marks 2, leftover Marks 1 become 0.
// Any other kind changes nothing.
void ResetBoardArrays(ReversiState& s, int kind);

// kind 1: number of cells with Marks 1; kind 2: 1 if some cell's Turns is
// above 1, else 0; any other kind: 0.
int CountCells(const ReversiState& s, int kind);

// Marks the legal moves of the side in MatchPhase (1 or 2) with Marks 1 and
// settles every occupied cell to Marks 2.
void FindMoves(ReversiState& s);

// For the move just placed on (SelX, SelY) by side MatchPhase - 2, marks
// every piece it turns with Marks 1, and raises Safe around a corner played.
void MarkFlips(ReversiState& s);

// ---- Computer opponent (the computer is always side 2) ----

// Whether level 5 plays its defence against the player's strongest reply.
// The game always plays with it; the arena can switch it off to measure it.
enum class Level5Defence { Off, On };

// Sets SelX, SelY to the computer's move at ComputerLevel. Expects FindMoves
// to have marked the computer's legal cells and at least one to exist.
void ChooseMove(ReversiState& s, RandomSource& random);
void ChooseMove(ReversiState& s, RandomSource& random, Level5Defence defence);

// The steps of ChooseMove. A pick writes SelX, SelY when it finds a cell and
// leaves them as they were when it finds none.
void CountTurns(ReversiState& s);
void ScoreMoves(ReversiState& s);
void PickRandom(ReversiState& s, RandomSource& random);
void PickCorner(ReversiState& s);
void PickEdge(ReversiState& s);
void PickMostTurns(ReversiState& s);
void PickBestScore(ReversiState& s, RandomSource& random);
void PickBestSafe(ReversiState& s, RandomSource& random);
// Level 5's second look: may replace the pick of PickBestSafe by a cell that
// leaves the player a weaker reply. Always ends on a cell with Marks 1.
void DefendAgainstReply(ReversiState& s);
