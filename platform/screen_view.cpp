#include "platform/screen_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace plat {

namespace {

constexpr int kGameW = ScreenView::kGameW, kGameH = ScreenView::kGameH;

// The device pixel ratio is a whole number (1, 2, 3) or a desktop scale like 1.25 or 1.5.
bool Whole(qreal dpr) { return std::abs(dpr - std::round(dpr)) < 1e-6; }

int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

QRect ToQRect(const Rect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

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

int ScreenView::PixelsPer(int zoom, qreal dpr) { return std::max(1, int(std::lround(zoom * dpr))); }

QSize ScreenView::SizeAt(int zoom, qreal dpr) {
  const int n = PixelsPer(zoom, dpr);
  if (Whole(dpr)) {
    const int d = int(std::lround(dpr));
    return QSize(kGameW * n / d, kGameH * n / d);  // n = zoom × d
  }
  // At a fractional scale the area is rounded up with one device pixel to spare, since
  // its edge may fall inside a device pixel; the spare edge is black.
  return QSize(int(std::ceil((kGameW * n + 1) / dpr)), int(std::ceil((kGameH * n + 1) / dpr)));
}

ScreenView::ScreenView(ViewInput& input, QWidget* parent) : QWidget(parent), input_(input) {
  setFixedSize(kGameW, kGameH);
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);  // the page keys and Ctrl come to the game screen
  shown_.fill(Qt::black);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::black);
  setPalette(pal);
}

// --- geometry

QPointF ScreenView::Origin() const {
  const QPoint at = mapTo(window(), QPoint(0, 0));
  const qreal dpr = devicePixelRatioF();
  return QPointF(at.x() * dpr, at.y() * dpr);
}

QRect ScreenView::DeviceArea() const {
  const QPointF o = Origin();
  const qreal dpr = devicePixelRatioF();
  const int l = int(std::ceil(o.x() - 1e-6)), t = int(std::ceil(o.y() - 1e-6));
  const int r = int(std::floor(o.x() + width() * dpr + 1e-6)), b = int(std::floor(o.y() + height() * dpr + 1e-6));
  return QRect(QPoint(l, t), QPoint(r - 1, b - 1));
}

int ScreenView::FittingFactor() const {
  const QRect a = DeviceArea();
  return std::max(1, std::min(a.width() / kGameW, a.height() / kGameH));
}

QRect ScreenView::Picture() const {
  // At the view's top-left, or in full screen centred on the window (below the menu bar
  // when it would reach it).
  const QRect a = DeviceArea();
  QRect pic(a.topLeft(), QSize(kGameW * n_, kGameH * n_));
  if (fullScreen_) {
    const qreal dpr = devicePixelRatioF();
    const int winW = int(std::floor(window()->width() * dpr + 1e-6));
    const int winH = int(std::floor(window()->height() * dpr + 1e-6));
    pic.moveLeft(std::max(a.left(), (winW - pic.width()) / 2));
    pic.moveTop(std::max(a.top(), (winH - pic.height()) / 2));
  }
  return pic;
}

QRect ScreenView::ViewRectOf(const QRect& game) const {
  const QRect pic = Picture();
  const qreal dpr = devicePixelRatioF();
  const QPoint at = mapTo(window(), QPoint(0, 0));
  const qreal l = pic.left() + game.left() * n_, t = pic.top() + game.top() * n_;
  const qreal r = l + game.width() * n_, b = t + game.height() * n_;
  QRect v(QPoint(int(std::floor(l / dpr + 1e-6)), int(std::floor(t / dpr + 1e-6))),
          QPoint(int(std::ceil(r / dpr - 1e-6)) - 1, int(std::ceil(b / dpr - 1e-6)) - 1));
  // At a fractional scale the desktop's own rounding may leave out an edge pixel.
  if (!Whole(dpr)) v.adjust(-1, -1, 1, 1);
  return v.translated(-at);
}

QRegion ScreenView::ViewRegionOf(const QRegion& game) const {
  QRegion v;
  for (const QRect& r : game) v += ViewRectOf(r);
  return v;
}

