// A window timer as the game uses it: Enabled, Interval, Tag and a tick handler.
// Enabling a stopped timer starts its count; changing the interval of a running timer
// restarts the count; setting a value it already has changes nothing. The host decides
// when ticks come (QtHost: a QTimer; SimHost: a virtual clock); a tick that comes late
// comes once, never as a burst.
#pragma once
#include <functional>

namespace plat {

class Host;

class Timer {
 public:
  Timer(Host& host, unsigned interval);
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on);
  unsigned Interval() const { return interval_; }
  void SetInterval(unsigned ms);
  // Runs: enabled with a non-zero interval.
  bool Running() const { return enabled_ && interval_ > 0; }

  int Tag = 0;
  std::function<void()> OnTimer;

  // Set by the host's event boundary: the last tick ended in an error.
  bool lastTickFailed = false;
  // Runs, through the event boundary, right after the boundary has stopped the timer
  // because two ticks in a row failed: the owner's chance to leave a usable state.
  std::function<void()> OnStoppedByErrors;
  // Runs, through the event boundary, after every tick that ended in an error (after the
  // rule above). Timers that hand work to each other fail in turn, never twice in a row,
  // so their owner counts their failures itself.
  std::function<void()> OnTickFailed;

 private:
  Host& host_;
  bool enabled_ = false;
  unsigned interval_;
};

}  // namespace plat
