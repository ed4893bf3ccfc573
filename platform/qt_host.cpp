#include "platform/qt_host.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QSoundEffect>
#include <QThread>
#include <QTime>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <QWidget>
#include <sys/prctl.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/menu.h"
#include "platform/timer.h"

namespace plat {

// The client area: shows the game's screen image, or the wipe surface while a wipe runs.
class ScreenWidget : public QWidget {
 public:
  ScreenWidget(QtHost* host, QWidget* parent) : QWidget(parent), host_(host) {
    setFixedSize(640, 480);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);  // the page keys and Ctrl come to the game screen
  }
  Bitmap* screen = nullptr;
  bool screenVisible = true;
  bool surfaceActive = false;
  QImage surface;
  // The screen picture in the window's own pixel format, 640×480, black outside the
  // picture: refreshed only where the picture changed, so a repaint converts nothing.
  QImage shown{640, 480, QImage::Format_RGB32};

 protected:
  // Draws only the rectangle asked for, from a picture already in the window's format.
  void paintEvent(QPaintEvent* e) override {
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    const QRect r = e->rect();
    if (surfaceActive)
      p.drawImage(r, surface, r);
    else if (screenVisible && screen)
      p.drawImage(r, shown, r);
    else
      p.fillRect(r, Qt::black);
  }
  void mousePressEvent(QMouseEvent* e) override { Forward(0, e); }
  void mouseMoveEvent(QMouseEvent* e) override { Forward(1, e); }
  void mouseReleaseEvent(QMouseEvent* e) override { Forward(2, e); }
  void mouseDoubleClickEvent(QMouseEvent* e) override { Forward(0, e); }
  void keyPressEvent(QKeyEvent* e) override {
    if (!host_->OnKey(true, e->key(), e->isAutoRepeat())) QWidget::keyPressEvent(e);
  }
  void keyReleaseEvent(QKeyEvent* e) override {
    if (!host_->OnKey(false, e->key(), e->isAutoRepeat())) QWidget::keyReleaseEvent(e);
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
  void Forward(int kind, QMouseEvent* e) {
    const QPoint pt = e->position().toPoint();
    host_->OnMouse(kind, kind == 1 ? Qt::NoButton : e->button(), pt.x(), pt.y());
  }
  QtHost* host_;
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

// Plays one effect at a time on its own thread, so playback never waits for the game's
// thread (which may be busy for a second in a wipe). A new effect replaces the one playing.
class SoundWorker : public QObject {
 public:
  void Play(const QString& path) {
    if (current_) {
      current_->stop();
      current_->deleteLater();
    }
    current_ = new QSoundEffect(this);
    current_->setSource(QUrl::fromLocalFile(path));
    current_->play();
  }

 private:
  QPointer<QSoundEffect> current_;
};

QtHost::QtHost(const QString& caption) {
  origin_ = std::chrono::steady_clock::now();
  window_ = new MainWindow(this);
  window_->setWindowTitle(caption);
  window_->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  view_ = new ScreenWidget(this, window_);
  view_->shown.fill(Qt::black);
  window_->setCentralWidget(view_);
  QPalette pal = window_->palette();
  pal.setColor(QPalette::Window, Qt::black);
  view_->setPalette(pal);

  soundThread_ = new QThread(this);
  sound_ = new SoundWorker;
  sound_->moveToThread(soundThread_);
  connect(soundThread_, &QThread::finished, sound_, &QObject::deleteLater);
  soundThread_->start();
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
QObject* QtHost::SoundPlayer() const { return sound_; }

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
  const QString file = QFileInfo(QString::fromStdString(path)).absoluteFilePath();
  QMetaObject::invokeMethod(sound_, [w = sound_, file] { w->Play(file); }, Qt::QueuedConnection);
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

void QtHost::Refresh(const Rect& r0) {
  // Copies one changed rectangle of the screen picture into the window's picture,
  // turning blue, green, red bytes into 32-bit pixels.
  const Bitmap& pic = *view_->screen;
  const int x0 = std::max(r0.Left, 0), y0 = std::max(r0.Top, 0);
  const int x1 = std::min({r0.Right, pic.Width(), 640}), y1 = std::min({r0.Bottom, pic.Height(), 480});
  const bool wide = pic.Format() == PixelFormat::pf32bit;
  for (int y = y0; y < y1; ++y) {
    const uint8_t* s = pic.ScanLine(y);
    auto* d = reinterpret_cast<uint32_t*>(view_->shown.scanLine(y));
    if (wide) {
      for (int x = x0; x < x1; ++x) {
        uint32_t v;
        std::memcpy(&v, s + 4 * x, 4);
        d[x] = v | 0xFF000000u;
      }
    } else {
      for (int x = x0; x < x1; ++x)
        d[x] = 0xFF000000u | uint32_t(s[3 * x + 2]) << 16 | uint32_t(s[3 * x + 1]) << 8 | s[3 * x];
    }
  }
}

QRegion QtHost::TakeScreenChanges() {
  QRegion changed;
  Bitmap* screen = view_->screen;
  if (!screen) return changed;
  const QSize size(screen->Width(), screen->Height());
  if (size != shownSize_) {
    // A new screen picture, or a new size: the window's picture is made again whole.
    shownSize_ = size;
    screen->TakeDamage();
    view_->shown.fill(Qt::black);
    Refresh(Rect{0, 0, size.width(), size.height()});
    return QRegion(0, 0, 640, 480);
  }
  for (const Rect& r : screen->TakeDamage()) {
    Refresh(r);
    changed += QRect(r.Left, r.Top, r.Width(), r.Height());
  }
  return changed;
}

QRegion QtHost::TakeWindowChanges() {
  const bool whole = wholePending_;
  wholePending_ = false;
  const QRegion changed = TakeScreenChanges();
  if (view_->surfaceActive) return QRegion();  // the wipe's surface shows; its end repaints all
  if (whole) return QRegion(0, 0, 640, 480);
  return view_->screenVisible ? changed : QRegion();  // a hidden screen's changes do not show
}

void QtHost::ShowChanges() {
  const QRegion changed = TakeWindowChanges();
  if (!changed.isEmpty()) view_->update(changed);
}

void QtHost::Repaint() {
  const QRegion changed = TakeWindowChanges();
  if (!changed.isEmpty()) view_->repaint(changed);
}

void QtHost::SurfaceBegin(int w, int h) {
  TakeScreenChanges();
  if (view_->screenVisible && view_->screen) {
    view_->surface = view_->shown;
  } else {
    view_->surface = QImage(640, 480, QImage::Format_RGB32);
    view_->surface.fill(Qt::black);
  }
  view_->surfaceActive = true;
  surfaceClip_ = QRect(0, 0, w, h);
}

void QtHost::SurfacePaint(const Bitmap& pic, int x, int y) {
  const QRect r = QRect(x, y, pic.Width(), pic.Height()).intersected(surfaceClip_);
  if (r.isEmpty()) return;
  {
    QPainter p(&view_->surface);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(r.topLeft(), pic.Image(), r.translated(-x, -y));
  }
  view_->repaint(r);
}

void QtHost::SurfaceEnd() {
  // Back to the screen image; painted once the handler has put the new scene there.
  view_->surfaceActive = false;
  view_->surface = QImage();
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
  window_->menuBar()->setNativeMenuBar(true);
  for (MenuItem* item : bar) AddMenuItem(nullptr, item);
}

void QtHost::Show() {
  ShowChanges();
  window_->adjustSize();
  window_->setFixedSize(window_->sizeHint());
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    const QRect avail = s->availableGeometry();
    window_->move(avail.center() - window_->rect().center());
  }
  window_->show();
  view_->setFocus();
}

}  // namespace plat
