// The real host: a window with a native menu bar that shows the 640×480 game screen at a
// whole-number zoom (or full screen), QTimer-backed timers, message boxes, pointer shapes
// and sound on a thread of its own.
#pragma once
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QSize>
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

class QAction;
class QActionGroup;
class QMainWindow;
class QMenu;
class QScreen;
class QTimer;
class QThread;

namespace plat {

class MenuItem;
class ScreenWidget;
class EffectPlayer;

class QtHost : public QObject, public Host {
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
  // window fits within 85 % of the screen's available width and height.
  void Show();

  // The window's size. The game always draws and is told pointer positions in 640×480;
  // the window shows that picture `Zoom()` times larger, each game pixel a square of whole
  // screen pixels, or full screen at the largest whole factor that fits, centred on black.
  // Changing them from here does not call viewChanged.
  int Zoom() const { return zoom_; }  // 0 until chosen (by SetZoom or at Show)
  void SetZoom(int zoom);             // kept within 1 … MaxZoom()
  int MaxZoom() const;                // the largest zoom whose window fits on the screen
  bool FullScreen() const { return fullScreen_; }
  void SetFullScreen(bool on);
  // Called after the player changed the zoom or full screen (menu or keys).
  std::function<void()> viewChanged;
  // Puts 画面の大きさ (the zooms that fit, and larger/smaller) and 全画面 at the end of
  // the menu of `under`, a bound menu item with children.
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
  void OnMouse(int kind, Qt::MouseButton b, int x, int y);
  // A key pressed or let go; false for a key the game does not know (left to Qt).
  bool OnKey(bool down, int qtKey, bool autoRepeat);
  void OnWheel(int angleY);
  void OnFocusLost();
  // The window's size or screen changed: the picture is laid out again.
  void Relayout();
  // Brings the window's picture up to date with what drawing changed on the screen
  // picture and schedules a repaint of those rectangles only (after every event).
  void ShowChanges();

 private:
  void Refresh(const Rect& r);
  QRegion ViewRegionOf(const QRegion& game) const;
  void CreateWindowActions();
  void ApplyWindowSize();
  void PlaceFullScreen(bool on);
  QSize WindowSizeFor(int zoom) const;
  int StartZoom() const;
  // The largest zoom whose window fits within `percent` of the screen's available size.
  int LargestZoomWithin(int percent) const;
  void FillZoomMenu();
  void PlayerSetZoom(int zoom);
  void PlayerSetFullScreen(bool on);
  void SyncWindowActions();
  QScreen* Screen() const;
  // Brings the window's picture up to date; the moves the screen picture made go to
  // `moves` when given, else into the region returned.
  QRegion TakeScreenChanges(std::vector<ScrollMove>* moves = nullptr);
  // What the window must paint; with `moveWindowPixels`, the window moves its own pixels
  // where the screen picture moved its (QWidget::scroll) and paints only the rest.
  QRegion TakeWindowChanges(bool moveWindowPixels);
  void Tick(Timer* t);
  void FlushPendingTicks();
  void SyncAction(MenuItem& item);
  void AddMenuItem(QMenu* parentMenu, MenuItem* item);
  void Modal(const std::function<void()>& show);
  void DeliverReleases();
  // Opens the sound output on the sound thread, once.
  void OpenSound();

  QMainWindow* window_ = nullptr;
  ScreenWidget* view_ = nullptr;
  std::chrono::steady_clock::time_point origin_;
  std::map<Timer*, QTimer*> timers_;
  QSet<Timer*> pending_;
  std::map<const MenuItem*, QAction*> actions_;
  Cursor cursor_ = Cursor::Default;
  bool modal_ = false;
  QRect surfaceClip_;
  QRegion surfacePending_;  // painted on the surface since the last SurfaceShow (game pixels)
  bool ctrlDown_ = false;   // Ctrl and the right button as last told to the game
  bool rightDown_ = false;
  bool releaseCtrl_ = false;  // let-goes owed to the game once a message box closes
  bool releaseRight_ = false;
  int lastX_ = 0, lastY_ = 0;
  int wheelRest_ = 0;       // wheel units short of a whole notch
  QSize shownSize_{-1, -1};     // the screen picture's size when last taken whole
  bool wholePending_ = false;   // the whole window is to be painted again
  int zoom_ = 0;
  bool fullScreen_ = false;
  bool shown_ = false;
  QPoint normalPos_;  // the window's place before it went full screen
  QMenu* zoomMenu_ = nullptr;
  QActionGroup* zoomGroup_ = nullptr;
  QAction* fullAction_ = nullptr;
  QAction* biggerAction_ = nullptr;
  QAction* smallerAction_ = nullptr;
  QAction* leaveFullAction_ = nullptr;
  std::unique_ptr<EffectPlayer> sound_;
  std::string lastSoundFile_;
};

}  // namespace plat
