// What the game's screen says to assistive technology (a screen reader), as plain data:
// the game fills it in (app/access.cpp), the real host shows it on the desktop's
// accessibility bus (platform/qt_access.cpp). Coordinates are game pixels of 640×480.
#pragma once
#include <QString>
#include <vector>

#include "platform/bitmap.h"

namespace plat {

// The kinds of screen, each with its own role on the bus.
enum class ScreenKind { None, Title, Choice, Story, Picture, Board, Gallery, Ending };

// A button or choice on the screen. A press is a press and release of the left button
// at (x, y), through the same input path as a click.
struct SpokenButton {
  int id = 0;            // stays the same while the button stays on the screen
  QString name;          // what it says
  QString description;   // what it does, when its name does not say
  Rect rect;             // where it is drawn
  int x = 0, y = 0;      // where a click takes it
  bool focused = false;  // the keyboard's focus is on it
};

// One cell of the board.
struct SpokenCell {
  int piece = 0;       // 0 empty, 1 the player's, 2 the computer's
  bool legal = false;  // the player may place a piece here now
};

struct SpokenScreen {
  ScreenKind kind = ScreenKind::None;
  QString name;  // the screen's name
  QString text;  // what the screen says in words: a page's lines as drawn, a prompt
  std::vector<SpokenButton> buttons;  // in reading order
  bool board = false;                 // a board of 8×8 cells is on the screen
  SpokenCell cells[8][8];             // [column][row], from the top-left
  Rect boardRect;

  bool operator==(const SpokenScreen& o) const;
  bool operator!=(const SpokenScreen& o) const { return !(*this == o); }
};

inline bool operator==(const SpokenButton& a, const SpokenButton& b) {
  return a.id == b.id && a.name == b.name && a.description == b.description && a.rect.Left == b.rect.Left &&
         a.rect.Top == b.rect.Top && a.rect.Right == b.rect.Right && a.rect.Bottom == b.rect.Bottom && a.x == b.x &&
         a.y == b.y && a.focused == b.focused;
}

inline bool SpokenScreen::operator==(const SpokenScreen& o) const {
  if (kind != o.kind || name != o.name || text != o.text || !(buttons == o.buttons) || board != o.board) return false;
  for (int c = 0; c < 8; ++c)
    for (int r = 0; r < 8; ++r)
      if (cells[c][r].piece != o.cells[c][r].piece || cells[c][r].legal != o.cells[c][r].legal) return false;
  return true;
}

}  // namespace plat
