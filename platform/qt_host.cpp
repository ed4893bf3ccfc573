#include "platform/qt_host.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QThread>
#include <QTime>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <sys/prctl.h>
#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/paths.h"
#include "platform/menu.h"
#include "platform/qt_access.h"
#include "platform/qt_sound.h"
#include "platform/timer.h"

namespace plat {

namespace {

constexpr int kGameW = 640, kGameH = 480;

// The device pixel ratio is a whole number (1, 2, 3) or a desktop scale like 1.25 or 1.5.
bool Whole(qreal dpr) { return std::abs(dpr - std::round(dpr)) < 1e-6; }

// Device pixels per game pixel at a zoom: the whole number nearest to what the desktop
// scale asks for, so every game pixel is a square of whole device pixels.
int PixelsPer(int zoom, qreal dpr) { return std::max(1, int(std::lround(zoom * dpr))); }

// The client area's size (in the desktop's own pixels) for n device pixels per game
// pixel. At a fractional scale the area is rounded up with one device pixel to spare,
// since its edge may fall inside a device pixel; the spare edge is black.
QSize ViewSizeFor(int n, qreal dpr) {
  if (Whole(dpr)) {
    const int d = int(std::lround(dpr));
    return QSize(kGameW * n / d, kGameH * n / d);  // n = zoom × d
  }
  return QSize(int(std::ceil((kGameW * n + 1) / dpr)), int(std::ceil((kGameH * n + 1) / dpr)));
}

int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

// The client area: shows the game's screen image, or the wipe's frames while a wipe runs,
// n device pixels per game pixel, on black. It paints in the window's device pixels, so
// each game pixel covers whole device pixels whatever the desktop scale.
class ScreenWidget : public QWidget {
 public:
  ScreenWidget(QtHost* host, QWidget* parent) : QWidget(parent), host_(host) {
    setFixedSize(kGameW, kGameH);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);  // the page keys and Ctrl come to the game screen
  }
  Bitmap* screen = nullptr;
  bool screenVisible = true;
  bool surfaceActive = false;
  bool fullScreen = false;
  int n = 1;  // device pixels per game pixel
  // The screen picture in the window's own pixel format, scaled n times (640n×480n),
  // black outside the picture: refreshed only where the picture changed, so a repaint
  // converts and scales nothing. A wipe draws its frames straight into it (no copy of
  // it is made for the wipe), and it is taken whole from the screen picture after.
  QImage shown{kGameW, kGameH, QImage::Format_RGB32};

  // The view's top-left in the window's device pixels (a fraction at a fractional scale).
  QPointF Origin() const {
    const QPoint at = mapTo(window(), QPoint(0, 0));
    const qreal dpr = devicePixelRatioF();
    return QPointF(at.x() * dpr, at.y() * dpr);
  }
  // The device pixels of the view: from its first whole device pixel to its last.
  QRect DeviceArea() const {
    const QPointF o = Origin();
    const qreal dpr = devicePixelRatioF();
    const int l = int(std::ceil(o.x() - 1e-6)), t = int(std::ceil(o.y() - 1e-6));
    const int r = int(std::floor(o.x() + width() * dpr + 1e-6)), b = int(std::floor(o.y() + height() * dpr + 1e-6));
    return QRect(QPoint(l, t), QPoint(r - 1, b - 1));
  }
  // The largest whole factor at which the picture fits in the view (full screen).
  int FittingFactor() const {
    const QRect a = DeviceArea();
    return std::max(1, std::min(a.width() / kGameW, a.height() / kGameH));
  }
  // Where the picture lies, in the window's device pixels: at the view's top-left, or in
  // full screen centred on the window (below the menu bar when it would reach it).
  QRect Picture() const {
    const QRect a = DeviceArea();
    QRect pic(a.topLeft(), QSize(kGameW * n, kGameH * n));
    if (fullScreen) {
      const qreal dpr = devicePixelRatioF();
      const int winW = int(std::floor(window()->width() * dpr + 1e-6));
      const int winH = int(std::floor(window()->height() * dpr + 1e-6));
      pic.moveLeft(std::max(a.left(), (winW - pic.width()) / 2));
      pic.moveTop(std::max(a.top(), (winH - pic.height()) / 2));
    }
    return pic;
  }
  // The view's rectangle (its own coordinates) that covers a rectangle of game pixels.
  QRect ViewRectOf(const QRect& game) const {
    const QRect pic = Picture();
    const qreal dpr = devicePixelRatioF();
    const QPoint at = mapTo(window(), QPoint(0, 0));
    const qreal l = pic.left() + game.left() * n, t = pic.top() + game.top() * n;
    const qreal r = l + game.width() * n, b = t + game.height() * n;
    QRect v(QPoint(int(std::floor(l / dpr + 1e-6)), int(std::floor(t / dpr + 1e-6))),
            QPoint(int(std::ceil(r / dpr - 1e-6)) - 1, int(std::ceil(b / dpr - 1e-6)) - 1));
    // At a fractional scale the desktop's own rounding may leave out an edge pixel.
    if (!Whole(dpr)) v.adjust(-1, -1, 1, 1);
    return v.translated(-at);
  }
  // The game pixel under a point of the view: the device pixel that holds the point,
  // then the game pixel that device pixel shows; false on the black around the picture.
  bool GamePoint(const QPointF& local, int* x, int* y) const {
    const qreal dpr = devicePixelRatioF();
    const QPoint at = mapTo(window(), QPoint(0, 0));
    const int dx = int(std::floor((local.x() + at.x()) * dpr + 1e-6));
    const int dy = int(std::floor((local.y() + at.y()) * dpr + 1e-6));
    const QRect pic = Picture();
    *x = FloorDiv(dx - pic.left(), n);
    *y = FloorDiv(dy - pic.top(), n);
    return *x >= 0 && *x < kGameW && *y >= 0 && *y < kGameH;
  }
  // What was asked to be painted and has not been yet (view coordinates): a move of the
  // window's pixels would carry stale pixels along, so none is made over it.
  QRegion unpainted;

