// Page keys, the wheel, and skipping pages already read.
//
// On a story page, Enter, Space, the Right and Down arrows, PageDown and the wheel turned
// towards the player are a press and a release on the page button: the pointer handlers
// themselves run, so the click sound, the pressed look and the guards are the page
// button's own, and nothing happens while a wipe, a picture, a computer turn or an
// animation runs. The keys that look back, hide the window or switch auto mode are the
// reader's (app/reader.cpp), which sees every key, click and wheel turn first. On any
// other screen these keys do nothing. A held key does not repeat, and one wheel event
// turns one page however far the wheel went.
//
// Skipping. The game remembers the script line that began each page it has shown and the
// line of each picture tag it has carried out; they are kept between runs for the same
// script text (app/keep.h). While Ctrl is held,
// a page that had been read before turns by itself 80 ms after it was drawn, again as a
// press and release on the page button; a picture met again is cut short the same way,
// as a press cuts it short. The skip waits for the wipes between scenes. It stops at the
// first page or picture that had not been read, when a match is set up or the story
// ends, when the reader looks back or hides the window, and when Ctrl is let go; once
// stopped it starts again only when Ctrl is pressed anew. Holding Ctrl on another screen
// (the title, the heroine choice) readies the skip for the story that follows. While
// pages turn by themselves the tab on the message window's top edge says "SKIP"; it goes
// when the skip stops.
#include <algorithm>

#include "app/form.h"

namespace {

// A point on the page button, and a point anywhere on a picture.
constexpr int kPageX = 560, kPageY = 445;
constexpr int kPictureX = 320, kPictureY = 240;

}  // namespace

void TForm1::KeyDown(plat::Key key) {
  // A hold of Ctrl is always recorded, so that its let-go matches it; it starts the
  // skip only on the live page.
  if (key == plat::Key::Control) SkipHold(true);
  if (Keys.KeyDown(key)) return;  // the focus on the screens' choices (app/focus.cpp)
  if (ReaderKey(key)) return;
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

void TForm1::KeyUp(plat::Key key) {
  if (key == plat::Key::Control) SkipHold(false);
}

void TForm1::WheelTurned(int notches) {
  if (ReaderWheel(notches)) return;
  if (notches > 0) PressPageButton();
}

void TForm1::PressPageButton() {
  // Only a story page has the button; a pointer press still held on it owns it.
  if (State.Scene != scStory || State.HitCode > 0) return;
  ImageBaMouseDown(plat::MouseButton::Left, kPageX, kPageY);
  ImageBaMouseUp(plat::MouseButton::Left, kPageX, kPageY);
}

void TForm1::SkipHold(bool held) {
  const bool before = SkipCtrlHeld;
  SkipCtrlHeld = held;
  if (held && !before) {
    if (ReaderAway()) return;  // looking back or the window hidden: nothing turns
    Skipping = true;
    SkipContinue();
  } else if (!held && before) {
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
  if (!Skipping || ReaderAway() || G_Timer.Enabled() || Play_Timer.Enabled() || Koma_Timer.Enabled()) return;
  if (State.Scene == scStory && PageWasRead) {
    try {
      PressPageButton();
    } catch (...) {
      StopSkip();  // a page that fails to turn ends the skip; its box tells why
      throw;
    }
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
  ReaderSceneEnter();
}

void TForm1::SkipSceneReady() {
  ReaderSceneReady();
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
  const bool wasSkipping = Skipping;
  Skipping = false;
  if (Skip_Timer.Enabled()) Skip_Timer.SetEnabled(false);
  if (MarkShown == mkSkip) {
    HideMark();
    // Auto mode goes on with the page on the screen: its tab says so again.
    if (wasSkipping && AutoMode && Auto_Timer.Enabled()) ShowMark(mkAuto);
  }
}

void TForm1::DrawSkipMark() { ShowMark(mkSkip); }

void TForm1::HideSkipMark() {
  if (MarkShown == mkSkip || MarkShown == mkAuto) HideMark();
}
