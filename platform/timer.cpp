/*
 * The setters tell the host only when a value actually changes.
 */
#include "platform/timer.h"

#include "platform/host.h"

namespace plat {

Timer::Timer(Host& host, unsigned interval) : host_(host), interval_(interval) {}

Timer::~Timer() { host_.TimerRemoved(*this); }

void Timer::SetEnabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  // Disabling clears the failure mark, so a re-enabled timer starts without an earlier failed
  // tick.
  if (!on) lastTickFailed = false;
  host_.TimerChanged(*this);
}

void Timer::SetInterval(unsigned ms) {
  if (ms == interval_) return;
  interval_ = ms;
  host_.TimerChanged(*this);
}

}  // namespace plat