 protected:
  // Draws only the rectangles asked for, in device pixels, from a picture already scaled
  // and in the window's format: a plain copy, and black around the picture.
  void paintEvent(QPaintEvent* e) override {
    unpainted -= e->region();
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    const qreal dpr = devicePixelRatioF();
    const QPoint at = mapTo(window(), QPoint(0, 0));
    // From here on the painter's coordinates are the window's device pixels.
    p.setWorldTransform(QTransform::fromTranslate(-at.x() * dpr, -at.y() * dpr) * QTransform::fromScale(1 / dpr, 1 / dpr));
    const QRect pic = Picture();
    const QImage* img = surfaceActive || (screenVisible && screen) ? &shown : nullptr;
    if (img && img->size() != pic.size()) img = nullptr;  // not laid out yet
    for (const QRect& r : e->region()) {
      const QRect d(QPoint(int(std::floor((r.left() + at.x()) * dpr + 1e-6)), int(std::floor((r.top() + at.y()) * dpr + 1e-6))),
                    QPoint(int(std::ceil((r.right() + 1 + at.x()) * dpr - 1e-6)) - 1,
                           int(std::ceil((r.bottom() + 1 + at.y()) * dpr - 1e-6)) - 1));
      const QRect inside = img ? d & pic : QRect();
      if (!inside.isEmpty()) p.drawImage(inside.topLeft(), *img, inside.translated(-pic.topLeft()));
      for (const QRect& b : QRegion(d) - QRegion(inside)) p.fillRect(b, Qt::black);
    }
  }
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    host_->Relayout();
  }
  void moveEvent(QMoveEvent* e) override {
    QWidget::moveEvent(e);
    host_->Relayout();
  }
  void mousePressEvent(QMouseEvent* e) override { Forward(0, e); }
  void mouseMoveEvent(QMouseEvent* e) override { Forward(1, e); }
  void mouseReleaseEvent(QMouseEvent* e) override { Forward(2, e); }
  void mouseDoubleClickEvent(QMouseEvent* e) override { Forward(0, e); }
  void keyPressEvent(QKeyEvent* e) override {
    if (!host_->OnKey(true, KeyOf(e), e->isAutoRepeat())) QWidget::keyPressEvent(e);
  }
  void keyReleaseEvent(QKeyEvent* e) override {
    if (!host_->OnKey(false, KeyOf(e), e->isAutoRepeat())) QWidget::keyReleaseEvent(e);
  }
  // Shift+Tab comes as Backtab from most keyboards, as Tab with Shift from some.
  static int KeyOf(QKeyEvent* e) {
    return e->key() == Qt::Key_Tab && (e->modifiers() & Qt::ShiftModifier) ? int(Qt::Key_Backtab) : e->key();
  }
  void wheelEvent(QWheelEvent* e) override {
    host_->OnWheel(e->angleDelta().y());
    e->accept();
  }
  void focusOutEvent(QFocusEvent* e) override {
    host_->OnFocusLost();
    QWidget::focusOutEvent(e);
  }
  // Tab has nothing to move the focus to: the screen keeps it.
  bool focusNextPrevChild(bool) override { return false; }

 private:
  // A press on the black around the picture is nothing, and so is the release of that
  // button; a press on the picture keeps its button's release and the moves meanwhile
  // coming wherever the pointer goes, as game coordinates outside 640×480.
  void Forward(int kind, QMouseEvent* e) {
    int x, y;
    const bool onPicture = GamePoint(e->position(), &x, &y);
    const Qt::MouseButton b = kind == 1 ? Qt::NoButton : e->button();
    if (kind == 0) {
      if (!onPicture) {
        ignored_ |= b;
        return;
      }
      ignored_ &= ~Qt::MouseButtons(b);
    } else if (kind == 2 && (ignored_ & b)) {
      ignored_ &= ~Qt::MouseButtons(b);
      return;
    }
    host_->OnMouse(kind, b, x, y);
  }
  QtHost* host_;
  Qt::MouseButtons ignored_;  // pressed on the black: their releases are nothing
};

namespace {

class MainWindow : public QMainWindow {
 public:
  explicit MainWindow(QtHost* host) : host_(host) {}

 protected:
  void closeEvent(QCloseEvent* e) override {
    host_->OnCloseRequested();
    e->accept();
  }

