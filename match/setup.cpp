// The board screen before the first move: its composition, the colour choice with its
// preview, the turn-order draw and its reveal on the picked "!" cell, the side-panel
// prompts, the turn marker, and the opening that puts the four centre pieces down one by
// one before StartMatch hands over to the turn cycle.
#include "app/form.h"

using plat::Rect;

namespace {
constexpr uint8_t kToScreen = 0;
constexpr uint8_t kToBackBuffer = 1;
constexpr uint32_t kGridWhite = 0xFFFFFF;
constexpr uint32_t kGridDark = 0x505050;
constexpr int32_t kBoardBacks[2] = {ofsBoardBack1, ofsBoardBack2};  // by heroine
// The prompts' strip, restored before each prompt, reaches the screen's right edge: the
// longest line ends at about x 639 in the game's face.
constexpr Rect kPromptArea{460, 116, 640, 316};
constexpr int kPromptX = 470;
constexpr int kPromptRows[4] = {170, 195, 230, 255};
// The prompts' lines by kind 1 … 4 and row; an empty line draws nothing.
const char* const kPrompts[4][4] = {
    {"", "勝負に使用する", "ボタンを選んでね。", ""},
    {"先攻・後攻を", "決めます。", "どちらかの「！」を", "選んでね。"},
    {"先攻です。", "", "勝負スタート！", ""},
    {"後攻です。", "", "勝負スタート！", ""},
};
}  // namespace

void TForm1::PrepareBoardScreen(int kind) {
  switch (kind) {
    case 0:  // the set-up's entry: the empty board screen with the heroine and chapter marks
      LoadScreen(ofsBoardScreen);
      DrawBoardHeader(0);
      DrawTurnMarker(0);
      break;
    case 1:  // the set-up is ready: the colour buttons and the first prompt
      SetupStep(1);
      break;
    case 2:  // the match's entry: the heroine's board and the dim miniature
      DrawBoardHeader(1);
      break;
    case 3:  // the match is ready: the opening, a piece every 250 ms from step 13
      Koma_Timer.SetInterval(250);
      Koma_Timer.Tag = 13;
      Koma_Timer.SetEnabled(true);
      break;
    default:
      break;
  }
}

void TForm1::DrawBoardHeader(int kind) {
  if (kind == 0) {
    const int h = State.Heroine, c = State.Chapter - 1;
    CopyPackRect(Rect{448, 229 + 21 * h, 476, 250 + 21 * h}, Rect{560, 11, 588, 32}, ofsPartsSheet, kToBackBuffer);
    CopyPackRect(Rect{476, 229 + 26 * c, 510, 255 + 26 * c}, Rect{590, 8, 624, 34}, ofsPartsSheet, kToBackBuffer);
  } else if (kind == 1) {
    const int h = State.Heroine;
    // Only the two heroines have a board; any other value keeps what BackBuffer holds.
    if (h == 0 || h == 1) LoadPicture(kBoardBacks[h], 3);
    {
      auto sheet = ReadPackPicture(ofsPartsSheet);
      MiniBoard->CopyRect(Rect{0, 0, 184, 184}, *sheet, Rect{300 + 184 * h, 0, 484 + 184 * h, 184});
    }
    // The miniature's own grid: each 23-pixel cell ends in a dark column and row, and the
    // next cell starts with a white one. Later writes win; the last line falls outside.
    for (int i = 1; i <= 8; ++i) {
      const int p = 23 * i;
      for (int j = 0; j <= 184; ++j) {
        MiniBoard->SetPixel(p, j, kGridWhite);
        MiniBoard->SetPixel(j, p, kGridWhite);
        MiniBoard->SetPixel(p - 1, j, kGridDark);
        MiniBoard->SetPixel(j, p - 1, kGridDark);
      }
    }
    // The miniature starts dim: a cell lights up when the player takes it.
    DrawTintedPanel(446, 147, Rect{0, 0, 184, 184}, 1);
  }
}

void TForm1::SetupStep(int kind) {
  switch (kind) {
    case 1:
      PieceColour = 0;
      FirstMover = 0;
      MatchResult = 0;
      TallyPlayer = 0;
      TallyComputer = 0;
      OrderDraw = 0;
      DrawCell(3, 4, 18);
      DrawCell(4, 4, 20);
      DrawCell(5, 4, 27);
      DrawCell(6, 4, 28);
      ShowPrompt(1);
      break;
    case 2:
      // The draw: 1 the player moves first, 2 the computer does.
      OrderDraw = Random.Below(2) == 1 ? 2 : 1;
      break;
    case 4:
    case 5:
    case 6:
    case 7: {
      // The corner preview of colour k; the last one drawn before the press stays in
      // BackBuffer and shows for the whole match.
      const int k = kind - 3;
      const Rect src{300, 100 * (k - 1), 350, 100 * (k - 1) + 50};
      const Rect dst{469, 376, 519, 426};
      DrawPackSprite(src, dst, ofsPieces, kToScreen);
      DrawPackSprite(src, dst, ofsPieces, kToBackBuffer);
      break;
    }
    default:
      break;
  }
}

void TForm1::ShowPrompt(int kind) {
  if (kind < 1 || kind > 4) return;
  SetTextStyle(5);
  ImageBa.CopyRect(kPromptArea, *BackBuffer, kPromptArea);
  for (int row = 0; row < 4; ++row) {
    const char* line = kPrompts[kind - 1][row];
    if (*line) ImageBa.TextOut(kPromptX, kPromptRows[row], QString::fromUtf8(line));
  }
}

void TForm1::DrawTurnMarker(int kind) {
  switch (kind) {
    case 0:  // both slots empty in BackBuffer: the lit marker in the art is covered
      CopyPackRect(Rect{429, 46, 441, 112}, Rect{429, 369, 441, 435}, ofsBoardScreen, kToBackBuffer);
      break;
    case 1:  // the player's turn: also takes away the computer's pass mark
      ImageBa.Draw(429, 369, *TurnMarker);
      for (const Rect& r : {Rect{429, 46, 441, 112}, Rect{337, 9, 411, 27}}) ImageBa.CopyRect(r, *BackBuffer, r);
      break;
    case 2:  // the computer's turn: also takes away the player's pass button
      ImageBa.Draw(429, 46, *TurnMarker);
      for (const Rect& r : {Rect{429, 369, 441, 435}, Rect{335, 449, 415, 473}}) ImageBa.CopyRect(r, *BackBuffer, r);
      break;
    default:
      break;
  }
}

void TForm1::StartMatch() {
  // Level 3 in every match, unless the player chose an opponent in the 設定 menu.
  Rv.ComputerLevel = static_cast<uint8_t>(Aids.MatchLevel());
  Aids.MatchStarts();
  ResetBoardArrays(Rv, 0);
  // No cell is selected when the match begins: the set-up's last press must not become
  // the player's first move.
  Rv.SelX = 0;
  Rv.SelY = 0;
  PlayerCount = 0;
  ComputerCount = 0;
  if (State.OrderMode == 2) FirstMover = 1;
  Rv.MatchPhase = FirstMover;
  FindMoves(Rv);
  CountPieces();  // both counts 0: they become 2 and 2 without a look at the board
  DrawTurnMarker(Rv.MatchPhase);
  // The computer's first move comes one Play_Timer interval later; the player's turn
  // simply waits for a press.
  if (Rv.MatchPhase == mpComputer) {
    Play_Timer.SetEnabled(true);
    Aids.ComputerToMove();
  }
  Aids.TurnChanged();
}
