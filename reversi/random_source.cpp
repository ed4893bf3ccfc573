/*
 * Derives every random draw from one linear congruential step. ClockSeededRandom reseeds from its
 * injected clock on each draw, while SeededRandom carries its seed forward from draw to draw.
 */
#include "random_source.h"

#include <chrono>
#include <ctime>
#include <utility>

uint32_t NextSeed(uint32_t seed) { return seed * 134775813u + 1u; }

int32_t DrawBelow(uint32_t seed, int32_t n) {
  if (n <= 0) return 0;
  // The result is the high 32 bits of a 64-bit product, always in 0..n-1: seed 2^31 with n = 6
  // gives 3.
  return static_cast<int32_t>((static_cast<uint64_t>(seed) * static_cast<uint64_t>(n)) >> 32);
}

ClockSeededRandom::ClockSeededRandom(std::function<int64_t()> timeOfDayMs)
    : timeOfDayMs_(std::move(timeOfDayMs)) {}

int32_t ClockSeededRandom::Below(int32_t n) {
  // Re-seed from the clock, step once, draw.
  const uint32_t seed = NextSeed(static_cast<uint32_t>(timeOfDayMs_()));
  return DrawBelow(seed, n);
}

int64_t LocalTimeOfDayMs() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  const int64_t ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  // For example, 01:02:03.456 local time gives (62 * 60 + 3) * 1000 + 456 = 3723456.
  return ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * int64_t{1000} + ms;
}

int32_t SeededRandom::Below(int32_t n) {
  seed_ = NextSeed(seed_);
  return DrawBelow(seed_, n);
}