 private:
  QtHost* host_;
};

}  // namespace

QtHost::QtHost(const QString& caption) {
  origin_ = std::chrono::steady_clock::now();
  // The menu bar stays in the window on every desktop: the window is the game's
  // 640×480 picture with its menu bar, and its sizes at each zoom count that bar. This
  // also spares the start the question to the session bus whether the desktop would
  // take the menus into a bar of its own (and, without a bus, the try to start one).
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
  window_ = new MainWindow(this);
  window_->setWindowTitle(caption);
  window_->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  view_ = new ScreenWidget(this, window_);
  view_->shown.fill(Qt::black);
  window_->setCentralWidget(view_);
  InstallAccess(*this, view_);  // what the screen says, on the desktop's accessibility bus
  QPalette pal = window_->palette();
  pal.setColor(QPalette::Window, Qt::black);
  view_->setPalette(pal);
  CreateWindowActions();

  // The sound player works on a thread of its own, so playback never waits for the
  // game's thread (busy for a second in a wipe) nor the game for the sound server. Its
  // output opens once the window is on the screen (see Show), so the first effect
  // starts as soon as the others; an effect asked for before that opens it itself.
  soundThread_ = new QThread(this);
  sound_ = new SoundPlayer;
  sound_->moveToThread(soundThread_);
  connect(soundThread_, &QThread::finished, sound_, &QObject::deleteLater);
  soundThread_->start();
}

void QtHost::OpenSound() {
  if (soundOpened_) return;
  soundOpened_ = true;
  QMetaObject::invokeMethod(sound_, [w = sound_] { w->Open(); }, Qt::QueuedConnection);
}

QtHost::~QtHost() {
  for (auto& [t, qt] : timers_) delete qt;
  timers_.clear();
  soundThread_->quit();
  soundThread_->wait();
  // The game (and its screen picture) may be gone already: taking the window down can
  // still send it focus and close events, which must reach nothing of the game.
  closed_ = true;
  view_->screen = nullptr;
  delete window_;
}

QWidget* QtHost::ScreenView() const { return view_; }

uint64_t QtHost::NowMs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now() - origin_).count());
}

void QtHost::SleepMs(unsigned ms) { QThread::msleep(ms); }

void QtHost::SleepUntilMs(uint64_t deadlineMs) {
  // One absolute sleep on the clock NowMs reads (steady_clock is CLOCK_MONOTONIC), so
  // the wake-up is not rounded to a millisecond step and a signal cannot stretch it.
  using namespace std::chrono;
  const auto at = duration_cast<nanoseconds>((origin_ + milliseconds(deadlineMs)).time_since_epoch()).count();
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(at / 1000000000);
  ts.tv_nsec = static_cast<long>(at % 1000000000);
  // The kernel may otherwise defer this thread's wake-up by its timer slack (50 µs by
  // default) to batch it with others: a frame deadline wants it exact. Restored after.
  const int slack = ::prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
  if (slack > 1) ::prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
  if (slack > 1) ::prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(slack), 0, 0, 0);
}
int64_t QtHost::TimeOfDayMs() { return QTime::currentTime().msecsSinceStartOfDay(); }

void QtHost::Modal(const std::function<void()>& show) {
  // No game event runs while a box is open; a tick due meanwhile comes once afterwards.
  const bool outer = !modal_;
  ShowChanges();  // the window behind the box shows the screen as it is now
  modal_ = true;
  show();
  if (outer) {
    modal_ = false;
    QTimer::singleShot(0, this, [this] { FlushPendingTicks(); });
  }
}

void QtHost::ShowMessage(const QString& text) {
  Modal([&] {
    QMessageBox box(QMessageBox::NoIcon, window_->windowTitle(), text, QMessageBox::Ok,
                    window_->isVisible() ? window_ : nullptr);
    box.exec();
  });
}

void QtHost::ShowAbout(const QString& title, const QString& text) {
  Modal([&] {
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, window_);
    box.exec();
  });
}

void QtHost::PlaySound(const std::string& path) {
  // Resolved here, on the game's thread, as bytes: the player gets the very file the
  // game checked.
  lastSoundFile_ = AbsolutePath(path);
  OpenSound();
  QMetaObject::invokeMethod(sound_, [w = sound_, file = lastSoundFile_] { w->Play(file); }, Qt::QueuedConnection);
}

