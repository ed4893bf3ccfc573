// The real host: a fixed 640×480 window with a native menu bar, QTimer-backed timers,
// message boxes, pointer shapes and sound on a thread of its own.
#pragma once
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QSet>
#include <QString>
#include <chrono>
#include <map>
#include <memory>
#include <vector>

#include "platform/bitmap.h"
#include "platform/host.h"

class QAction;
class QMainWindow;
class QMenu;
class QTimer;
class QThread;

namespace plat {

class MenuItem;
class ScreenWidget;
class SoundWorker;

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
  void SetCursor(Cursor c) override;
  Cursor GetCursor() const override { return cursor_; }
  void SetScreen(Bitmap* screen) override;
  void SetScreenVisible(bool visible) override;
  void Repaint() override;
  void SurfaceBegin(int w, int h) override;
  void SurfacePaint(const Bitmap& pic, int x, int y) override;
  void SurfaceEnd() override;
  void CloseWindow() override;
  void SetCaption(const QString& caption) override;
  void BindMenu(const std::vector<MenuItem*>& bar) override;
  void TimerChanged(Timer& t) override;
  void TimerRemoved(Timer& t) override;

  // Shows the window, centred on the screen.
  void Show();
  // The monotonic instant the clock reads 0 at (NowMs counts from it).
  std::chrono::steady_clock::time_point ClockOrigin() const { return origin_; }
  QMainWindow* Window() const { return window_; }
  QWidget* ScreenView() const;
  // The action bound to a menu item (for tests).
  QAction* ActionOf(const MenuItem* item) const;
  // The sound player, which lives on the sound thread (for tests).
  QObject* SoundPlayer() const;

  // Called by the window.
  void OnCloseRequested();
  void OnMouse(int kind, Qt::MouseButton b, int x, int y);
  // A key pressed or let go; false for a key the game does not know (left to Qt).
  bool OnKey(bool down, int qtKey, bool autoRepeat);
  void OnWheel(int angleY);
  void OnFocusLost();
  // Brings the window's picture up to date with what drawing changed on the screen
  // picture and schedules a repaint of those rectangles only (after every event).
  void ShowChanges();

 private:
  void Refresh(const Rect& r);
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

  QMainWindow* window_ = nullptr;
  ScreenWidget* view_ = nullptr;
  std::chrono::steady_clock::time_point origin_;
  std::map<Timer*, QTimer*> timers_;
  QSet<Timer*> pending_;
  std::map<const MenuItem*, QAction*> actions_;
  Cursor cursor_ = Cursor::Default;
  bool modal_ = false;
  QRect surfaceClip_;
  bool ctrlDown_ = false;   // Ctrl and the right button as last told to the game
  bool rightDown_ = false;
  bool releaseCtrl_ = false;  // let-goes owed to the game once a message box closes
  bool releaseRight_ = false;
  int lastX_ = 0, lastY_ = 0;
  int wheelRest_ = 0;       // wheel units short of a whole notch
  QSize shownSize_{-1, -1};     // the screen picture's size when last taken whole
  bool wholePending_ = false;   // the whole window is to be painted again
  QThread* soundThread_ = nullptr;
  SoundWorker* sound_ = nullptr;
};

}  // namespace plat
