// The game screen in the window: the client area that shows the 640×480 screen picture
// (or a wipe's frames while a wipe runs) n device pixels per game pixel, on black. It
// keeps the picture already scaled in the window's own format, brings it up to date with
// only what drawing changed, moves its own pixels where the screen picture moved its, and
// maps the pointer back to game pixels. The player's input it receives goes on to a
// ViewInput (the host), in game coordinates.
#pragma once
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QWidget>
#include <vector>

#include "platform/bitmap.h"

namespace plat {

// Where the view's input goes: pointer events already in game pixels, keys as Qt names
// them, wheel turns in Qt's units.
class ViewInput {
 public:
  // kind: 0 press, 1 move, 2 release. A press on the black around the picture never
  // comes, nor the release of its button.
  virtual void OnMouse(int kind, Qt::MouseButton b, int x, int y) = 0;
  // A key pressed or let go; false for a key the game does not know (left to Qt).
  virtual bool OnKey(bool down, int qtKey, bool autoRepeat) = 0;
  // Any key pressed, before a shortcut may take it (Ctrl+-): a key while Ctrl is held
  // makes that Ctrl part of a shortcut.
  virtual void OnKeyWithCtrl(int qtKey, bool autoRepeat) = 0;
  virtual void OnWheel(int angleY) = 0;
  virtual void OnFocusLost() = 0;

 protected:
  ~ViewInput() = default;
};

class ScreenView : public QWidget {
 public:
  static constexpr int kGameW = 640, kGameH = 480;

  ScreenView(ViewInput& input, QWidget* parent);

  // Device pixels per game pixel at a zoom and desktop scale: the whole number nearest to
  // what the scale asks for, so every game pixel is a square of whole device pixels.
  static int PixelsPer(int zoom, qreal dpr);
  // The view's size (in the desktop's own pixels) at a zoom and desktop scale.
  static QSize SizeAt(int zoom, qreal dpr);

  // What the view shows: the game's screen picture (may be none), or black while hidden.
  void SetScreen(Bitmap* screen);
  void SetScreenVisible(bool visible);
  // Lets go of the screen picture without touching it (the game may be gone already).
  void ForgetScreen() { screen_ = nullptr; }

  // Windowed, the zoom decides the device pixels per game pixel; full screen, the largest
  // whole factor that fits in the view does, and the picture is centred on black.
  void SetLayout(int zoom, bool fullScreen);
  int PixelsPerGamePixel() const { return n_; }

  // Brings the view's picture up to date with what drawing changed on the screen picture
  // and schedules a paint of those rectangles only.
  void ShowChanges();
  // The same, painted now.
  void PaintChangesNow();

  // A wipe's surface: Begin starts from what the view shows, clipped to (0,0)–(w,h);
  // Paint draws a picture on it; Show paints what was drawn since, as one frame; End
  // goes back to the screen picture.
  void SurfaceBegin(int w, int h);
  void SurfacePaint(const Bitmap& pic, int x, int y);
  void SurfaceShow();
  void SurfaceEnd();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override { Forward(0, e); }
  void mouseMoveEvent(QMouseEvent* e) override { Forward(1, e); }
  void mouseReleaseEvent(QMouseEvent* e) override { Forward(2, e); }
  void mouseDoubleClickEvent(QMouseEvent* e) override { Forward(0, e); }
  void keyPressEvent(QKeyEvent* e) override;
  static int KeyOf(const QKeyEvent* e);
  bool event(QEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  // Tab has nothing to move the focus to: the screen keeps it.
  bool focusNextPrevChild(bool) override { return false; }

 private:
  // Lays the picture out again after a change of size, place, zoom or full screen.
  void Relayout();
  // The view's top-left in the window's device pixels (a fraction at a fractional scale).
  QPointF Origin() const;
  // The device pixels of the view: from its first whole device pixel to its last.
  QRect DeviceArea() const;
  // The largest whole factor at which the picture fits in the view (full screen).
  int FittingFactor() const;
  // Where the picture lies, in the window's device pixels.
  QRect Picture() const;
  // The view's rectangle (its own coordinates) that covers a rectangle of game pixels.
  QRect ViewRectOf(const QRect& game) const;
  QRegion ViewRegionOf(const QRegion& game) const;
  // The game pixel under a point of the view; false on the black around the picture.
  bool GamePoint(const QPointF& local, int* x, int* y) const;
  void Forward(int kind, QMouseEvent* e);
  // Copies one changed rectangle of the screen picture into the view's picture.
  void Refresh(const Rect& r);
  // Brings the view's picture up to date; the moves the screen picture made go to
  // `moves` when given, else into the region returned.
  QRegion TakeScreenChanges(std::vector<ScrollMove>* moves = nullptr);
  // What the view must paint; with `moveViewPixels`, the view moves its own pixels where
  // the screen picture moved its (QWidget::scroll) and paints only the rest.
  QRegion TakeViewChanges(bool moveViewPixels);

  ViewInput& input_;
  Bitmap* screen_ = nullptr;
  bool screenVisible_ = true;
  bool surfaceActive_ = false;
  bool fullScreen_ = false;
  int zoom_ = 1;
  int n_ = 1;  // device pixels per game pixel
  // The screen picture in the window's own pixel format, scaled n times (640n×480n):
  // refreshed only where the picture changed, so a paint converts and scales nothing. A
  // wipe draws its frames straight into it, and it is taken whole from the screen
  // picture after.
  QImage shown_{kGameW, kGameH, QImage::Format_RGB32};
  QSize shownSize_{-1, -1};     // the screen picture's size when last taken whole
  bool wholePending_ = false;   // the whole view is to be painted again
  QRect surfaceClip_;
  QRegion surfacePending_;  // painted on the surface since the last SurfaceShow (game pixels)
  // What was asked to be painted and has not been yet (view coordinates): a move of the
  // view's pixels would carry stale pixels along, so none is made over it.
  QRegion unpainted_;
  Qt::MouseButtons ignored_;  // pressed on the black: their releases are nothing
};

}  // namespace plat
