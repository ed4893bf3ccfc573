// The turn cycle of a match: the player's move by press, the computer's at a Play_Timer
// tick, each piece a move turns flipped over in five frames on Koma_Timer (top row first,
// left to right), the count and the end test after the flips, the passes, the tally rows
// and the two counters. DrawCell is the one painter of board cells, for the set-up too.
#include "app/form.h"

using plat::Rect;

namespace {
constexpr uint8_t kToScreen = 0;

bool OnBoard(int x, int y) { return x >= 1 && x <= 8 && y >= 1 && y <= 8; }
bool IsCorner(int x, int y) { return (x == 1 || x == 8) && (y == 1 || y == 8); }

// The top-left pixel of board cell (x, y) and of its miniature cell on the screen.
int CellLeft(int x) { return 14 + 51 * (x - 1); }
int CellTop(int y) { return 36 + 51 * (y - 1); }
Rect MiniCell(int x, int y) { return Rect{23 * (x - 1), 23 * (y - 1), 23 * x, 23 * y}; }
Rect MiniCellOnScreen(int x, int y) {
  return Rect{446 + 23 * (x - 1), 147 + 23 * (y - 1), 446 + 23 * x, 147 + 23 * y};
}
}  // namespace

// ---- the two timers

void TForm1::Koma_TimerTimer() { AnimateStep(Koma_Timer.Tag); }

void TForm1::AnimateStep(int step) {
  switch (step) {
    case 0: {
      // The next piece to turn, in reading order.
      for (int y = 1; y <= 8; ++y) {
        for (int x = 1; x <= 8; ++x) {
          if (Rv.Marks[x][y] != kMarkActive) continue;
          Rv.SelX = x;
          Rv.SelY = y;
          Rv.Board[x][y] = Rv.MatchPhase - 2;  // the mover's side
          Rv.Marks[x][y] = kMarkTurning;
          DrawCell(x, y, Rv.MatchPhase - 1);  // frame 1
          Koma_Timer.Tag = 1;
          return;
        }
      }
      // Every piece is turned: the next Play_Timer tick counts and passes the turn on.
      Rv.MatchPhase += 6;
      Koma_Timer.SetEnabled(false);
      Play_Timer.SetEnabled(true);
      break;
    }
    case 1:
    case 2:
    case 3:  // frames 2, 3 and 4 of the piece turning
      DrawCell(Rv.SelX, Rv.SelY, 2 * step + Rv.MatchPhase + 3);
      ++Koma_Timer.Tag;
      break;
    case 4:  // the piece in the mover's look, with its miniature cell and sound
      DrawCell(Rv.SelX, Rv.SelY, Rv.MatchPhase + 1);
      if (OnBoard(Rv.SelX, Rv.SelY)) Rv.Marks[Rv.SelX][Rv.SelY] = kMarkSettled;
      Koma_Timer.Tag = 0;
      Koma_Timer.SetEnabled(false);
      Play_Timer.SetInterval(100);
      Play_Timer.SetEnabled(true);
      break;
    case 5:  // after the flips
      Rv.MatchPhase -= 6;
      Play_Timer.SetInterval(400);
      CountPieces();
      if (PlayerCount == 0 || ComputerCount == 0 || PlayerCount + ComputerCount == 64) {
        JudgeMatch();
        return;
      }
      if (Rv.MatchPhase == mpPlayerFlips) {
        StartTurn(2);
      } else {
        DrawTurnMarker(1);
        Rv.MatchPhase = mpToPlayer;
      }
      break;
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:  // the reveal's frames on the picked "!" cell
      DrawCell(Rv.MatchPhase, 6, FirstMover == 1 ? 24 : 25);
      ++Koma_Timer.Tag;
      break;
    case 12:  // the reveal's end: the verdict stays, the prompt tells it, the match opens
      DrawCell(Rv.MatchPhase, 6, FirstMover == 1 ? 24 : 25);
      ShowPrompt(FirstMover == 1 ? 3 : 4);
      PlayEffect(3);
      Rv.MatchPhase = mpIdle;
      Koma_Timer.Tag = 0;
      Koma_Timer.SetEnabled(false);
      State.Scene = scMatch;
      UpdateMenus(0);
      break;
    case 13:  // the opening: computer, player, player, computer
      DrawCell(4, 4, 5);
      DrawTally(2);
      ++Koma_Timer.Tag;
      break;
    case 14:
      DrawCell(5, 4, 4);
      DrawTally(1);
      ++Koma_Timer.Tag;
      break;
    case 15:
      DrawCell(4, 5, 4);
      DrawTally(1);
      ++Koma_Timer.Tag;
      break;
    case 16:
      // From here on every animation step comes at 50 ms, the next set-up's reveal too.
      Koma_Timer.SetEnabled(false);
      Koma_Timer.SetInterval(50);
      Koma_Timer.Tag = 0;
      DrawCell(5, 5, 5);
      DrawTally(2);
      StartMatch();
      break;
    default:
      break;
  }
}