void QtHost::SetCursor(Cursor c) {
  cursor_ = c;
  view_->setCursor(c == Cursor::HandPoint ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void QtHost::SetScreen(Bitmap* screen) {
  view_->screen = screen;
  shownSize_ = QSize(-1, -1);  // taken whole at the next showing
  TakeScreenChanges();
  wholePending_ = true;
  view_->update();
}

void QtHost::SetScreenVisible(bool visible) {
  if (visible == view_->screenVisible) return;
  view_->screenVisible = visible;
  wholePending_ = true;
  view_->update();
}

namespace {

// Writes the rectangle `src` of a picture (24 or 32 bits per pixel) into a 32-bit picture
// scaled n times, with its top-left at the game pixel `to`: each pixel becomes an n×n
// square. Clipped to both pictures.
void ScaleInto(const Bitmap& pic, const QRect& src, QPoint to, int n, QImage& dst) {
  const QRect d = src.intersected(QRect(0, 0, pic.Width(), pic.Height())).translated(to - src.topLeft()) &
                  QRect(0, 0, dst.width() / n, dst.height() / n);
  if (d.isEmpty()) return;
  const QPoint from = d.topLeft() - to + src.topLeft();  // the source pixel of d's top-left
  const bool wide = pic.Format() == PixelFormat::pf32bit;
  const int dx0 = d.left() * n;
  const int rowBytes = d.width() * n * 4;
  for (int i = 0; i < d.height(); ++i) {
    const uint8_t* s = pic.ScanLine(from.y() + i);
    const int dy = (d.top() + i) * n;
    auto* out = reinterpret_cast<uint32_t*>(dst.scanLine(dy)) + dx0;
    const int x0 = from.x(), x1 = from.x() + d.width();
    if (n == 1) {
      if (wide) {
        for (int x = x0; x < x1; ++x) {
          uint32_t v;
          std::memcpy(&v, s + 4 * x, 4);
          *out++ = v | 0xFF000000u;
        }
      } else {
        for (int x = x0; x < x1; ++x)
          *out++ = 0xFF000000u | uint32_t(s[3 * x + 2]) << 16 | uint32_t(s[3 * x + 1]) << 8 | s[3 * x];
      }
      continue;
    }
    for (int x = x0; x < x1; ++x) {
      uint32_t v;
      if (wide) {
        std::memcpy(&v, s + 4 * x, 4);
        v |= 0xFF000000u;
      } else {
        v = 0xFF000000u | uint32_t(s[3 * x + 2]) << 16 | uint32_t(s[3 * x + 1]) << 8 | s[3 * x];
      }
      for (int k = 0; k < n; ++k) *out++ = v;
    }
    const uchar* first = dst.constScanLine(dy) + dx0 * 4;
    for (int k = 1; k < n; ++k) std::memcpy(dst.scanLine(dy + k) + dx0 * 4, first, rowBytes);
  }
}

QRect ToQRect(const Rect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

// Moves the pixels of `area` (clipped to the image) by (dx, dy), as Bitmap::Scroll does.
void MovePixels(QImage& img, const QRect& area0, int dx, int dy) {
  const QRect area = area0.intersected(img.rect());
  const int cols = area.width() - std::abs(dx), rows = area.height() - std::abs(dy);
  if (cols <= 0 || rows <= 0) return;
  const int srcX = area.left() + std::max(0, -dx), dstX = area.left() + std::max(0, dx);
  for (int i = 0; i < rows; ++i) {
    const int j = dy > 0 ? rows - 1 - i : i;
    const int sy = area.top() + std::max(0, -dy) + j;
    std::memmove(img.scanLine(sy + dy) + 4 * dstX, img.constScanLine(sy) + 4 * srcX, size_t(cols) * 4);
  }
}

}  // namespace

void QtHost::Refresh(const Rect& r) {
  // Copies one changed rectangle of the screen picture into the window's picture,
  // turning blue, green, red bytes into 32-bit pixels, each n×n device pixels.
  const QRect q(r.Left, r.Top, r.Width(), r.Height());
  ScaleInto(*view_->screen, q, q.topLeft(), view_->n, view_->shown);
}

QRegion QtHost::TakeScreenChanges(std::vector<ScrollMove>* moves) {
  QRegion changed;
  Bitmap* screen = view_->screen;
  // While a wipe draws on the window's picture the screen picture's changes wait; the
  // picture is taken whole after the wipe.
  if (!screen || view_->surfaceActive) return changed;
  const QSize size(screen->Width(), screen->Height());
  if (size != shownSize_) {
    // A new screen picture, or a new size: the window's picture is made again whole.
    shownSize_ = size;
    screen->TakeChanges();
    view_->shown.fill(Qt::black);
    Refresh(Rect{0, 0, size.width(), size.height()});
    return QRegion(0, 0, kGameW, kGameH);
  }
  // The moves first, as the picture made them; then the rectangles drawn.
  PictureChanges c = screen->TakeChanges();
  const int n = view_->n;
  for (const ScrollMove& m : c.moves) {
    const QRect a = ToQRect(m.area);
    MovePixels(view_->shown, QRect(a.x() * n, a.y() * n, a.width() * n, a.height() * n), m.dx * n, m.dy * n);
    if (moves)
      moves->push_back(m);
    else
      changed += ToQRect(m.area);
  }
  for (const Rect& r : c.rects) {
    Refresh(r);
    changed += ToQRect(r);
  }
  return changed;
}

QRegion QtHost::TakeWindowChanges(bool moveWindowPixels) {
  const bool whole = wholePending_;
  wholePending_ = false;
  std::vector<ScrollMove> moves;
  QRegion changed = TakeScreenChanges(&moves);
  if (view_->surfaceActive) return QRegion();  // the wipe's surface shows; its end repaints all
  if (whole) return QRegion(0, 0, kGameW, kGameH);
  if (!view_->screenVisible) return QRegion();  // a hidden screen's changes do not show
  const int n = view_->n;
  const qreal dpr = view_->devicePixelRatioF();
  const int d = int(std::lround(dpr));
  for (const ScrollMove& m : moves) {
    // The window moves its own pixels and paints only the strip uncovered, unless a part
    // of the area still waits for its paint, or the move is not a whole number of the
    // view's own pixels (a fractional desktop scale): then the area is painted whole.
    const QRect area = ToQRect(m.area).intersected(QRect(0, 0, kGameW, kGameH));
    const QRect viewArea = view_->ViewRectOf(area);
    const bool whole = Whole(dpr) && (m.dx * n) % d == 0 && (m.dy * n) % d == 0;
    if (moveWindowPixels && whole && !view_->unpainted.intersects(viewArea)) {
      const int vx = m.dx * n / d, vy = m.dy * n / d;
      view_->scroll(vx, vy, viewArea);
      view_->unpainted += QRegion(viewArea) - QRegion(viewArea.translated(vx, vy));
    } else {
      changed += area;
    }
  }
  return changed;
}

QRegion QtHost::ViewRegionOf(const QRegion& game) const {
  QRegion v;
  for (const QRect& r : game) v += view_->ViewRectOf(r);
  return v;
}

void QtHost::ShowChanges() {
  const QRegion changed = TakeWindowChanges(true);
  if (changed.isEmpty()) return;
  const QRegion v = ViewRegionOf(changed);
  view_->unpainted += v;
  view_->update(v);
}

void QtHost::Repaint() {
  const QRegion changed = TakeWindowChanges(false);
  if (!changed.isEmpty()) view_->repaint(ViewRegionOf(changed));
}

void QtHost::SurfaceBegin(int w, int h) {
  // The wipe starts from what the window shows: the screen picture as it is now, or black.
  TakeScreenChanges();
  if (!view_->screenVisible || !view_->screen) view_->shown.fill(Qt::black);
  view_->surfaceActive = true;
  surfaceClip_ = QRect(0, 0, w, h);
}

void QtHost::SurfacePaint(const Bitmap& pic, int x, int y) {
  const QRect r = QRect(x, y, pic.Width(), pic.Height()).intersected(surfaceClip_);
  if (r.isEmpty()) return;
  ScaleInto(pic, r.translated(-x, -y), r.topLeft(), view_->n, view_->shown);
  surfacePending_ += r;
}

void QtHost::SurfaceShow() {
  // One paint for the whole frame: a vertical wipe's eight bands are one rectangle.
  if (surfacePending_.isEmpty()) return;
  const QRegion v = ViewRegionOf(surfacePending_);
  surfacePending_ = QRegion();
  view_->repaint(v);
}

void QtHost::SurfaceEnd() {
  // Back to the screen image; painted once the handler has put the new scene there.
  surfacePending_ = QRegion();
  view_->surfaceActive = false;
  // The window's picture holds the wipe's frames: it is taken whole from the screen
  // picture again (the handler may draw the new scene over it before the paint).
  shownSize_ = QSize(-1, -1);
  TakeScreenChanges();
  wholePending_ = true;
  view_->update();
}

void QtHost::CloseWindow() { window_->close(); }

void QtHost::SetCaption(const QString& caption) { window_->setWindowTitle(caption); }

void QtHost::OnCloseRequested() {
  if (closed_) return;
  if (events.close) Deliver(events.close);
  closed_ = true;
  for (auto& [t, qt] : timers_) qt->stop();
  pending_.clear();
}

void QtHost::OnMouse(int kind, Qt::MouseButton b, int x, int y) {
  if (modal_ || closed_) return;
  // The game knows the left, right and middle buttons. A press or release of any other
  // (the side buttons of a mouse) reaches it as nothing, never as the left button.
  if (kind != 1 && b != Qt::LeftButton && b != Qt::RightButton && b != Qt::MiddleButton) return;
  const MouseButton mb = b == Qt::RightButton ? MouseButton::Right
                         : b == Qt::MiddleButton ? MouseButton::Middle
                                                 : MouseButton::Left;
  lastX_ = x;
  lastY_ = y;
  if (mb == MouseButton::Right && kind != 1) rightDown_ = kind == 0;
  if (kind == 0 && events.mouseDown) DeliverInput(InputEvent::Press, [&] { events.mouseDown(mb, x, y); });
  if (kind == 1 && events.mouseMove) DeliverInput(InputEvent::Move, [&] { events.mouseMove(x, y); });
  if (kind == 2 && events.mouseUp) DeliverInput(InputEvent::Release, [&] { events.mouseUp(mb, x, y); });
  ShowChanges();
}

bool QtHost::OnKey(bool down, int qtKey, bool autoRepeat) {
  Key k;
  switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      k = Key::Enter;
      break;
    case Qt::Key_Space:
      k = Key::Space;
      break;
    case Qt::Key_Right:
      k = Key::Right;
      break;
    case Qt::Key_Control:
      k = Key::Control;
      break;
    case Qt::Key_Left:
      k = Key::Left;
      break;
    case Qt::Key_Up:
      k = Key::Up;
      break;
    case Qt::Key_Down:
      k = Key::Down;
      break;
    case Qt::Key_PageUp:
      k = Key::PageUp;
      break;
    case Qt::Key_PageDown:
      k = Key::PageDown;
      break;
    case Qt::Key_Escape:
      k = Key::Escape;
      break;
    case Qt::Key_H:
      k = Key::H;
      break;
    case Qt::Key_A:
      k = Key::A;
      break;
    case Qt::Key_Tab: k = Key::Tab; break;
    case Qt::Key_Backtab: k = Key::BackTab; break;
    default:
      return false;  // the game does nothing with any other key
  }
  // A held key's repeats are not new presses.
  if (autoRepeat || modal_ || closed_) return true;
  if (k == Key::Control) {
    if (ctrlDown_ == down) return true;  // a let-go already given when the focus went
    ctrlDown_ = down;
  }
  const auto& handler = down ? events.keyDown : events.keyUp;
  if (handler) DeliverInput(down ? InputEvent::KeyDown : InputEvent::KeyUp, [&] { handler(k); });
  ShowChanges();
  return true;
}

void QtHost::OnWheel(int angleY) {
  if (modal_ || closed_) {
    wheelRest_ = 0;
    return;
  }
  // 120 units are one notch; finer wheels add up to whole notches. Qt counts away from
  // the player as positive, the game towards the player. One event counts at most a
  // hundred notches, so the sum cannot overflow.
  wheelRest_ += std::clamp(angleY, -12000, 12000);
  const int notches = wheelRest_ / 120;
  if (notches == 0) return;
  wheelRest_ -= notches * 120;
  if (events.wheel) DeliverInput(InputEvent::Wheel, [&] { events.wheel(-notches); });
  ShowChanges();
}

void QtHost::OnFocusLost() {
  // The let-go of Ctrl or the right button may never reach a window that lost the focus
  // (to another window or to a message box): the game is told they were let go now, or,
  // while a message box is open, as soon as it closes.
  if (closed_) return;
  releaseCtrl_ = releaseCtrl_ || ctrlDown_;
  releaseRight_ = releaseRight_ || rightDown_;
  ctrlDown_ = false;
  rightDown_ = false;
  if (!modal_ && !InEvent()) DeliverReleases();
}

void QtHost::DeliverReleases() {
  if (releaseCtrl_) {
    releaseCtrl_ = false;
    if (events.keyUp) DeliverInput(InputEvent::KeyUp, [&] { events.keyUp(Key::Control); });
  }
  if (releaseRight_) {
    releaseRight_ = false;
    if (events.mouseUp) DeliverInput(InputEvent::Release, [&] { events.mouseUp(MouseButton::Right, lastX_, lastY_); });
  }
  ShowChanges();
}

void QtHost::TimerChanged(Timer& t) {
  QTimer*& qt = timers_[&t];
  if (!qt) {
    qt = new QTimer(this);
    qt->setTimerType(Qt::PreciseTimer);
    Timer* tp = &t;
    connect(qt, &QTimer::timeout, this, [this, tp] { Tick(tp); });
  }
  if (closed_ || !t.Running()) {
    qt->stop();
    pending_.remove(&t);
  } else {
    qt->start(static_cast<int>(t.Interval()));  // (re)starts the count
  }
}

void QtHost::TimerRemoved(Timer& t) {
  auto it = timers_.find(&t);
  if (it != timers_.end()) {
    delete it->second;
    timers_.erase(it);
  }
  pending_.remove(&t);
}

void QtHost::Tick(Timer* t) {
  if (closed_) return;
  if (modal_ || InEvent()) {
    pending_.insert(t);
    return;
  }
  DeliverTick(*t);
  ShowChanges();
}

void QtHost::FlushPendingTicks() {
  if (modal_) return;
  if (releaseCtrl_ || releaseRight_) DeliverReleases();
  const QSet<Timer*> due = pending_;
  pending_.clear();
  for (Timer* t : due)
    if (timers_.count(t) && t->Running()) Tick(t);
}

QAction* QtHost::ActionOf(const MenuItem* item) const {
  auto it = actions_.find(item);
  return it == actions_.end() ? nullptr : it->second;
}

void QtHost::SyncAction(MenuItem& item) {
  QAction* a = ActionOf(&item);
  if (!a) return;
  QString text = item.Caption();
  text.replace(QLatin1Char('&'), QStringLiteral("&&"));  // no accelerator letters
  a->setText(text);
  // Only a checked item shows a check mark; Qt's own toggle never decides it.
  if (item.Children().empty()) {
    a->setCheckable(item.Checked());
    a->setChecked(item.Checked());
  }
  a->setEnabled(item.IsEnabled());
  a->setVisible(item.IsVisible());
}

void QtHost::AddMenuItem(QMenu* parentMenu, MenuItem* item) {
  QAction* action = nullptr;
  if (!item->Children().empty()) {
    QMenu* menu = parentMenu ? parentMenu->addMenu(item->Caption()) : window_->menuBar()->addMenu(item->Caption());
    action = menu->menuAction();
    actions_[item] = action;
    for (MenuItem* child : item->Children()) AddMenuItem(menu, child);
  } else {
    action = parentMenu ? parentMenu->addAction(item->Caption()) : window_->menuBar()->addAction(item->Caption());
    actions_[item] = action;
    // The game decides every check mark. An action is checkable only while its item is
    // checked, and then it is the checked action of an exclusive group of its own, which
    // Qt never unchecks on a click: a click reaches the game with the mark unchanged.
    auto* own = new QActionGroup(action);
    own->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    own->addAction(action);
    connect(action, &QAction::triggered, this, [this, item] {
      SyncAction(*item);  // the model's state, whatever Qt did
      if (modal_ || closed_ || !item->OnClick) return;
      Deliver([item] { item->OnClick(*item); });
      ShowChanges();
    });
  }
  item->onChanged = [this](MenuItem& m) { SyncAction(m); };
  SyncAction(*item);
}

void QtHost::BindMenu(const std::vector<MenuItem*>& bar) {
  for (MenuItem* item : bar) AddMenuItem(nullptr, item);
}

// The window's size and full screen.

namespace {
constexpr int kMostZoom = 8;  // the zoom menu lists no more factors than this
}

QScreen* QtHost::Screen() const {
  QScreen* s = window_->screen();
  return s ? s : QGuiApplication::primaryScreen();
}

int QtHost::PixelsPerGamePixel() const { return view_->n; }

QSize QtHost::WindowSizeFor(int zoom) const {
  QScreen* s = Screen();
  const qreal dpr = s ? s->devicePixelRatio() : 1.0;
  const QSize view = ViewSizeFor(PixelsPer(zoom, dpr), dpr);
  const QWidget* bar = window_->menuWidget();  // none when nothing bound a menu
  const int barH = !bar ? 0 : bar->isVisible() ? bar->height() : bar->sizeHint().height();
  // The window manager's frame, once the window is shown in a window.
  QSize frame(0, 0);
  if (window_->isVisible() && !fullScreen_) frame = window_->frameGeometry().size() - window_->geometry().size();
  return QSize(view.width(), view.height() + barH) + frame;
}

int QtHost::LargestZoomWithin(int percent) const {
  QScreen* s = Screen();
  if (!s) return 1;
  const QSize avail = s->availableGeometry().size();
  int zoom = 1;
  while (zoom < kMostZoom) {
    const QSize w = WindowSizeFor(zoom + 1);
    if (w.width() * 100 > avail.width() * percent || w.height() * 100 > avail.height() * percent) break;
    ++zoom;
  }
  return zoom;
}

int QtHost::MaxZoom() const { return LargestZoomWithin(100); }

// The largest zoom whose window fits within 85 % of the available width and height.
int QtHost::StartZoom() const { return LargestZoomWithin(85); }

void QtHost::SetZoom(int zoom) {
  zoom_ = std::clamp(zoom, 1, MaxZoom());
  if (shown_ && !fullScreen_) {
    // The window keeps its centre, as far as it stays on the screen.
    const QPoint centre = window_->frameGeometry().center();
    ApplyWindowSize();
    QRect now = window_->frameGeometry();
    now.moveCenter(centre);
    if (QScreen* s = Screen()) {
      const QRect avail = s->availableGeometry();
      now.moveLeft(std::max(avail.left(), std::min(now.left(), avail.right() + 1 - now.width())));
      now.moveTop(std::max(avail.top(), std::min(now.top(), avail.bottom() + 1 - now.height())));
    }
    window_->move(now.topLeft());
  }
  SyncWindowActions();
}

void QtHost::SetFullScreen(bool on) {
  if (on == fullScreen_) return;
  fullScreen_ = on;
  if (shown_) PlaceFullScreen(on);
  SyncWindowActions();
}

void QtHost::ApplyWindowSize() {
  // The window's size is fixed at the zoom: it cannot be resized by dragging.
  const qreal dpr = window_->devicePixelRatioF();
  view_->setFixedSize(ViewSizeFor(PixelsPer(zoom_, dpr), dpr));
  window_->setMinimumSize(0, 0);
  window_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  window_->adjustSize();
  window_->setFixedSize(window_->sizeHint());
  Relayout();
}

void QtHost::PlaceFullScreen(bool on) {
  view_->fullScreen = on;
  if (on) {
    normalPos_ = window_->pos();
    view_->setMinimumSize(0, 0);
    view_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    window_->setMinimumSize(0, 0);
    window_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    window_->showFullScreen();
    // Without a window manager nothing else gives the window the screen.
    if (QScreen* s = Screen()) window_->setGeometry(s->geometry());
  } else {
    window_->showNormal();
    ApplyWindowSize();
    window_->move(normalPos_);
  }
  Relayout();
  view_->setFocus();
}

void QtHost::Relayout() {
  // Windowed the zoom decides the device pixels per game pixel; full screen the largest
  // whole factor that fits does. The window's picture is made again at a new factor.
  const int n = view_->fullScreen ? view_->FittingFactor() : PixelsPer(std::max(zoom_, 1), view_->devicePixelRatioF());
  if (n != view_->n) {
    view_->n = n;
    view_->shown = QImage(kGameW * n, kGameH * n, QImage::Format_RGB32);
    view_->shown.fill(Qt::black);
    shownSize_ = QSize(-1, -1);
    TakeScreenChanges();
  }
  view_->update();
}

void QtHost::PlayerSetZoom(int zoom) {
  if (closed_ || modal_) return;
  if (fullScreen_) {
    // A zoom chosen in full screen is the window's when it leaves full screen.
    zoom_ = std::clamp(zoom, 1, MaxZoom());
    SetFullScreen(false);
  } else {
    SetZoom(zoom);
  }
  if (viewChanged) viewChanged();
}

void QtHost::PlayerSetFullScreen(bool on) {
  if (closed_ || modal_) return;
  SetFullScreen(on);
  if (viewChanged) viewChanged();
}

void QtHost::CreateWindowActions() {
  // The keys work whether or not the menu shows the items: they belong to the window.
  fullAction_ = new QAction(QStringLiteral("全画面"), window_);
  fullAction_->setShortcuts({QKeySequence(Qt::Key_F11), QKeySequence(Qt::ALT | Qt::Key_Return),
                             QKeySequence(Qt::ALT | Qt::Key_Enter)});
  fullAction_->setCheckable(true);
  connect(fullAction_, &QAction::triggered, this, [this] {
    PlayerSetFullScreen(!fullScreen_);
    SyncWindowActions();  // the mark follows the window, whatever Qt toggled
  });
  leaveFullAction_ = new QAction(window_);
  leaveFullAction_->setShortcut(QKeySequence(Qt::Key_Escape));
  connect(leaveFullAction_, &QAction::triggered, this, [this] {
    if (fullScreen_) PlayerSetFullScreen(false);
  });
  biggerAction_ = new QAction(QStringLiteral("大きく"), window_);
  biggerAction_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Equal), QKeySequence(Qt::CTRL | Qt::Key_Plus),
                               QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Plus)});
  connect(biggerAction_, &QAction::triggered, this, [this] { PlayerSetZoom(zoom_ + 1); });
  smallerAction_ = new QAction(QStringLiteral("小さく"), window_);
  smallerAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
  connect(smallerAction_, &QAction::triggered, this, [this] { PlayerSetZoom(zoom_ - 1); });
  window_->addActions({fullAction_, leaveFullAction_, biggerAction_, smallerAction_});
  zoomMenu_ = new QMenu(QStringLiteral("画面の大きさ"), window_);
  SyncWindowActions();
}

