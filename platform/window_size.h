// The window's size: the zoom at which the 640×480 screen shows (each game pixel a square
// of whole screen pixels), full screen (the largest whole factor that fits, centred on
// black, the menu bar kept), the keys and the 設定 menu's items that change them, and the
// zoom a first run opens at.
#pragma once
#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <functional>

class QAction;
class QActionGroup;
class QMainWindow;
class QMenu;
class QScreen;

namespace plat {

class ScreenView;

// The largest zoom, 1 … mostZoom, whose window fits within `available` (the screen less
// its panels): the view at that zoom and desktop scale `dpr`, the menu bar `barHeight`
// high, and the window manager's `frame` around both, all in the desktop's own pixels.
int LargestZoomFitting(QSize available, qreal dpr, int barHeight, QMargins frame, int mostZoom = 8);

class WindowSize : public QObject {
 public:
  // What a window manager's title bar and borders take before it has framed the window
  // and told their size: about the largest of the common desktops' at 100 % (a title bar
  // of 30 to 37 pixels, borders of 0 to 4).
  static constexpr QMargins kFrameGuess{4, 38, 4, 4};

  // `playerMayChange` says whether the player's keys and menu may change the size now
  // (not while a message box is open, nor once the window closes).
  WindowSize(QMainWindow* window, ScreenView* view, std::function<bool()> playerMayChange);

  int Zoom() const { return zoom_; }  // 0 until chosen (by SetZoom or at Show)
  void SetZoom(int zoom);             // kept within 1 … MaxZoom()
  // The largest zoom whose window, with its frame, fits on the screen.
  int MaxZoom() const;
  bool FullScreen() const { return fullScreen_; }
  void SetFullScreen(bool on);
  // Called after the player changed the zoom or full screen (menu or keys); not after a
  // change made by SetZoom or SetFullScreen.
  std::function<void()> changedByPlayer;

  // Puts 画面の大きさ (the zooms that fit, and larger/smaller) and 全画面 at the end of
  // `menu`.
  void AddItemsTo(QMenu* menu);
  // Sizes the window and shows it centred on the screen: full screen if asked for
  // before, otherwise at the zoom asked for before (as far as it fits), or else at the
  // largest zoom whose window with its frame fits the screen's available area.
  void Show();

 protected:
  // The window shown, moved or framed: whether a larger zoom fits may have changed.
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QScreen* Screen() const;
  // The window manager's frame around the window: as it is once the window was framed
  // (none without a window manager), else kFrameGuess.
  QMargins Frame() const;
  void ApplyWindowSize();
  void PlaceFullScreen(bool on);
  void FillZoomMenu();
  void PlayerSetZoom(int zoom);
  void PlayerSetFullScreen(bool on);
  void SyncActions();
  void CreateActions();

  QMainWindow* window_;
  ScreenView* view_;
  std::function<bool()> playerMayChange_;
  int zoom_ = 0;
  bool fullScreen_ = false;
  bool shown_ = false;
  mutable bool frameKnown_ = false;
  mutable QMargins frame_;  // the frame last seen around the window, once known
  QPoint normalPos_;        // the window's place before it went full screen
  QMenu* zoomMenu_ = nullptr;
  QActionGroup* zoomGroup_ = nullptr;
  QAction* fullAction_ = nullptr;
  QAction* biggerAction_ = nullptr;
  QAction* smallerAction_ = nullptr;
  QAction* leaveFullAction_ = nullptr;
};

}  // namespace plat