bool ScreenView::GamePoint(const QPointF& local, int* x, int* y) const {
  // The device pixel that holds the point, then the game pixel that device pixel shows.
  const qreal dpr = devicePixelRatioF();
  const QPoint at = mapTo(window(), QPoint(0, 0));
  const int dx = int(std::floor((local.x() + at.x()) * dpr + 1e-6));
  const int dy = int(std::floor((local.y() + at.y()) * dpr + 1e-6));
  const QRect pic = Picture();
  *x = FloorDiv(dx - pic.left(), n_);
  *y = FloorDiv(dy - pic.top(), n_);
  return *x >= 0 && *x < kGameW && *y >= 0 && *y < kGameH;
}

void ScreenView::SetLayout(int zoom, bool fullScreen) {
  zoom_ = std::max(zoom, 1);
  fullScreen_ = fullScreen;
  Relayout();
}

void ScreenView::Relayout() {
  // The view's picture is made again at a new factor.
  const int n = fullScreen_ ? FittingFactor() : PixelsPer(zoom_, devicePixelRatioF());
  if (n != n_) {
    n_ = n;
    shown_ = QImage(kGameW * n, kGameH * n, QImage::Format_RGB32);
    shown_.fill(Qt::black);
    shownSize_ = QSize(-1, -1);
    TakeScreenChanges();
  }
  update();
}

// --- what it shows

void ScreenView::SetScreen(Bitmap* screen) {
  screen_ = screen;
  shownSize_ = QSize(-1, -1);  // taken whole at the next showing
  TakeScreenChanges();
  wholePending_ = true;
  update();
}

void ScreenView::SetScreenVisible(bool visible) {
  if (visible == screenVisible_) return;
  screenVisible_ = visible;
  wholePending_ = true;
  update();
}

void ScreenView::Refresh(const Rect& r) {
  // Blue, green, red bytes into 32-bit pixels, each n×n device pixels.
  const QRect q(r.Left, r.Top, r.Width(), r.Height());
  ScaleInto(*screen_, q, q.topLeft(), n_, shown_);
}