void QtHost::FillZoomMenu() {
  // The zooms whose window fits on the screen, each with the picture's size in screen
  // pixels, then the steps.
  zoomMenu_->clear();
  delete zoomGroup_;
  zoomGroup_ = new QActionGroup(zoomMenu_);
  QScreen* s = Screen();
  const qreal dpr = s ? s->devicePixelRatio() : 1.0;
  for (int k = 1; k <= MaxZoom(); ++k) {
    const int n = PixelsPer(k, dpr);
    QAction* a = zoomMenu_->addAction(QStringLiteral("×%1  (%2×%3)").arg(k).arg(kGameW * n).arg(kGameH * n));
    a->setCheckable(true);
    a->setData(k);
    zoomGroup_->addAction(a);
    connect(a, &QAction::triggered, this, [this, k] {
      PlayerSetZoom(k);
      SyncWindowActions();
    });
  }
  zoomMenu_->addSeparator();
  zoomMenu_->addAction(biggerAction_);
  zoomMenu_->addAction(smallerAction_);
  SyncWindowActions();
}

void QtHost::SyncWindowActions() {
  if (zoomGroup_)
    for (QAction* a : zoomGroup_->actions()) a->setChecked(a->data().toInt() == zoom_);
  fullAction_->setChecked(fullScreen_);
  leaveFullAction_->setEnabled(fullScreen_);
  biggerAction_->setEnabled(!fullScreen_ && zoom_ < MaxZoom());
  smallerAction_->setEnabled(!fullScreen_ && zoom_ > 1);
}

