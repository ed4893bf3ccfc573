// The keyboard's focus on the screens' buttons and choices (the title, the turn order,
// the sisters, the colours and the "!" cards, the gallery, the ending): Tab, Shift+Tab
// and the arrows move it, Enter and Space press the focused choice, Esc goes back where
// the screen has a way back. The focus is a ring drawn in the game's colours on the
// screen only; it goes when the pointer is used or the scene changes, and the screen
// under it is as it was.
#pragma once
#include "platform/bitmap.h"
#include "platform/host.h"

class TForm1;

class Focus {
 public:
  explicit Focus(TForm1& form) : f_(form) {}
  Focus(const Focus&) = delete;
  Focus& operator=(const Focus&) = delete;

  // A key for the focus; true when it was taken (the other key handlers then do nothing).
  bool KeyDown(plat::Key key);
  // The pointer moved or pressed on the screen: the focus goes.
  void PointerUsed() { Hide(); }
  // A scene is entered: the focus goes before the wipe takes the screen.
  void SceneEntering() { Hide(); }
  // The id of the focused choice (app/choices.h), or 0 when none is.
  int Focused() const { return id_; }

 private:
  void Show(int id);
  void Hide();
  TForm1& f_;
  int id_ = 0;
  plat::Rect ring_;         // the ring's outer rectangle
  plat::Bitmap under_;      // the screen under the ring, to put back
  uint64_t drawnAt_ = 0;    // the screen's version right after the ring was drawn
  plat::Bitmap drawn_;      // the ring's rectangle as it was drawn
};