QRegion ScreenView::TakeScreenChanges(std::vector<ScrollMove>* moves) {
  QRegion changed;
  // While a wipe draws on the view's picture the screen picture's changes wait; the
  // picture is taken whole after the wipe.
  if (!screen_ || surfaceActive_) return changed;
  const QSize size(screen_->Width(), screen_->Height());
  if (size != shownSize_) {
    // A new screen picture, or a new size: the view's picture is made again whole.
    shownSize_ = size;
    screen_->TakeChanges();
    shown_.fill(Qt::black);
    Refresh(Rect{0, 0, size.width(), size.height()});
    return QRegion(0, 0, kGameW, kGameH);
  }
  // The moves first, as the picture made them; then the rectangles drawn.
  PictureChanges c = screen_->TakeChanges();
  const int n = n_;
  for (const ScrollMove& m : c.moves) {
    const QRect a = ToQRect(m.area);
    MovePixels(shown_, QRect(a.x() * n, a.y() * n, a.width() * n, a.height() * n), m.dx * n, m.dy * n);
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

QRegion ScreenView::TakeViewChanges(bool moveViewPixels) {
  const bool whole = wholePending_;
  wholePending_ = false;
  std::vector<ScrollMove> moves;
  QRegion changed = TakeScreenChanges(&moves);
  if (surfaceActive_) return QRegion();  // the wipe's surface shows; its end repaints all
  if (whole) return QRegion(0, 0, kGameW, kGameH);
  if (!screenVisible_) return QRegion();  // a hidden screen's changes do not show
  const int n = n_;
  const qreal dpr = devicePixelRatioF();
  const int d = int(std::lround(dpr));
  for (const ScrollMove& m : moves) {
    // The view moves its own pixels and paints only the strip uncovered, unless a part
    // of the area still waits for its paint, or the move is not a whole number of the
    // view's own pixels (a fractional desktop scale): then the area is painted whole.
    const QRect area = ToQRect(m.area).intersected(QRect(0, 0, kGameW, kGameH));
    const QRect viewArea = ViewRectOf(area);
    const bool wholeMove = Whole(dpr) && (m.dx * n) % d == 0 && (m.dy * n) % d == 0;
    if (moveViewPixels && wholeMove && !unpainted_.intersects(viewArea)) {
      const int vx = m.dx * n / d, vy = m.dy * n / d;
      scroll(vx, vy, viewArea);
      unpainted_ += QRegion(viewArea) - QRegion(viewArea.translated(vx, vy));
    } else {
      changed += area;
    }
  }
  return changed;
}

void ScreenView::ShowChanges() {
  const QRegion changed = TakeViewChanges(true);
  if (changed.isEmpty()) return;
  const QRegion v = ViewRegionOf(changed);
  unpainted_ += v;
  update(v);
}

void ScreenView::PaintChangesNow() {
  const QRegion changed = TakeViewChanges(false);
  if (!changed.isEmpty()) repaint(ViewRegionOf(changed));
}

// --- a wipe's surface

void ScreenView::SurfaceBegin(int w, int h) {
  // The wipe starts from what the view shows: the screen picture as it is now, or black.
  TakeScreenChanges();
  if (!screenVisible_ || !screen_) shown_.fill(Qt::black);
  surfaceActive_ = true;
  surfaceClip_ = QRect(0, 0, w, h);
}

void ScreenView::SurfacePaint(const Bitmap& pic, int x, int y) {
  const QRect r = QRect(x, y, pic.Width(), pic.Height()).intersected(surfaceClip_);
  if (r.isEmpty()) return;
  ScaleInto(pic, r.translated(-x, -y), r.topLeft(), n_, shown_);
  surfacePending_ += r;
}

void ScreenView::SurfaceShow() {
  // One paint for the whole frame: a vertical wipe's eight bands are one rectangle.
  if (surfacePending_.isEmpty()) return;
  const QRegion v = ViewRegionOf(surfacePending_);
  surfacePending_ = QRegion();
  repaint(v);
}

void ScreenView::SurfaceEnd() {
  // Back to the screen image; painted once the handler has put the new scene there.
  surfacePending_ = QRegion();
  surfaceActive_ = false;
  // The view's picture holds the wipe's frames: it is taken whole from the screen
  // picture again (the handler may draw the new scene over it before the paint).
  shownSize_ = QSize(-1, -1);
  TakeScreenChanges();
  wholePending_ = true;
  update();
}

// --- events

void ScreenView::paintEvent(QPaintEvent* e) {
  // Draws only the rectangles asked for, in device pixels, from a picture already scaled
  // and in the window's format: a plain copy, and black around the picture.
  unpainted_ -= e->region();
  QPainter p(this);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  const qreal dpr = devicePixelRatioF();
  const QPoint at = mapTo(window(), QPoint(0, 0));
  // From here on the painter's coordinates are the window's device pixels.
  p.setWorldTransform(QTransform::fromTranslate(-at.x() * dpr, -at.y() * dpr) * QTransform::fromScale(1 / dpr, 1 / dpr));
  const QRect pic = Picture();
  const QImage* img = surfaceActive_ || (screenVisible_ && screen_) ? &shown_ : nullptr;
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

void ScreenView::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  Relayout();
}

void ScreenView::moveEvent(QMoveEvent* e) {
  QWidget::moveEvent(e);
  Relayout();
}

// Shift+Tab comes as Backtab from most keyboards, as Tab with Shift from some.
int ScreenView::KeyOf(const QKeyEvent* e) {
  return e->key() == Qt::Key_Tab && (e->modifiers() & Qt::ShiftModifier) ? int(Qt::Key_Backtab) : e->key();
}

void ScreenView::keyPressEvent(QKeyEvent* e) {
  if (!input_.OnKey(true, KeyOf(e), e->isAutoRepeat())) QWidget::keyPressEvent(e);
}

bool ScreenView::event(QEvent* e) {
  // Every key press comes here first, also one that a shortcut then takes (Ctrl+-).
  if (e->type() == QEvent::ShortcutOverride) {
    const auto* k = static_cast<QKeyEvent*>(e);
    input_.OnKeyWithCtrl(k->key(), k->isAutoRepeat());
  }
  return QWidget::event(e);
}

void ScreenView::keyReleaseEvent(QKeyEvent* e) {
  if (!input_.OnKey(false, KeyOf(e), e->isAutoRepeat())) QWidget::keyReleaseEvent(e);
}

void ScreenView::wheelEvent(QWheelEvent* e) {
  input_.OnWheel(e->angleDelta().y());
  e->accept();
}

void ScreenView::focusOutEvent(QFocusEvent* e) {
  input_.OnFocusLost();
  QWidget::focusOutEvent(e);
}

void ScreenView::Forward(int kind, QMouseEvent* e) {
  // A press on the black around the picture is nothing, and so is the release of that
  // button; a press on the picture keeps its button's release and the moves meanwhile
  // coming wherever the pointer goes, as game coordinates outside 640×480.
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
  input_.OnMouse(kind, b, x, y);
}

}  // namespace plat
