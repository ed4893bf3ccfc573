// Random draws for the computer opponent (and, in the game, the turn-order draw).
#pragma once

#include <cstdint>
#include <functional>

#include "reversi.h"

// The 32-bit linear congruential step behind every draw:
// seed := seed * 134775813 + 1, and a draw below n is the high 32 bits of seed * n.
uint32_t NextSeed(uint32_t seed);
int32_t DrawBelow(uint32_t seed, int32_t n);

// The game's source: before every draw it re-seeds from the time of day in
// milliseconds, so two draws within the same millisecond give the same value.
class ClockSeededRandom : public RandomSource {
 public:
  explicit ClockSeededRandom(std::function<int64_t()> timeOfDayMs);
  int32_t Below(int32_t n) override;

 private:
  std::function<int64_t()> timeOfDayMs_;
};

// Milliseconds since local midnight, the clock the game seeds from.
int64_t LocalTimeOfDayMs();

// One seed, advanced draw by draw: repeatable sequences for tests and the arena.
class SeededRandom : public RandomSource {
 public:
  explicit SeededRandom(uint32_t seed) : seed_(seed) {}
  int32_t Below(int32_t n) override;
  uint32_t Seed() const { return seed_; }

 private:
  uint32_t seed_;
};
