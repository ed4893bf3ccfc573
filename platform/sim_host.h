// The test host: a virtual millisecond clock and recorded output.
//
// Advance(ms) delivers due timer ticks and scheduled input in time order. SleepMs (or
// SleepUntilMs) inside
// a handler moves the clock without delivering anything, as a blocking handler would;
// input scheduled meanwhile is delivered after the handler, and a timer that fell due
// meanwhile ticks once. Message boxes, sounds, pointer shapes and every frame painted on
// the window surface are recorded; message boxes never block.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/host.h"
#include "platform/menu.h"

namespace plat {

class SimHost : public Host {
 public:
  explicit SimHost(std::string baseDir = std::string());
  ~SimHost() override;

  // --- Host
  uint64_t NowMs() override { return now_; }
  void SleepMs(unsigned ms) override { now_ += ms; ++sleeps; }
  void SleepUntilMs(uint64_t deadlineMs) override {
    if (deadlineMs > now_) now_ = deadlineMs;
    ++sleeps;
  }
  int64_t TimeOfDayMs() override { return timeOfDayBase + int64_t(now_); }
  void ShowMessage(const QString& text) override { messages.push_back(text); }
  void ShowAbout(const QString& title, const QString& text) override { abouts.push_back(title + "\n" + text); }
  void PlaySound(const std::string& path) override { sounds.push_back({now_, path, soundVolume}); }
  void SetSoundVolume(int percent) override { soundVolume = percent; }
  void SetCursor(Cursor c) override { cursor = c; }
  Cursor GetCursor() const override { return cursor; }
  void SetScreen(Bitmap* screen) override { screen_ = screen; }
  void SetScreenVisible(bool visible) override { screenVisible = visible; }
  void Repaint() override { ++repaints; }
  void SurfaceBegin(int w, int h) override;
  void SurfacePaint(const Bitmap& pic, int x, int y) override;
  void SurfaceShow() override { shows.push_back(now_); }
  void SurfaceEnd() override;
  bool SurfaceWatched() const override { return watchSurface; }
  void CloseWindow() override;
  void SetCaption(const QString& c) override { caption = c; }
  void BindMenu(const std::vector<MenuItem*>& bar) override { menuBar = bar; }
  void TimerChanged(Timer& t) override;
  void TimerRemoved(Timer& t) override { due_.erase(&t); order_.erase(&t); }

  // --- driving the game
  // Runs everything due within the next `ms` milliseconds, then sets the clock there.
  void Advance(uint64_t ms);
  // Runs until no timer is enabled or `limitMs` has passed; returns the time used.
  uint64_t RunUntilIdle(uint64_t limitMs = 600000);
  // Input, delivered now (or, when scheduled, at that time of the virtual clock).
  void Press(int x, int y, MouseButton b = MouseButton::Left);
  void Move(int x, int y);
  void Release(int x, int y, MouseButton b = MouseButton::Left);
  void Click(int x, int y) { Press(x, y); Release(x, y); }
  void KeyDown(Key k);
  void KeyUp(Key k);
  void Tap(Key k) { KeyDown(k); KeyUp(k); }
  void Wheel(int notches);
  void ScheduleAt(uint64_t atMs, std::function<void()> event);
  // A menu click as the player can make it: ignored for hidden or disabled items.
  bool ClickMenu(MenuItem& item);
  // The window's close box.
  void CloseBox() { CloseWindow(); }

  // --- records
  struct Frame {
    uint64_t timeMs;
    int x, y, w, h;
  };
  struct Sound {
    uint64_t timeMs;
    std::string path;
    int volume;  // the volume it was played at, in percent
  };
  std::vector<QString> messages;
  std::vector<QString> abouts;
  std::vector<Sound> sounds;
  int soundVolume = 100;
  std::vector<Frame> frames;
  std::vector<uint64_t> shows;  // when the surface's frames were shown (SurfaceShow)
  // Called after every input event and timer tick that Advance delivers.
  std::function<void()> afterEvent;
  // Called after every frame painted on the surface, with the surface as it then shows.
  std::function<void(const Frame&, const Bitmap& surface)> onFrame;
  Bitmap surface{640, 480};
  bool watchSurface = true;  // false: wipes skip their frames (see Host::SurfaceWatched)
  Cursor cursor = Cursor::Default;
  bool screenVisible = true;
  QString caption;
  int repaints = 0;
  long sleeps = 0;
  int surfaceDepth = 0;
  std::vector<MenuItem*> menuBar;
  int64_t timeOfDayBase = 12 * 3600 * 1000;
  // Nothing is running and no input waits: the game waits for the player, as the
  // player sees it (the screen has stopped changing).
  bool Idle() const { return due_.empty() && input_.empty(); }
  bool IsDue(const Timer& t) const { return due_.count(const_cast<Timer*>(&t)) > 0; }
  uint64_t DueAt(const Timer& t) const { return due_.at(const_cast<Timer*>(&t)); }

 private:
  template <typename Handler, typename... Args>
  void Input(InputEvent kind, const Handler& handler, Args... args);
  struct Scheduled {
    uint64_t at;
    uint64_t seq;
    std::function<void()> fn;
  };
  bool RunNext(uint64_t limit);
  uint64_t now_ = 0;
  uint64_t seq_ = 0;
  std::map<Timer*, uint64_t> due_;
  std::map<Timer*, uint64_t> order_;  // creation order: ties go to the older timer
  std::vector<Scheduled> input_;
  Bitmap* screen_ = nullptr;
  int clipW_ = 0, clipH_ = 0;
};

}  // namespace plat
