// The reader's comforts on a story page, in a room of their own: looking back at earlier
// pages, pages that turn by themselves (auto mode), hiding the message window to see the
// scene behind it, skipping pages already read while Ctrl is held, and the small tab on
// the message window's edge that says which of them is at work. Reader owns their state,
// their two timers and their drawing; the window calls it at a few named points (a key,
// a press, a wheel turn; a page shown; a picture shown; a scene entered and ready; a new
// story) and it reaches the window only through ReaderWindow. How each comfort behaves
// is told in app/reader.cpp.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/bitmap.h"
#include "platform/host.h"
#include "platform/timer.h"

// What the reader needs of the window, which implements it.
class ReaderWindow {
 public:
  // What the screen shows, as far as the reader tells screens apart.
  enum class Showing { Story, Picture, Match, Ending, Other };
  struct Moment {
    Showing showing = Showing::Other;
    bool sceneChanging = false;     // a scene change (its wipe or its ready phase) is under way
    bool matchRunning = false;      // a move, a computer turn or an animation of a match runs
    bool pageButtonHeld = false;    // a pointer press holds the page button
    bool pictureScrolling = false;  // a picture scrolls
  };
  virtual Moment ReaderMoment() const = 0;
  // The game screen, and the scene alone behind the message window (what the screen
  // shows outside the page).
  virtual plat::Bitmap& ReaderScreen() = 0;
  virtual const plat::Bitmap& ReaderScene() const = 0;
  // Draws on the screen the page of `lines` lines that begins at script line `first`,
  // laid out as when it was shown: its window (none on an "end" page), the page button
  // and its lines.
  virtual void ReaderDrawPage(uint16_t first, int lines) = 0;
  // Darkens `r` of the screen as the message window is darkened.
  virtual void ReaderTint(const plat::Rect& r) = 0;
  // A press and release on the page button, and anywhere on a scrolling picture: the
  // pointer's own handlers, with their sound, look and guards.
  virtual void ReaderPressPage() = 0;
  virtual void ReaderPressPicture() = 0;
  // The pointer press under way is the reader's: its release must not act.
  virtual void ReaderTookPress() = 0;
  // Marks a script line read (the first line of a page shown, the line of a picture tag
  // carried out) and says whether it had been read before, in this run or an earlier one.
  virtual bool ReaderLineRead(uint16_t line) = 0;
  // Auto mode went on or off: the オート item's check follows it.
  virtual void ReaderAutoChanged(bool on) = 0;

 protected:
  ~ReaderWindow() = default;
};

class Reader {
 public:
  // A page shown since 最初から, as the script lines it was drawn from: its first line
  // and how many lines it has. Redrawn from these, a page looks as it did.
  struct PageRecord {
    uint16_t First;
    uint8_t Lines;
    bool operator==(const PageRecord& o) const { return First == o.First && Lines == o.Lines; }
  };
  // The pages kept for looking back; the oldest goes once there are this many.
  static constexpr size_t kPageLogSize = 1000;
  // How long Ctrl must be held alone before read pages start to turn: a Ctrl pressed for
  // a shortcut (Ctrl+- and Ctrl+= change the window's size) is let go or joined by its
  // key well within this.
  static constexpr unsigned kCtrlAloneMs = 600;

  Reader(plat::Host& host, ReaderWindow& window);
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // ---- input: the reader sees every key, press and wheel turn before the page button.
  // Each returns true when the reader took it, and the window then does nothing with it.
  bool KeyDown(plat::Key key);
  void KeyUp(plat::Key key);
  bool Press(plat::MouseButton button);
  bool Wheel(int notches);
  // The オート item was clicked.
  void AutoItemClicked();

  // ---- the story
  // A page or a tag is about to replace the page on the screen: the skip's and auto's tab
  // goes first, so that nothing draws over it.
  void PageLeaving();
  // A page was drawn from script line `first`, `lines` lines long, with `chars` characters.
  void PageShown(uint16_t first, int lines, int chars);
  // A picture tag at script line `tagLine` was carried out.
  void PictureShown(uint16_t tagLine);
  void SceneEnter();
  void SceneReady();
  // 最初から, 戻る or another script: looking back begins anew.
  void NewStory();
  // Auto mode as kept from an earlier run, at start-up.
  void StartAuto(bool on);
  // The window closes: nothing turns any more.
  void Close();

  // ---- what the reader is doing
  bool AutoMode() const { return autoMode_; }
  bool Skipping() const { return skipping_; }
  int LookBack() const { return lookBack_; }
  bool WindowHidden() const { return windowHidden_; }
  const plat::Timer& SkipTimer() const { return skipTimer_; }
  const plat::Timer& AutoTimer() const { return autoTimer_; }
  // Every timer of the reader (none may run after Close).
  std::vector<const plat::Timer*> Timers() const { return {&ctrlTimer_, &skipTimer_, &autoTimer_}; }

  // ---- the pages for looking back, oldest first: taken and put back with the game's
  // progress. Putting them back ends any looking back.
  const std::deque<PageRecord>& Pages() const { return pageLog_; }
  void RestorePages(const std::deque<PageRecord>& pages);

 private:
  // The kinds of mark in the tab on the message window's top edge.
  enum Mark : int { mkNone = 0, mkSkip = 1, mkAuto = 2, mkBack = 3 };

  bool Ready() const;
  bool Away() const { return lookBack_ > 0 || windowHidden_; }
  bool SceneChanging() const { return window_.ReaderMoment().sceneChanging; }

  // looking back and the hidden window
  void LookFurther();
  void LookNearer();
  void LeaveLookBack();
  void DrawLookBack();
  void HideWindow();
  void ShowWindowAgain();
  void KeepLivePage();
  void PutLivePageBack();
  // auto mode
  void SetAutoMode(bool on);
  void ChooseAutoMode(bool on);
  void AutoRestart();
  void AutoTick();
  // the skip
  void CtrlDown();
  void CtrlUp();
  void CtrlJoined();
  void CtrlAlone();
  void SkipContinue();
  void SkipTick();
  void StopSkip();
  // the tab
  void ShowMark(Mark kind, int number = 0);
  void HideMark();
  void HideTurningMark();

  ReaderWindow& window_;
  plat::Timer ctrlTimer_;  // Ctrl held alone long enough: the skip starts
  plat::Timer skipTimer_;  // the pause before a page already read turns by itself
  plat::Timer autoTimer_;  // the pause before a page turns by itself in auto mode

  // looking back and the hidden window
  std::deque<PageRecord> pageLog_;
  int lookBack_ = 0;            // 0: the live page; n: looking at the page n before it
  bool windowHidden_ = false;   // the message window is hidden, the scene shows whole
  plat::Bitmap livePage_;       // the live page's screen while looking back or hidden
  plat::FontSettings liveFont_; // the screen's text settings of the live page
  plat::BrushSettings liveBrush_;
  // auto mode
  bool autoMode_ = false;       // pages turn by themselves after a pause (the オート item)
  int autoChars_ = -1;          // characters on the live page, for the pause; -1: no page
  // the skip
  bool ctrlHeld_ = false;
  bool ctrlJoined_ = false;     // another key came while this Ctrl is held: a shortcut
  bool skipping_ = false;       // read pages turn by themselves
  bool pageWasRead_ = false;    // the page on the screen had been read before
  bool pictureWasRead_ = false; // the picture being shown had been seen from its tag before
  // the tab
  Mark markShown_ = mkNone;
  plat::Rect markRect_;
  plat::Bitmap markUnder_;      // the screen under the tab
};
