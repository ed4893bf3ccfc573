// What the board offers a player beyond the pointer: the opponent's strength chosen in
// the 設定 menu (with level 6 thinking on a thread of its own), play by keys with a
// cursor on the board, and two markers: the last piece placed and the player's legal
// cells. The window (TForm1) holds one BoardAids and calls it at a few named points of
// the match; everything it draws lies over the board's cells and goes with them.
//
// The board's keys, one table for every key the board reads (BoardKeyTable):
//   Left, Right, Up, Down   move the cursor one cell (it stops at the board's edge)
//   A … H                   the cursor to that column (left to right)
//   1 … 8                   the cursor to that row (top to bottom)
//   Enter, Space            place a piece on the cursor's cell, as a click there does;
//                           when the player must pass, press the pass button
// The cursor shows from the first key of a turn (where it last was) and goes when the
// pointer moves or the turn is played.
#pragma once

#include <cstdint>

#include "app/opponent_thread.h"
#include "platform/host.h"

class TForm1;

class BoardAids {
 public:
  explicit BoardAids(TForm1& form) : form_(form) {}

  // ---- the 設定 choices (the window's menu handlers and its kept settings set them)
  // The opponent: 0 the story's own rule (level 3 in every match), else level 1 … 6.
  void SetChosenLevel(int level);
  int ChosenLevel() const { return chosen_; }
  // The level a match starting now is played at.
  int MatchLevel() const { return chosen_ >= 1 && chosen_ <= kSearchLevel ? chosen_ : 3; }
  void SetMarkLastMove(bool on);
  void SetMarkLegalCells(bool on);
  bool MarkLastMove() const { return markLast_; }
  bool MarkLegalCells() const { return markLegal_; }
  // Level 6's time for a move, in milliseconds of the real clock.
  void SetThinkMs(int ms) { thinkMs_ = ms; }

  // ---- the match's calls
  void MatchStarts();        // StartMatch: no last move yet; a search left over is dropped
  void MatchLeft();          // a new game or the window closing: any search is dropped
  void ComputerToMove();     // the computer's turn has begun: level 6 starts thinking
  // The computer's move into SelX, SelY at a tick of its turn. False while level 6
  // still thinks: the turn timer then looks again at short ticks.
  bool ChooseComputerMove();
  void PiecePlaced();        // PlacePiece: (SelX, SelY) is the last move
  void BoardRedrawn();       // CountPieces has redrawn every piece
  void TurnChanged();        // the phase changed: the legal cells and the cursor follow

  // ---- input
  // A key from the window: true when the board took it (on the board screen, during a
  // match, every key of the table is the board's).
  bool KeyDown(plat::Key key);
  void PointerMoved(int x, int y);

  static constexpr int kSearchLevel = 6;

 private:
  enum Overlay : uint8_t { ovNone = 0, ovDot = 1, ovLast = 2, ovCursor = 4 };
  void Refresh();
  void RedrawBase(int x, int y);
  void DrawOverlay(int x, int y, uint8_t what);
  bool InMatch() const;
  bool PlayersTurn() const;

  TForm1& form_;
  int chosen_ = 0;
  bool markLast_ = false, markLegal_ = false;
  int thinkMs_ = 800;
  int lastX_ = 0, lastY_ = 0;      // the last piece placed, 0: none yet
  int plainX_ = 0, plainY_ = 0;    // a piece drawn as placed, not yet redrawn by the count
  bool cursorOn_ = false;          // keys are in use: the cursor shows on the player's turn
  int cursorX_ = 4, cursorY_ = 4;
  int pointerX_ = -1, pointerY_ = -1;
  int savedInterval_ = 0;          // the turn timer's interval while level 6 thinks
  uint8_t drawn_[9][9] = {};       // what lies drawn over each cell now
  OpponentThread thinker_;
};