// A damaged picture of the board screen fails the tick that draws it, and the turn cycle
// can meet it again at every turn: Play_Timer and Koma_Timer hand over to each other, so
// neither fails twice in a row and the timers' own rule never stops them (the counters'
// digits would raise a box after every move, the lost match's banner at every try to
// judge it). So the cycle counts the failed ticks of both since the player last acted;
// at the second, both timers stop where they are, and 戻る leads back to the title, as
// after a scene change stopped by errors.
void TForm1::TurnTickFailed() {
  if (++TurnFaults < 2) return;
  Play_Timer.SetEnabled(false);
  Koma_Timer.SetEnabled(false);
  ReSet_Btn1.SetEnabled(true);
}

// ---- turns

void TForm1::ComputerTurn() {
  if (CountCells(Rv, 1) == 0) {
    // No legal move: the pass mark; the next tick gives the turn to the player. The
    // pass is made before its mark is drawn: should the mark's picture be damaged, its
    // box shows once and the next tick still gives the player the turn.
    Rv.MatchPhase = mpComputerPassed;
    DrawButton(2, hcPass);
    return;
  }
  // Level 6 may still be thinking: the next tick looks again.
  if (!Aids.ChooseComputerMove()) return;
  DrawCell(Rv.SelX, Rv.SelY, 5);
  PlacePiece(2);
}

void TForm1::StartTurn(int side) {
  Rv.MatchPhase = side;
  FindMoves(Rv);
  if (side == 1) {
    // The cycle waits for the player, whose turn is settled before the pass button is
    // drawn: should the button's picture be damaged, its box shows once, nothing goes on
    // ticking, and a press where the button belongs still passes (or 戻る leaves).
    Play_Timer.SetEnabled(false);
    if (CountCells(Rv, 1) == 0) {
      Rv.MatchPhase = mpPlayerMustPass;
      DrawButton(bsNormal, hcPass);
    }
  } else if (side == 2) {
    DrawTurnMarker(2);  // Play_Timer runs on: the computer moves at its next tick
    Aids.ComputerToMove();
  }
  Aids.TurnChanged();
}

void TForm1::GiveTurn(int side) {
  if (side == 2) {
    // The pass button only passes when the player really has no move.
    if (CountCells(Rv, 1) > 0) return;
    if (host.GetCursor() == plat::Cursor::HandPoint) host.SetCursor(plat::Cursor::Default);
  }
  Rv.MatchPhase = side;
  DrawTurnMarker(side);
  FindMoves(Rv);
  if (CountCells(Rv, 1) > 0) {
    Play_Timer.SetEnabled(side == 2);
    if (side == 2) Aids.ComputerToMove();
    Aids.TurnChanged();
  } else {
    JudgeMatch();  // neither side can move
  }
}

void TForm1::PlacePiece(int value) {
  if (!OnBoard(Rv.SelX, Rv.SelY)) return;
  DrawTally(Rv.MatchPhase);
  Rv.Board[Rv.SelX][Rv.SelY] = value;
  Rv.Marks[Rv.SelX][Rv.SelY] = kMarkPlayed;
  Rv.MatchPhase += 2;
  MarkFlips(Rv);
  Aids.PiecePlaced();
}

// ---- tallies and counters

void TForm1::DrawTally(int side) {
  if (side != 1 && side != 2) return;
  int32_t& own = side == 1 ? TallyPlayer : TallyComputer;
  int32_t& other = side == 1 ? TallyComputer : TallyPlayer;
  const int ownRow = side == 1 ? 452 : 9, otherRow = side == 1 ? 9 : 452;
  if (own < 32) {
    ImageBa.Draw(28 + 9 * own, ownRow, *TallyIcon);
    ++own;
  } else {
    // The side's own supply is used up: the piece comes from the other side's.
    ImageBa.Draw(28 + 9 * other, otherRow, *TallyIcon);
    ++other;
  }
}

