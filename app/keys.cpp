// Page keys, the wheel, and skipping pages already read.
//
// On a story page, Enter, Space, the Right arrow and the wheel turned towards the player
// are a press and a release on the page button: the pointer handlers themselves run, so
// the click sound, the pressed look and the guards are the page button's own, and nothing
// happens while a wipe, a picture, a computer turn or an animation runs. No other key does
// anything, and on any other screen these keys do nothing either. A held key does not
// repeat, and one wheel event turns one page however far the wheel went.
//
// Skipping. The game remembers the script line that began each page it has shown and the
// line of each picture tag it has carried out; they are kept between runs for the same
// script text (app/keep.h). While Ctrl or the
// right mouse button is held, a page that had been read before turns by itself 80 ms
// after it was drawn, again as a press and release on the page button; a picture met
// again is cut short the same way, as a press cuts it short. The skip waits for the wipes
// between scenes. It stops at the first page or picture that had not been read, when a
// match is set up or the story ends, and when Ctrl and the button are both let go; once
// stopped it starts again only when Ctrl or the button is pressed anew. Holding either on
// another screen (the title, the heroine choice) readies the skip for the story that
// follows. While pages turn by themselves a small mark shows in the message window's
// top-left corner, beside the text; it goes when the skip stops.
#include <algorithm>

#include "app/form.h"

namespace {

// A point on the page button, and a point anywhere on a picture.
constexpr int kPageX = 560, kPageY = 445;
constexpr int kPictureX = 320, kPictureY = 240;

// The skip mark: two arrowheads like the page button's, in the game's warm coral, in the
// message window's left margin (text starts at x 45) at the height of the first line.
const plat::Rect kMark{29, 386, 41, 393};
constexpr uint32_t kMarkColour = 0xF0866B;

}  // namespace

void TForm1::KeyDown(plat::Key key) {
  switch (key) {
    case plat::Key::Control:
      SkipHold(true, true);
      break;
    case plat::Key::Enter:
    case plat::Key::Space:
    case plat::Key::Right:
      PressPageButton();
      break;
  }
}

void TForm1::KeyUp(plat::Key key) {
  if (key == plat::Key::Control) SkipHold(true, false);
}

void TForm1::WheelTurned(int notches) {
  if (notches > 0) PressPageButton();
}

void TForm1::PressPageButton() {
  // Only a story page has the button; a pointer press still held on it owns it.
  if (State.Scene != scStory || State.HitCode > 0) return;
  ImageBaMouseDown(plat::MouseButton::Left, kPageX, kPageY);
  ImageBaMouseUp(plat::MouseButton::Left, kPageX, kPageY);
}

void TForm1::SkipHold(bool ctrl, bool held) {
  const bool before = SkipCtrlHeld || SkipRightHeld;
  (ctrl ? SkipCtrlHeld : SkipRightHeld) = held;
  const bool now = SkipCtrlHeld || SkipRightHeld;
  if (now && !before) {
    Skipping = true;
    SkipContinue();
  } else if (!now && before) {
    StopSkip();
  }
}

void TForm1::SkipContinue() {
  // A scene change or a match under way: the next scene's ready phase carries on.
  if (G_Timer.Enabled() || Play_Timer.Enabled() || Koma_Timer.Enabled()) return;
  if (State.Scene == scStory) {
    if (!PageWasRead) return StopSkip();
    DrawSkipMark();
  } else if (State.Scene == scPicture) {
    if (!CG_Timer.Enabled() || !PictureWasRead) return StopSkip();
  } else {
    return;  // nothing to turn on this screen; the skip waits for the story
  }
  // The pause starts now, whatever was left of an earlier one.
  Skip_Timer.SetEnabled(false);
  Skip_Timer.SetEnabled(true);
}

void TForm1::Skip_TimerTimer() {
  Skip_Timer.SetEnabled(false);
  if (!Skipping || G_Timer.Enabled() || Play_Timer.Enabled() || Koma_Timer.Enabled()) return;
  if (State.Scene == scStory && PageWasRead) {
    PressPageButton();
  } else if (State.Scene == scPicture && CG_Timer.Enabled() && PictureWasRead) {
    ImageBaMouseDown(plat::MouseButton::Left, kPictureX, kPictureY);
    ImageBaMouseUp(plat::MouseButton::Left, kPictureX, kPictureY);
  }
}

void TForm1::SkipPageShown(uint16_t firstLine) {
  PageWasRead = !ReadLines.insert(firstLine).second;
  if (!PageWasRead) Kept.MarkRead(firstLine);
  if (Skipping) SkipContinue();
}

void TForm1::SkipPictureShown(uint16_t tagLine) {
  PictureWasRead = !ReadLines.insert(tagLine).second;
  if (!PictureWasRead) Kept.MarkRead(tagLine);
}

void TForm1::SkipSceneEnter() {
  HideSkipMark();  // the wipe starts from the screen without it
  PageWasRead = false;
}

void TForm1::SkipSceneReady() {
  // Another entry already follows (a tag met by the story's first page): wait for it.
  if (!Skipping || G_Timer.Enabled()) return;
  switch (State.Scene) {
    case scStory:
      break;  // the page just shown has decided
    case scPicture:
      SkipContinue();
      break;
    case scMatchSetup:
    case scMatch:
    case scMatchLost:
    case scEnding:
      StopSkip();
      break;
    default:
      break;
  }
}

void TForm1::StopSkip() {
  Skipping = false;
  if (Skip_Timer.Enabled()) Skip_Timer.SetEnabled(false);
  HideSkipMark();
}

void TForm1::DrawSkipMark() {
  if (SkipMarkShown) return;
  const int w = kMark.Width(), h = kMark.Height();
  const plat::Rect all{0, 0, w, h};
  SkipMarkUnder = plat::Bitmap(w, h);
  SkipMarkUnder.CopyRect(all, ImageBa, kMark);
  plat::Bitmap mark(w, h);
  mark.CopyRect(all, SkipMarkUnder, all);
  // Each arrowhead is 4 pixels wide and 7 high, its point to the right.
  for (int head = 0; head < 2; ++head)
    for (int row = 0; row < h; ++row)
      for (int col = 0; col <= std::min(row, h - 1 - row); ++col) mark.SetPixel(1 + 6 * head + col, row, kMarkColour);
  ImageBa.CopyRect(kMark, mark, all);
  SkipMarkShown = true;
}

void TForm1::HideSkipMark() {
  if (!SkipMarkShown) return;
  const int w = kMark.Width(), h = kMark.Height();
  ImageBa.CopyRect(kMark, SkipMarkUnder, plat::Rect{0, 0, w, h});
  SkipMarkShown = false;
}
