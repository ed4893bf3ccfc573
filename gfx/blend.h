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
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace blend {

// X div 2, 4 or 8 for every byte of a word at once: shift, then clear the bits that
// came in from the byte above. Works alike on 32- and 64-bit words.
template <typename W> constexpr W Lanes(uint8_t b) { return W(~W(0)) / 0xFF * b; }
template <typename W> inline W Half(W x) { return (x >> 1) & Lanes<W>(0x7F); }
template <typename W> inline W Quarter(W x) { return (x >> 2) & Lanes<W>(0x3F); }
template <typename W> inline W Eighth(W x) { return (x >> 3) & Lanes<W>(0x1F); }

template <typename W>
inline W Word(W t, W f, int level) {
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

// One level over a run of 32-bit words, taken two at a time as 64-bit words (the same
// bytes: no byte ever borrows from or carries into its neighbour). The level is fixed
// for the whole run, so the loop body is a handful of shifts, masks and adds.
template <int kLevel>
inline void RowAtLevel(uint8_t* dst, const uint8_t* to, const uint8_t* from, int words) {
  int i = 0;
  for (; i + 2 <= words; i += 2) {
    uint64_t t, f;
    std::memcpy(&t, to + 4 * i, 8);
    std::memcpy(&f, from + 4 * i, 8);
    const uint64_t r = Word<uint64_t>(t, f, kLevel);
    std::memcpy(dst + 4 * i, &r, 8);
  }
  if (i < words) {
    uint32_t t, f;
    std::memcpy(&t, to + 4 * i, 4);
    std::memcpy(&f, from + 4 * i, 4);
    const uint32_t r = Word<uint32_t>(t, f, kLevel);
    std::memcpy(dst + 4 * i, &r, 4);
  }
}

// The same rule on vectors of bytes: SSE2 everywhere, AVX2 where the processor has it
// (chosen once, at the first call). Each vector op works on every byte at once, and the
// byte shifts are exact, so the result is the byte rule byte for byte.
enum class Isa { Portable, Sse2, Avx2 };
// The best instruction set this processor runs.
Isa BestIsa();

// Blends `bytes` bytes of a new and an old run into dst at one level (0 copies).
void Run(uint8_t* dst, const uint8_t* to, const uint8_t* from, size_t bytes, int level);
// The same over `rows` rows at once: row i blends bytes [srcX, srcX + bytes) of to[i]
// and from[i] into dst[i] + dstX. One call per level keeps the dispatch out of the rows.
void Rows(uint8_t* const* dst, size_t dstX, const uint8_t* const* to, const uint8_t* const* from, size_t srcX,
          size_t bytes, int rows, int level);
// Rows with a chosen instruction set (for tests and benchmarks; it must be supported).
void RowsWith(Isa isa, uint8_t* const* dst, size_t dstX, const uint8_t* const* to, const uint8_t* const* from,
              size_t srcX, size_t bytes, int rows, int level);

// Blends `words` 32-bit words of a new and an old row into dst. Level 0 is a copy.
inline void Row(uint8_t* dst, const uint8_t* to, const uint8_t* from, int words, int level) {
  Run(dst, to, from, size_t(words) * 4, level);
}

}  // namespace blend
