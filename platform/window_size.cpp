#include "platform/window_size.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QScreen>
#include <QWindow>
#include <algorithm>

#include "platform/screen_view.h"

namespace plat {

namespace {
constexpr int kMostZoom = 8;  // the zoom menu lists no more factors than this
constexpr int kGameW = ScreenView::kGameW, kGameH = ScreenView::kGameH;
}  // namespace

int LargestZoomFitting(QSize available, qreal dpr, int barHeight, QMargins frame, int mostZoom) {
  int zoom = 1;
  while (zoom < mostZoom) {
    const QSize view = ScreenView::SizeAt(zoom + 1, dpr);
    const int w = frame.left() + view.width() + frame.right();
    const int h = frame.top() + barHeight + view.height() + frame.bottom();
    if (w > available.width() || h > available.height()) break;
    ++zoom;
  }
  return zoom;
}

WindowSize::WindowSize(QMainWindow* window, ScreenView* view, std::function<bool()> playerMayChange)
    : QObject(window), window_(window), view_(view), playerMayChange_(std::move(playerMayChange)) {
  CreateActions();
  window_->installEventFilter(this);
}

bool WindowSize::eventFilter(QObject* watched, QEvent* e) {
  // Ctrl+= is offered as soon as a larger zoom fits: once the window is on the screen
  // its real frame (none without a window manager) replaces the guess, and the window
  // manager's framing moves the window.
  if (watched == window_ && (e->type() == QEvent::Show || e->type() == QEvent::Move)) SyncActions();
  return QObject::eventFilter(watched, e);
}

QScreen* WindowSize::Screen() const {
  QScreen* s = window_->screen();
  return s ? s : QGuiApplication::primaryScreen();
}

QMargins WindowSize::Frame() const {
  if (window_->isVisible() && !fullScreen_) {
    const QRect f = window_->frameGeometry(), g = window_->geometry();
    frame_ = QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
    frameKnown_ = true;
  }
  return frameKnown_ ? frame_ : kFrameGuess;
}

int WindowSize::MaxZoom() const {
  QScreen* s = Screen();
  if (!s) return 1;
  const QWidget* bar = window_->menuWidget();  // none when nothing bound a menu
  const int barH = !bar ? 0 : bar->isVisible() ? bar->height() : bar->sizeHint().height();
  return LargestZoomFitting(s->availableGeometry().size(), s->devicePixelRatio(), barH, Frame(), kMostZoom);
}

void WindowSize::SetZoom(int zoom) {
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
  SyncActions();
}

void WindowSize::SetFullScreen(bool on) {
  if (on == fullScreen_) return;
  fullScreen_ = on;
  if (shown_) PlaceFullScreen(on);
  SyncActions();
}

void WindowSize::ApplyWindowSize() {
  // The window's size is fixed at the zoom: it cannot be resized by dragging.
  const qreal dpr = window_->devicePixelRatioF();
  view_->SetLayout(zoom_, false);
  view_->setFixedSize(ScreenView::SizeAt(zoom_, dpr));
  window_->setMinimumSize(0, 0);
  window_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  window_->adjustSize();
  window_->setFixedSize(window_->sizeHint());
}

void WindowSize::PlaceFullScreen(bool on) {
  view_->SetLayout(zoom_, on);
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
  view_->SetLayout(zoom_, on);
  view_->setFocus();
}

void WindowSize::PlayerSetZoom(int zoom) {
  if (!playerMayChange_()) return;
  if (fullScreen_) {
    // A zoom chosen in full screen is the window's when it leaves full screen.
    zoom_ = std::clamp(zoom, 1, MaxZoom());
    SetFullScreen(false);
  } else {
    SetZoom(zoom);
  }
  if (changedByPlayer) changedByPlayer();
}

void WindowSize::PlayerSetFullScreen(bool on) {
  if (!playerMayChange_()) return;
  SetFullScreen(on);
  if (changedByPlayer) changedByPlayer();
}

void WindowSize::CreateActions() {
  // The keys work whether or not the menu shows the items: they belong to the window.
  fullAction_ = new QAction(QStringLiteral("全画面"), window_);
  fullAction_->setShortcuts({QKeySequence(Qt::Key_F11), QKeySequence(Qt::ALT | Qt::Key_Return),
                             QKeySequence(Qt::ALT | Qt::Key_Enter)});
  fullAction_->setCheckable(true);
  connect(fullAction_, &QAction::triggered, this, [this] {
    PlayerSetFullScreen(!fullScreen_);
    SyncActions();  // the mark follows the window, whatever Qt toggled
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
  // The list is made again each time it opens: the window manager's frame is known by
  // then, and the window may be on another screen.
  connect(zoomMenu_, &QMenu::aboutToShow, this, [this] { FillZoomMenu(); });
  SyncActions();
}

void WindowSize::FillZoomMenu() {
  // The zooms whose window fits on the screen, each with the picture's size in screen
  // pixels, then the steps.
  zoomMenu_->clear();
  delete zoomGroup_;
  zoomGroup_ = new QActionGroup(zoomMenu_);
  QScreen* s = Screen();
  const qreal dpr = s ? s->devicePixelRatio() : 1.0;
  for (int k = 1; k <= MaxZoom(); ++k) {
    const int n = ScreenView::PixelsPer(k, dpr);
    QAction* a = zoomMenu_->addAction(QStringLiteral("×%1  (%2×%3)").arg(k).arg(kGameW * n).arg(kGameH * n));
    a->setCheckable(true);
    a->setData(k);
    zoomGroup_->addAction(a);
    connect(a, &QAction::triggered, this, [this, k] {
      PlayerSetZoom(k);
      SyncActions();
    });
  }
  zoomMenu_->addSeparator();
  zoomMenu_->addAction(biggerAction_);
  zoomMenu_->addAction(smallerAction_);
  SyncActions();
}

void WindowSize::SyncActions() {
  if (zoomGroup_)
    for (QAction* a : zoomGroup_->actions()) a->setChecked(a->data().toInt() == zoom_);
  fullAction_->setChecked(fullScreen_);
  leaveFullAction_->setEnabled(fullScreen_);
  biggerAction_->setEnabled(!fullScreen_ && zoom_ < MaxZoom());
  smallerAction_->setEnabled(!fullScreen_ && zoom_ > 1);
}

void WindowSize::AddItemsTo(QMenu* menu) {
  menu->addMenu(zoomMenu_);
  menu->addAction(fullAction_);
}

void WindowSize::Show() {
  zoom_ = zoom_ == 0 ? MaxZoom() : std::min(zoom_, MaxZoom());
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
        view_->SetLayout(zoom_, true);
      }
      SyncActions();
    });
  }
}

}  // namespace plat
