#include "platform/sim_host.h"

#include <algorithm>
#include <limits>

#include "platform/timer.h"

namespace plat {

SimHost::SimHost(std::string baseDir) : Host(std::move(baseDir)) {}
SimHost::~SimHost() = default;

void SimHost::TimerChanged(Timer& t) {
  if (!order_.count(&t)) order_[&t] = seq_++;
  if (closed_ || !t.Running())
    due_.erase(&t);
  else
    due_[&t] = now_ + t.Interval();
}

void SimHost::SurfaceBegin(int w, int h) {
  ++surfaceDepth;
  clipW_ = w;
  clipH_ = h;
  // The surface starts as the window shows it: the screen image.
  if (screen_ && !screen_->Empty() && screenVisible) surface.Draw(0, 0, *screen_);
}

void SimHost::SurfacePaint(const Bitmap& pic, int x, int y) {
  Rect dst{std::max(x, 0), std::max(y, 0), std::min(x + pic.Width(), clipW_), std::min(y + pic.Height(), clipH_)};
  if (dst.Right > dst.Left && dst.Bottom > dst.Top)
    surface.CopyRect(dst, pic, Rect{dst.Left - x, dst.Top - y, dst.Right - x, dst.Bottom - y});
  Frame f{now_, x, y, pic.Width(), pic.Height()};
  frames.push_back(f);
  if (onFrame) onFrame(f, surface);
}

void SimHost::SurfaceEnd() {
  // The surface keeps its last frame; the window shows the screen image again, which
  // the wipe's caller sets to the new picture.
  if (surfaceDepth > 0) --surfaceDepth;
}

void SimHost::CloseWindow() {
  if (closed_) return;
  if (events.close) Deliver(events.close);
  closed_ = true;
  due_.clear();
  input_.clear();
}

void SimHost::ScheduleAt(uint64_t atMs, std::function<void()> event) {
  input_.push_back(Scheduled{atMs, seq_++, std::move(event)});
}

bool SimHost::RunNext(uint64_t limit) {
  if (closed_) return false;
  // Input outranks timer ticks: whatever input is waiting when a tick is due goes first.
  auto in = std::min_element(input_.begin(), input_.end(), [](const Scheduled& a, const Scheduled& b) {
    return a.at != b.at ? a.at < b.at : a.seq < b.seq;
  });
  Timer* tnext = nullptr;
  uint64_t tdue = std::numeric_limits<uint64_t>::max();
  for (auto& [t, due] : due_)
    if (!tnext || due < tdue || (due == tdue && order_[t] < order_[tnext])) {
      tnext = t;
      tdue = due;
    }
  const bool haveInput = in != input_.end() && in->at <= limit;
  const bool haveTick = tnext && tdue <= limit;
  if (haveInput && (!haveTick || in->at <= std::max(now_, tdue))) {
    now_ = std::max(now_, in->at);
    auto fn = std::move(in->fn);
    input_.erase(in);
    fn();
    if (afterEvent) afterEvent();
    return true;
  }
  if (haveTick) {
    now_ = std::max(now_, tdue);
    due_[tnext] = now_ + tnext->Interval();  // late ticks come once, then the count restarts
    DeliverTick(*tnext);
    if (afterEvent) afterEvent();
    return true;
  }
  return false;
}

void SimHost::Advance(uint64_t ms) {
  const uint64_t target = now_ + ms;
  while (RunNext(target)) {
  }
  now_ = std::max(now_, target);
}

uint64_t SimHost::RunUntilIdle(uint64_t limitMs) {
  const uint64_t start = now_;
  while (!closed_ && (!due_.empty() || !input_.empty()) && now_ - start <= limitMs) {
    if (!RunNext(std::numeric_limits<uint64_t>::max())) break;
  }
  return now_ - start;
}

// Queued like real input: handed out between handlers to the handler the game has set
// by then, through the boundary's rule for its kind of event.
template <typename Handler, typename... Args>
void SimHost::Input(InputEvent kind, const Handler& handler, Args... args) {
  ScheduleAt(now_, [this, kind, &handler, args...] {
    if (handler) DeliverInput(kind, [&] { handler(args...); });
  });
  if (!InEvent()) Advance(0);
}

void SimHost::Press(int x, int y, MouseButton b) { Input(InputEvent::Press, events.mouseDown, b, x, y); }
void SimHost::Move(int x, int y) { Input(InputEvent::Move, events.mouseMove, x, y); }
void SimHost::Release(int x, int y, MouseButton b) { Input(InputEvent::Release, events.mouseUp, b, x, y); }
void SimHost::KeyDown(Key k) { Input(InputEvent::KeyDown, events.keyDown, k); }
void SimHost::KeyUp(Key k) { Input(InputEvent::KeyUp, events.keyUp, k); }
void SimHost::Wheel(int notches) { Input(InputEvent::Wheel, events.wheel, notches); }

bool SimHost::ClickMenu(MenuItem& item) {
  if (closed_ || !item.Reachable() || !item.OnClick) return false;
  MenuItem* m = &item;
  ScheduleAt(now_, [this, m] { Deliver([m] { m->OnClick(*m); }); });
  if (!InEvent()) Advance(0);
  return true;
}

}  // namespace plat
