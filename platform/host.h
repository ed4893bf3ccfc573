// The host: what the game's window class needs from the desktop it runs on. Two hosts
// implement it: QtHost (the real window) and SimHost (a virtual clock for tests).
//
// Every game event (window creation, timer tick, pointer, key or wheel event, menu click) is run
// through Deliver(), the one error boundary: an error thrown by game code shows its
// text in one message box and ends that event; the program goes on. While a message box
// is open no game event is delivered, so a handler never runs inside another.
#pragma once
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/stream.h"

namespace plat {

class Bitmap;
class MenuItem;
class Timer;
struct SpokenScreen;

enum class Cursor { Default, HandPoint };
enum class MouseButton { Left, Right, Middle };
// The keys the game listens to. The letters and digits name the board's columns
// (A … H) and rows (1 … 8); B … G and the digits each run in order. Other stands for any
// other key, and the hosts report it only pressed while Ctrl is held: it makes that Ctrl
// part of a shortcut.
enum class Key {
  Enter, Space, Right, Control, Left, Up, Down, PageUp, PageDown, Escape, H, A,
  B, C, D, E, F, G,
  Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8,
  Tab, BackTab,
  F5, F9,
  Other,
};
// The kinds of input event, each with its own repeat rule at the boundary.
enum class InputEvent { Press = 0, Move = 1, Release = 2, Wheel = 3, KeyDown = 4, KeyUp = 5 };

// What the window reports to the game; the game sets these before the host runs.
struct WindowEvents {
  std::function<void(MouseButton, int x, int y)> mouseDown;
  std::function<void(int x, int y)> mouseMove;
  std::function<void(MouseButton, int x, int y)> mouseUp;
  std::function<void()> close;        // the window is closing (FormClose)
  // A key pressed or let go (held keys repeat nothing: only the first press comes).
  std::function<void(Key)> keyDown;
  std::function<void(Key)> keyUp;
  // The wheel turned by whole notches: positive towards the player (down), negative away.
  std::function<void(int notches)> wheel;
  // What the screen says to assistive technology now (platform/access.h).
  std::function<void(SpokenScreen&)> describe;
};

// The longest error text a message box shows (see ReportError).
constexpr int kMaxErrorChars = 600;

class Host {
 public:
  explicit Host(std::string baseDir = std::string());
  virtual ~Host();

  // --- clock: 64-bit monotonic milliseconds, so no deadline can wrap.
  virtual uint64_t NowMs() = 0;
  virtual void SleepMs(unsigned ms) = 0;
  // Sleeps until the clock reads `deadlineMs`, in one sleep on the monotonic clock (a
  // deadline already past returns at once). The wipes pace their frames with it.
  virtual void SleepUntilMs(uint64_t deadlineMs) = 0;
  // Milliseconds since midnight, for seeding the random generator.
  virtual int64_t TimeOfDayMs() = 0;

  // --- dialogs, sound, pointer
  virtual void ShowMessage(const QString& text) = 0;
  virtual void ShowAbout(const QString& title, const QString& text) = 0;
  // Starts playing a WAV file and returns at once; a new sound cuts off the one playing.
  virtual void PlaySound(const std::string& path) = 0;
  // The volume of the sounds that follow, 0 (silent) to 100 %.
  virtual void SetSoundVolume(int percent) = 0;
  virtual void SetCursor(Cursor c) = 0;
  virtual Cursor GetCursor() const = 0;

  // --- the window
  // The picture the window's client area shows (the game's screen image).
  virtual void SetScreen(Bitmap* screen) = 0;
  virtual void SetScreenVisible(bool visible) = 0;
  // The screen image changed: show it now.
  virtual void Repaint() = 0;
  // Direct painting on the window surface, used by the wipes: Begin saves the surface's
  // state and clips to (0,0)–(w,h); Paint draws a picture on it; Show puts everything
  // painted since the last Show on the window at once, as one frame; End restores.
  virtual void SurfaceBegin(int w, int h) = 0;
  virtual void SurfacePaint(const Bitmap& pic, int x, int y) = 0;
  virtual void SurfaceShow() = 0;
  virtual void SurfaceEnd() = 0;
  // Whether anyone watches the window's surface. A test host that runs stories only for
  // what they do (a fuzzer) says no: a wipe then takes its time on the clock but paints
  // only its end, which is what the screen shows after it anyway.
  virtual bool SurfaceWatched() const { return true; }
  virtual void CloseWindow() = 0;
  virtual void SetCaption(const QString& caption) = 0;
  virtual void BindMenu(const std::vector<MenuItem*>& bar) = 0;
  WindowEvents events;

  // --- timers (called by Timer)
  virtual void TimerChanged(Timer& t) = 0;
  virtual void TimerRemoved(Timer& t) = 0;

  // --- files. Game paths are relative to the working directory and may use the
  // backslash as the directory separator; the host resolves them.
  std::string ResolvePath(const std::string& gamePath) const;
  bool FileExists(const std::string& gamePath) const;
  std::unique_ptr<ReadStream> OpenRead(const std::string& gamePath) const;

  // --- the error boundary. Returns false when the event ended in an error.
  bool Deliver(const std::function<void()>& fn);
  // A timer tick through the boundary. A timer whose tick fails again on its next tick,
  // with no successful tick between, is stopped: a fault that repeats at every tick
  // cannot raise an endless stream of message boxes. Its OnStoppedByErrors then runs,
  // and after every failed tick its OnTickFailed.
  void DeliverTick(Timer& t);
  // An input event (pointer, wheel, key) through the boundary. An error that repeats on
  // the same kind of event with no success of that kind between is shown once: a
  // damaged picture under the pointer cannot raise a box at every move, and the game
  // stays usable.
  bool DeliverInput(InputEvent kind, const std::function<void()>& fn);
  // Window creation: an error leaves the window open and inert (`onFailure` runs).
  void DeliverCreate(const std::function<void()>& create, const std::function<void()>& onFailure);
  bool InEvent() const { return depth_ > 0; }
  // Runs after every event the game handled (outside any other), once the event is over:
  // the accessibility layer reads what the screen says then.
  std::function<void()> afterEvent;
  // Runs at the same moment, before afterEvent: the game brings its menus up to date.
  std::function<void()> eventEnded;
  bool Closed() const { return closed_; }

 protected:
  // Shows an error's text; hosts implement it with their message box. A text longer
  // than kMaxErrorChars is cut there, and the box says so.
  void ReportError(const QString& text);
  bool closed_ = false;

 private:
  bool Run(const std::function<void()>& fn, bool quiet);
  std::string baseDir_;
  int depth_ = 0;
  bool inputFailed_[6] = {};
};

}  // namespace plat
