// The eight blend levels of the screen wipes, computed on 32-bit words: four colour bytes
// at a time, with shifts and masks, in wrap-around arithmetic. Every byte of the result
// equals the byte-wise rule
//   level 0: T                         level 4: F - F/2 + T/2
//   level 1: T - T/8 + F/8             level 5: F - F/8 - F/4 + T/8 + T/4
//   level 2: T - T/4 + F/4             level 6: F - F/4 + T/4
//   level 3: T - T/8 - T/4 + F/8 + F/4 level 7: F - F/8 + T/8
// (T the new byte, F the old one, integer division), because no byte ever leaves 0..255
// on the way and so never borrows from or carries into its neighbour.
#pragma once
#include <cstdint>
#include <cstring>

namespace blend {

inline uint32_t Half(uint32_t x) { return (x >> 1) & 0x7F7F7F7Fu; }
inline uint32_t Quarter(uint32_t x) { return (x >> 2) & 0x3F3F3F3Fu; }
inline uint32_t Eighth(uint32_t x) { return (x >> 3) & 0x1F1F1F1Fu; }

inline uint32_t Word(uint32_t t, uint32_t f, int level) {
  switch (level) {
    case 0: return t;
    case 1: return t - Eighth(t) + Eighth(f);
    case 2: return t - Quarter(t) + Quarter(f);
    case 3: return t - Eighth(t) - Quarter(t) + Eighth(f) + Quarter(f);
    case 4: return f - Half(f) + Half(t);
    case 5: return f - Eighth(f) - Quarter(f) + Eighth(t) + Quarter(t);
    case 6: return f - Quarter(f) + Quarter(t);
    default: return f - Eighth(f) + Eighth(t);
  }
}

// The byte-wise rule, for checking the word form.
inline uint8_t Byte(uint8_t t, uint8_t f, int level) {
  switch (level) {
    case 0: return t;
    case 1: return uint8_t(t - t / 8 + f / 8);
    case 2: return uint8_t(t - t / 4 + f / 4);
    case 3: return uint8_t(t - t / 8 - t / 4 + f / 8 + f / 4);
    case 4: return uint8_t(f - f / 2 + t / 2);
    case 5: return uint8_t(f - f / 8 - f / 4 + t / 8 + t / 4);
    case 6: return uint8_t(f - f / 4 + t / 4);
    default: return uint8_t(f - f / 8 + t / 8);
  }
}

// Blends `words` 32-bit words of a new and an old row into dst. Level 0 is a copy.
inline void Row(uint8_t* dst, const uint8_t* to, const uint8_t* from, int words, int level) {
  if (level == 0) {
    std::memcpy(dst, to, size_t(words) * 4);
    return;
  }
  for (int i = 0; i < words; ++i) {
    uint32_t t, f;
    std::memcpy(&t, to + 4 * i, 4);
    std::memcpy(&f, from + 4 * i, 4);
    const uint32_t r = Word(t, f, level);
    std::memcpy(dst + 4 * i, &r, 4);
  }
}

}  // namespace blend
