#include "platform/qt_host.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QThread>
#include <QTime>
#include <QTimer>
#include <QWidget>
#include <sys/prctl.h>
#include <algorithm>
#include <cerrno>
#include <ctime>

#include "platform/paths.h"
#include "platform/menu.h"
#include "platform/qt_access.h"
#include "platform/sound.h"
#include "platform/screen_view.h"
#include "platform/timer.h"
#include "platform/window_size.h"

namespace plat {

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
  view_ = new plat::ScreenView(*this, window_);
  window_->setCentralWidget(view_);
  InstallAccess(*this, view_);  // what the screen says, on the desktop's accessibility bus
  size_ = new WindowSize(window_, view_, [this] { return !closed_ && !modal_; });
  size_->changedByPlayer = [this] {
    if (viewChanged) viewChanged();
  };

  // The sound effects play on a sound thread of the player's own: playback never waits
  // for the game's thread (busy for a second in a wipe), nor the game for the sound
  // server. The player connects once the window is on the screen (see Show), so the
  // first effect starts as soon as the others; an effect asked for before that connects.
  sound_ = std::make_unique<EffectPlayer>(EffectPlayer::Identity{"トワレーゼ", TOWAREZE_APP_ID});
}

void QtHost::OpenSound() { sound_->Open(); }

QtHost::~QtHost() {
  for (auto& [t, qt] : timers_) delete qt;
  timers_.clear();
  sound_.reset();
  // The game (and its screen picture) may be gone already: taking the window down can
  // still send it focus and close events, which must reach nothing of the game.
  closed_ = true;
  view_->ForgetScreen();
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
  sound_->Play(lastSoundFile_);
}

void QtHost::SetSoundVolume(int percent) { sound_->SetVolume(percent); }

int QtHost::SoundStreamsMade() const { return sound_->StreamsMade(); }

void QtHost::SetCursor(Cursor c) {
  cursor_ = c;
  view_->setCursor(c == Cursor::HandPoint ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void QtHost::SetScreen(Bitmap* screen) { view_->SetScreen(screen); }

void QtHost::SetScreenVisible(bool visible) { view_->SetScreenVisible(visible); }

void QtHost::ShowChanges() { view_->ShowChanges(); }

void QtHost::Repaint() { view_->PaintChangesNow(); }

void QtHost::SurfaceBegin(int w, int h) { view_->SurfaceBegin(w, h); }

void QtHost::SurfacePaint(const Bitmap& pic, int x, int y) { view_->SurfacePaint(pic, x, y); }

void QtHost::SurfaceShow() { view_->SurfaceShow(); }

void QtHost::SurfaceEnd() { view_->SurfaceEnd(); }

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
    case Qt::Key_Tab:
      k = Key::Tab;
      break;
    case Qt::Key_Backtab:
      k = Key::BackTab;
      break;
    case Qt::Key_F5:
      k = Key::F5;
      break;
    case Qt::Key_F9:
      k = Key::F9;
      break;
    default:
      if (qtKey >= Qt::Key_B && qtKey <= Qt::Key_G) {
        k = static_cast<Key>(static_cast<int>(Key::B) + (qtKey - Qt::Key_B));
        break;
      }
      if (qtKey >= Qt::Key_1 && qtKey <= Qt::Key_8) {
        k = static_cast<Key>(static_cast<int>(Key::Digit1) + (qtKey - Qt::Key_1));
        break;
      }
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

void QtHost::OnKeyWithCtrl(int qtKey, bool autoRepeat) {
  // A key pressed while Ctrl is held makes that Ctrl part of a shortcut: the game hears
  // of it before the key itself, or the shortcut, acts.
  if (!ctrlDown_ || qtKey == Qt::Key_Control || autoRepeat || modal_ || closed_) return;
  if (events.keyDown) DeliverInput(InputEvent::KeyDown, [&] { events.keyDown(Key::Other); });
  ShowChanges();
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

// The window's size and full screen: handed to the window's size.

int QtHost::PixelsPerGamePixel() const { return view_->PixelsPerGamePixel(); }
int QtHost::Zoom() const { return size_->Zoom(); }
void QtHost::SetZoom(int zoom) { size_->SetZoom(zoom); }
int QtHost::MaxZoom() const { return size_->MaxZoom(); }
bool QtHost::FullScreen() const { return size_->FullScreen(); }
void QtHost::SetFullScreen(bool on) { size_->SetFullScreen(on); }

void QtHost::AddWindowItems(const MenuItem& under) {
  QAction* a = ActionOf(&under);
  if (a && a->menu()) size_->AddItemsTo(a->menu());
}

void QtHost::Show() {
  ShowChanges();
  size_->Show();
  view_->setFocus();
  // Connecting to the sound server takes the other core for a while: not before the
  // window is up. The first turn of the event loop hands the window to the X server.
  QTimer::singleShot(0, this, [this] { OpenSound(); });
}

}  // namespace plat