void TForm1::CountPieces() {
  if (PlayerCount + ComputerCount > 0) {
    int player = 0, computer = 0;
    for (int x = 1; x <= 8; ++x) {
      for (int y = 1; y <= 8; ++y) {
        const int32_t v = Rv.Board[x][y];
        if (v == 0) continue;
        DrawCell(x, y, v - 1);  // every piece in its settled look
        if (v == 1)
          ++player;
        else if (v > 0)
          ++computer;
      }
    }
    PlayerCount = player;
    ComputerCount = computer;
  } else {
    // The match has just started: the opening's two pieces each, already drawn.
    PlayerCount = 2;
    ComputerCount = 2;
  }
  DrawCount(1, PlayerCount);
  DrawCount(2, ComputerCount);
  Aids.BoardRedrawn();
}

void TForm1::DrawCount(int side, int value) {
  const int y = side == 1 ? 384 : 61;
  if (value > 99) value = 99;
  if (value < 0) value = 0;
  const int u = value % 10, t = value / 10;
  CopyPackRect(Rect{23 * u, 0, 23 * u + 23, 35}, Rect{571, y, 594, y + 35}, ofsDigits, kToScreen);
  const Rect tens{548, y, 571, y + 35};
  if (t > 0)
    CopyPackRect(Rect{23 * t, 0, 23 * t + 23, 35}, tens, ofsDigits, kToScreen);
  else
    ImageBa.CopyRect(tens, *BackBuffer, tens);  // a leading zero is left blank
}

// ---- the board painter

void TForm1::DrawCell(int x, int y, int code) {
  // h: the row of the pieces sheet holding the player's (even codes) or the computer's
  // (odd codes) pieces in the colour chosen at the set-up.
  const int h = 100 * (PieceColour - 1) + 50 * (code % 2);
  const int left = CellLeft(x), top = CellTop(y);
  const Rect cell{left, top, left + 50, top + 50};
  int32_t sheet = ofsPieces;
  int sx = 0, sy = h;
  bool restore = false;
  switch (code) {
    case 0:
    case 1:
      restore = true;
      if (IsCorner(x, y)) sx = 300;  // the corners' own look, only when the board is redrawn
      break;
    case 2:
    case 3:
      restore = true;
      sx = 50;
      break;
    case 4:
    case 5:
      break;
    case 8:
    case 9:
      restore = true;
      sx = 150;
      break;
    case 10:
    case 11:
      restore = true;
      sx = 200;
      break;
    case 12:
    case 13:
      restore = true;
      sx = 250;
      break;
    case 18:
    case 20:
    case 27:
    case 28: {
      // The colour buttons: the player's piece of colour 1 … 4.
      const int k = code == 18 ? 0 : code == 20 ? 1 : code == 27 ? 2 : 3;
      sy = 100 * k;
      break;
    }
    case 22:
    case 23:
      sheet = ofsFlipFrames;
      sy = code == 22 ? 0 : 50;
      break;
    case 24:
    case 25: {
      // Reveal frame f; past the sheet's six frames nothing new is drawn.
      const int f = Koma_Timer.Tag - 5;
      sheet = ofsFlipFrames;
      sx = 50 * f;
      sy = code == 24 ? 0 : 50;
      break;
    }
    case 26: {
      // The colour row keeps only the chosen colour's piece.
      const Rect strip{left, top, 319, top + 50};
      ImageBa.CopyRect(strip, *BackBuffer, strip);
      const int col = PieceColour + 2;
      DrawPackSprite(Rect{0, 100 * (PieceColour - 1), 50, 100 * (PieceColour - 1) + 50},
                     Rect{CellLeft(col), top, CellLeft(col) + 50, top + 50}, ofsPieces, kToScreen);
      if (host.GetCursor() == plat::Cursor::HandPoint) host.SetCursor(plat::Cursor::Default);
      return;
    }
    default:
      return;  // no other code is ever drawn
  }
  if (restore) ImageBa.CopyRect(cell, *BackBuffer, cell);
  DrawPackSprite(Rect{sx, sy, sx + 50, sy + 50}, cell, sheet, kToScreen);
  if (code == 4 || code == 5) {
    const Rect mini = MiniCellOnScreen(x, y);
    if (code == 4)
      ImageBa.CopyRect(mini, *MiniBoard, MiniCell(x, y));  // lit: the player took it
    else
      ImageBa.CopyRect(mini, *BackBuffer, mini);  // dim again: the computer took it
    PlayEffect(3);
  } else if (code == 12 || code == 13) {
    DrawTintedPanel(MiniCellOnScreen(x, y).Left, MiniCellOnScreen(x, y).Top, Rect{510, 229, 533, 252}, 2);
  }
  if (host.GetCursor() == plat::Cursor::HandPoint) host.SetCursor(plat::Cursor::Default);
}
