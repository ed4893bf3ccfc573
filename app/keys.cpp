// Page keys and the wheel. On a story page, Enter, Space, the Right and Down arrows,
// PageDown and the wheel turned towards the player are a press and a release on the page
// button: the pointer handlers themselves run, so the click sound, the pressed look and
// the guards are the page button's own, and nothing happens while a wipe, a picture, a
// computer turn or an animation runs. The reader (app/reader.h) sees every key and wheel
// turn first: its keys look back, hide the window, switch auto mode and skip with Ctrl.
// On any other screen these keys do nothing. A held key does not repeat, and one wheel
// event turns one page however far the wheel went.
#include "app/form.h"

namespace {

// A point on the page button.
constexpr int kPageX = 560, kPageY = 445;

}  // namespace

void TForm1::KeyDown(plat::Key key) {
  if (Saving.Key(key)) return;   // the save screen's keys, and F5, F9 anywhere
  if (Gallery.Key(key)) return;  // Esc on the gallery
  if (Aids.KeyDown(key)) return;   // the board screen's keys: cursor, move, pass
  if (Keys.KeyDown(key)) return;   // the focus on the screens' choices (app/focus.cpp)
  if (Reading.KeyDown(key)) return;
  switch (key) {
    case plat::Key::Enter:
    case plat::Key::Space:
    case plat::Key::Right:
    case plat::Key::Down:
    case plat::Key::PageDown:
      PressPageButton();
      break;
    default:
      break;
  }
}

void TForm1::KeyUp(plat::Key key) { Reading.KeyUp(key); }

void TForm1::WheelTurned(int notches) {
  if (Saving.Wheel(notches)) return;
  if (Reading.Wheel(notches)) return;
  if (notches > 0) PressPageButton();
}

void TForm1::PressPageButton() {
  // Only a story page has the button; a pointer press still held on it owns it.
  if (State.Scene != scStory || State.HitCode > 0) return;
  ImageBaMouseDown(plat::MouseButton::Left, kPageX, kPageY);
  ImageBaMouseUp(plat::MouseButton::Left, kPageX, kPageY);
}