void QtHost::AddWindowItems(const MenuItem& under) {
  QAction* a = ActionOf(&under);
  if (!a || !a->menu()) return;
  a->menu()->addMenu(zoomMenu_);
  a->menu()->addAction(fullAction_);
}

void QtHost::Show() {
  ShowChanges();
  zoom_ = zoom_ == 0 ? StartZoom() : std::min(zoom_, MaxZoom());
  FillZoomMenu();
  ApplyWindowSize();
  if (QScreen* s = Screen()) {
    const QRect avail = s->availableGeometry();
    window_->move(avail.center() - window_->rect().center());
  }
  shown_ = true;
  window_->show();
  if (fullScreen_) PlaceFullScreen(true);
  if (QWindow* w = window_->windowHandle()) {
    connect(w, &QWindow::screenChanged, this, [this] {
      // Another screen, perhaps of another size or scale.
      FillZoomMenu();
      if (!fullScreen_) {
        zoom_ = std::min(zoom_, MaxZoom());
        ApplyWindowSize();
      } else {
        Relayout();
      }
      SyncWindowActions();
    });
  }
  view_->setFocus();
  // Connecting to the sound server takes the other core for a while: not before the
  // window is up. The first turn of the event loop hands the window to the X server.
  QTimer::singleShot(0, this, [this] { OpenSound(); });
}

}  // namespace plat
