// The simulated host's clock and event order, and the error boundary every event runs in.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/menu.h"
#include "platform/sim_host.h"
#include "platform/timer.h"

namespace {

using plat::SimHost;
using plat::Timer;

TEST(SimHostTimers, TicksComeInTimeOrderAndRestartWhenTheIntervalChanges) {
  SimHost host;
  std::vector<std::string> log;
  Timer a(host, 30), b(host, 50);
  a.OnTimer = [&] { log.push_back("a@" + std::to_string(host.NowMs())); };
  b.OnTimer = [&] { log.push_back("b@" + std::to_string(host.NowMs())); };
  a.SetEnabled(true);
  b.SetEnabled(true);
  host.Advance(100);
  EXPECT_EQ(log, (std::vector<std::string>{"a@30", "b@50", "a@60", "a@90", "b@100"}));

  // A new interval restarts the count from now; the same interval changes nothing.
  log.clear();
  host.Advance(10);  // t = 110; a last ticked at 90 and would tick at 120
  a.SetInterval(30);
  a.SetInterval(40);
  host.Advance(35);
  EXPECT_TRUE(log.empty());
  host.Advance(10);  // both due at 150: the older timer first
  EXPECT_EQ(log, (std::vector<std::string>{"a@150", "b@150"}));
}

TEST(SimHostTimers, SleepInsideAHandlerDelaysEverythingAndALateTickComesOnce) {
  SimHost host;
  std::vector<std::string> log;
  Timer slow(host, 100), fast(host, 10);
  slow.OnTimer = [&] {
    log.push_back("slow@" + std::to_string(host.NowMs()));
    slow.SetEnabled(false);
    for (int i = 0; i < 1000; ++i) host.SleepMs(1);  // a handler that blocks for a second
  };
  fast.OnTimer = [&] { log.push_back("fast@" + std::to_string(host.NowMs())); };
  slow.SetEnabled(true);
  host.Advance(95);
  fast.SetEnabled(true);  // due at 105, while the slow handler blocks
  host.ScheduleAt(500, [&] { log.push_back("press@" + std::to_string(host.NowMs())); });
  host.Advance(1020);  // up to t = 1115
  // The press that came during the handler is handled after it; the fast timer,
  // overdue by 995 ms, ticks once and then every 10 ms again.
  EXPECT_EQ(log, (std::vector<std::string>{"slow@100", "press@1100", "fast@1100", "fast@1110"}));
}

TEST(ErrorBoundary, OneMessagePerFailedEventAndTheProgramGoesOn) {
  SimHost host;
  plat::MenuItem item(QStringLiteral("X"));
  int clicks = 0;
  item.OnClick = [&](plat::MenuItem&) {
    ++clicks;
    throw std::runtime_error("bad picture at pack offset 42");
  };
  EXPECT_TRUE(host.ClickMenu(item));
  EXPECT_TRUE(host.ClickMenu(item));
  EXPECT_EQ(clicks, 2);
  ASSERT_EQ(host.messages.size(), 2u);
  EXPECT_EQ(host.messages[0], QStringLiteral("bad picture at pack offset 42"));

  item.SetEnabled(false);
  EXPECT_FALSE(host.ClickMenu(item));  // a disabled item cannot be clicked
  EXPECT_EQ(clicks, 2);
}

TEST(ErrorBoundary, ATimerThatFailsTwiceInARowStopsButOneFailureDoesNot) {
  SimHost host;
  Timer t(host, 10);
  std::vector<bool> fail = {true, false, true, true, false};
  size_t ticks = 0;
  t.OnTimer = [&] {
    const bool f = ticks < fail.size() && fail[ticks];
    ++ticks;
    if (f) throw std::runtime_error("tick failed");
  };
  // The owner hears of the stop once, after the timer is off; an error there is shown too.
  int stops = 0;
  t.OnStoppedByErrors = [&] {
    ++stops;
    EXPECT_FALSE(t.Enabled());
    throw std::runtime_error("recovery failed");
  };
  t.SetEnabled(true);
  host.Advance(100);
  // fail, ok, fail, fail -> stopped after the fourth tick; three boxes for the ticks.
  EXPECT_EQ(ticks, 4u);
  EXPECT_FALSE(t.Enabled());
  EXPECT_EQ(stops, 1);
  ASSERT_EQ(host.messages.size(), 4u);
  EXPECT_EQ(host.messages[3], QStringLiteral("recovery failed"));
}

TEST(SimHostClose, NothingIsDeliveredAfterTheWindowCloses) {
  SimHost host;
  Timer t(host, 10);
  int ticks = 0, closes = 0;
  t.OnTimer = [&] { ++ticks; };
  host.events.close = [&] { ++closes; };
  t.SetEnabled(true);
  host.Advance(25);
  host.CloseBox();
  host.Advance(100);
  host.CloseBox();
  EXPECT_EQ(ticks, 2);
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(host.Closed());
}

// An input error that repeats on one kind of event shows once until an event of that
// kind succeeds; each kind keeps its own count, and a long error text is cut in its box.
TEST(SimHostInput, ARepeatedInputErrorShowsOncePerKindUntilASuccess) {
  SimHost host;
  bool fail = true;
  auto act = [&] {
    if (fail) throw std::runtime_error("damaged");
  };
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(host.DeliverInput(plat::InputEvent::Move, act));
  EXPECT_EQ(host.messages.size(), 1u);
  host.DeliverInput(plat::InputEvent::Wheel, act);
  host.DeliverInput(plat::InputEvent::Wheel, act);
  EXPECT_EQ(host.messages.size(), 2u) << "another kind shows its own first error";
  fail = false;
  EXPECT_TRUE(host.DeliverInput(plat::InputEvent::Move, act));
  fail = true;
  host.DeliverInput(plat::InputEvent::Move, act);
  EXPECT_EQ(host.messages.size(), 3u) << "after a success the error shows again";
  host.Deliver([] { throw std::runtime_error(std::string(5000, 'e')); });
  ASSERT_EQ(host.messages.size(), 4u);
  EXPECT_LT(host.messages.back().size(), plat::kMaxErrorChars + 100);
  EXPECT_TRUE(host.messages.back().contains(QStringLiteral("cut here, after 600 of its 5000 characters")));
}

}  // namespace
