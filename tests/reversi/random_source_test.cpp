// The random sources behind the opponent's draws.

#include <gtest/gtest.h>

#include "reversi/random_source.h"

namespace {

TEST(ClockSeededRandom, ReseedsFromTheClockBeforeEveryDraw) {
  int64_t now = 1000;
  int calls = 0;
  ClockSeededRandom random([&] {
    ++calls;
    return now;
  });
  // seed 1000 * 134775813 + 1 = 1631826825 (mod 2^32); 1631826825 * 10 >> 32 = 3.
  EXPECT_EQ(random.Below(10), 3);
  EXPECT_EQ(random.Below(10), 3);  // same millisecond, same draw
  EXPECT_EQ(calls, 2);
  now = 0;  // seed 1: the smallest draw
  EXPECT_EQ(random.Below(10), 0);
  now = 86399999;  // the last millisecond of the day: seed 3106359292
  EXPECT_EQ(random.Below(64), 46);
}

TEST(SeededRandom, AdvancesAndStaysInRange) {
  SeededRandom random(1000);
  EXPECT_EQ(random.Below(10), 3);  // the first step matches the clock's
  EXPECT_EQ(random.Seed(), 1631826825u);
  int seen[7] = {};
  for (int i = 0; i < 7000; ++i) {
    const int r = random.Below(7);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 7);
    ++seen[r];
  }
  for (int count : seen) EXPECT_GT(count, 800);
  EXPECT_EQ(random.Below(0), 0);
}

}  // namespace
