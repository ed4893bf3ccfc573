// The real host: a window with its menu bar that shows the 640×480 game screen (the
// screen view) at a whole-number zoom or full screen (the window's size), QTimer-backed
// timers, message boxes, pointer shapes and sound on a thread of its own.
#pragma once
#include <QObject>
#include <QSet>
#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/host.h"
#include "platform/screen_view.h"

class QAction;
class QMainWindow;
class QMenu;
class QTimer;
class QThread;

namespace plat {

class MenuItem;
class EffectPlayer;
class WindowSize;

class QtHost : public QObject, public Host, private ViewInput {
  Q_OBJECT
 public:
  explicit QtHost(const QString& caption);
  ~QtHost() override;

  uint64_t NowMs() override;
  void SleepMs(unsigned ms) override;
  void SleepUntilMs(uint64_t deadlineMs) override;
  int64_t TimeOfDayMs() override;
  void ShowMessage(const QString& text) override;
  void ShowAbout(const QString& title, const QString& text) override;
  void PlaySound(const std::string& path) override;
  void SetSoundVolume(int percent) override;
  void SetCursor(Cursor c) override;
  Cursor GetCursor() const override { return cursor_; }
  void SetScreen(Bitmap* screen) override;
  void SetScreenVisible(bool visible) override;
  void Repaint() override;
  void SurfaceBegin(int w, int h) override;
  void SurfacePaint(const Bitmap& pic, int x, int y) override;
  void SurfaceShow() override;
  void SurfaceEnd() override;
  void CloseWindow() override;
  void SetCaption(const QString& caption) override;
  void BindMenu(const std::vector<MenuItem*>& bar) override;
  void TimerChanged(Timer& t) override;
  void TimerRemoved(Timer& t) override;

  // Shows the window, centred on the screen: full screen if asked for before, otherwise
  // at the zoom asked for before (as far as it fits), or else at the largest zoom whose
  // window with its frame fits the screen's available area.
  void Show();

  // The window's size (see WindowSize). The game always draws and is told pointer
  // positions in 640×480; the window shows that picture `Zoom()` times larger, or full
  // screen at the largest whole factor that fits. Changing them from here does not call
  // viewChanged.
  int Zoom() const;       // 0 until chosen (by SetZoom or at Show)
  void SetZoom(int zoom);  // kept within 1 … MaxZoom()
  int MaxZoom() const;     // the largest zoom whose window fits on the screen
  bool FullScreen() const;
  void SetFullScreen(bool on);
  // Called after the player changed the zoom or full screen (menu or keys).
  std::function<void()> viewChanged;
  // Puts 画面の大きさ and 全画面 at the end of the menu of `under`, a bound menu item
  // with children.
  void AddWindowItems(const MenuItem& under);
  // Screen pixels (device pixels) per game pixel, now.
  int PixelsPerGamePixel() const;
  // The monotonic instant the clock reads 0 at (NowMs counts from it).
  std::chrono::steady_clock::time_point ClockOrigin() const { return origin_; }
  QMainWindow* Window() const { return window_; }
  QWidget* ScreenView() const;
  // The action bound to a menu item (for tests).
  QAction* ActionOf(const MenuItem* item) const;
  // The file, as an absolute path in bytes, that the last effect was handed to the
  // player as (for tests).
  const std::string& LastSoundFile() const { return lastSoundFile_; }
  // How many output streams the sound effects have made in this run (for the benchmark).
  int SoundStreamsMade() const;

  // Called by the window.
  void OnCloseRequested();
  // The player's input on the game screen, from the screen view.
  void OnMouse(int kind, Qt::MouseButton b, int x, int y) override;
  bool OnKey(bool down, int qtKey, bool autoRepeat) override;
  void OnKeyWithCtrl(int qtKey, bool autoRepeat) override;
  void OnWheel(int angleY) override;
  void OnFocusLost() override;
  // Brings the window's picture up to date with what drawing changed on the screen
  // picture and schedules a repaint of those rectangles only (after every event).
  void ShowChanges();

 private:
  void Tick(Timer* t);
  void FlushPendingTicks();
  void SyncAction(MenuItem& item);
  void AddMenuItem(QMenu* parentMenu, MenuItem* item);
  void Modal(const std::function<void()>& show);
  void DeliverReleases();
  // Opens the sound output on the sound thread, once.
  void OpenSound();

  QMainWindow* window_ = nullptr;
  plat::ScreenView* view_ = nullptr;  // the game screen in the window
  WindowSize* size_ = nullptr;        // the zoom and full screen
  std::chrono::steady_clock::time_point origin_;
  std::map<Timer*, QTimer*> timers_;
  QSet<Timer*> pending_;
  std::map<const MenuItem*, QAction*> actions_;
  Cursor cursor_ = Cursor::Default;
  bool modal_ = false;
  bool ctrlDown_ = false;  // Ctrl and the right button as last told to the game
  bool rightDown_ = false;
  bool releaseCtrl_ = false;  // let-goes owed to the game once a message box closes
  bool releaseRight_ = false;
  int lastX_ = 0, lastY_ = 0;
  int wheelRest_ = 0;  // wheel units short of a whole notch
  std::unique_ptr<EffectPlayer> sound_;
  std::string lastSoundFile_;
};

}  // namespace plat
