// The wipes' blend on vectors of bytes. GCC/Clang vector extensions: the same source is
// compiled once for SSE2 (16 bytes a step, the x86-64 baseline) and once for AVX2 (32
// bytes a step) and the processor's best is picked at run time. Every op is a per-byte
// op (a shift of bytes, a subtraction and an addition of bytes), so no byte can reach
// its neighbour and the result is the byte rule exactly.
#include "gfx/blend.h"

#include <cstring>

namespace blend {
namespace {

typedef uint8_t V16 __attribute__((vector_size(16)));
typedef uint8_t V32 __attribute__((vector_size(32)));

// The rule for one byte, for the bytes after the last whole vector.
inline uint8_t Byte(int t, int f, int level) {
  switch (level) {
    case 0: return uint8_t(t);
    case 1: return uint8_t(t - t / 8 + f / 8);
    case 2: return uint8_t(t - t / 4 + f / 4);
    case 3: return uint8_t(t - t / 8 - t / 4 + f / 8 + f / 4);
    case 4: return uint8_t(f - f / 2 + t / 2);
    case 5: return uint8_t(f - f / 8 - f / 4 + t / 8 + t / 4);
    case 6: return uint8_t(f - f / 4 + t / 4);
    default: return uint8_t(f - f / 8 + t / 8);
  }
}

// One run at level L with vectors of type V. Inlined into each instruction set's entry
// point, so it is compiled with that entry point's instructions.
template <typename V, int L>
__attribute__((always_inline)) inline void RunAt(uint8_t* dst, const uint8_t* to, const uint8_t* from, size_t n) {
  size_t i = 0;
#pragma GCC unroll 4
  for (; i + sizeof(V) <= n; i += sizeof(V)) {
    V t, f, r;
    std::memcpy(&t, to + i, sizeof(V));
    std::memcpy(&f, from + i, sizeof(V));
    if constexpr (L == 1) r = t - (t >> 3) + (f >> 3);
    else if constexpr (L == 2) r = t - (t >> 2) + (f >> 2);
    else if constexpr (L == 3) r = t - (t >> 3) - (t >> 2) + (f >> 3) + (f >> 2);
    else if constexpr (L == 4) r = f - (f >> 1) + (t >> 1);
    else if constexpr (L == 5) r = f - (f >> 3) - (f >> 2) + (t >> 3) + (t >> 2);
    else if constexpr (L == 6) r = f - (f >> 2) + (t >> 2);
    else r = f - (f >> 3) + (t >> 3);
    std::memcpy(dst + i, &r, sizeof(V));
  }
  for (; i < n; ++i) dst[i] = Byte(to[i], from[i], L);
}

template <typename V, int L>
__attribute__((always_inline)) inline void RowsAt(uint8_t* const* dst, size_t dstX, const uint8_t* const* to,
                                                  const uint8_t* const* from, size_t srcX, size_t n, int rows) {
  for (int r = 0; r < rows; ++r) RunAt<V, L>(dst[r] + dstX, to[r] + srcX, from[r] + srcX, n);
}

template <typename V>
__attribute__((always_inline)) inline void RowsLevel(uint8_t* const* dst, size_t dstX, const uint8_t* const* to,
                                                     const uint8_t* const* from, size_t srcX, size_t n, int rows,
                                                     int level) {
  switch (level) {
    case 0:
      for (int r = 0; r < rows; ++r) std::memcpy(dst[r] + dstX, to[r] + srcX, n);
      break;
    case 1: RowsAt<V, 1>(dst, dstX, to, from, srcX, n, rows); break;
    case 2: RowsAt<V, 2>(dst, dstX, to, from, srcX, n, rows); break;
    case 3: RowsAt<V, 3>(dst, dstX, to, from, srcX, n, rows); break;
    case 4: RowsAt<V, 4>(dst, dstX, to, from, srcX, n, rows); break;
    case 5: RowsAt<V, 5>(dst, dstX, to, from, srcX, n, rows); break;
    case 6: RowsAt<V, 6>(dst, dstX, to, from, srcX, n, rows); break;
    default: RowsAt<V, 7>(dst, dstX, to, from, srcX, n, rows); break;
  }
}

using RowsFn = void (*)(uint8_t* const*, size_t, const uint8_t* const*, const uint8_t* const*, size_t, size_t, int,
                        int);

void RowsPortable(uint8_t* const* dst, size_t dstX, const uint8_t* const* to, const uint8_t* const* from, size_t srcX,
                  size_t n, int rows, int level) {
  RowsLevel<V16>(dst, dstX, to, from, srcX, n, rows, level);
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("sse2"))) void RowsSse2(uint8_t* const* dst, size_t dstX, const uint8_t* const* to,
                                              const uint8_t* const* from, size_t srcX, size_t n, int rows,
                                              int level) {
  RowsLevel<V16>(dst, dstX, to, from, srcX, n, rows, level);
}
__attribute__((target("avx2"))) void RowsAvx2(uint8_t* const* dst, size_t dstX, const uint8_t* const* to,
                                              const uint8_t* const* from, size_t srcX, size_t n, int rows,
                                              int level) {
  RowsLevel<V32>(dst, dstX, to, from, srcX, n, rows, level);
}
#endif

RowsFn For(Isa isa) {
#if defined(__x86_64__) || defined(__i386__)
  if (isa == Isa::Avx2) return RowsAvx2;
  if (isa == Isa::Sse2) return RowsSse2;
#else
  (void)isa;
#endif
  return RowsPortable;
}

RowsFn Best() {
  static const RowsFn fn = For(BestIsa());
  return fn;
}

}  // namespace

Isa BestIsa() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return Isa::Avx2;
  if (__builtin_cpu_supports("sse2")) return Isa::Sse2;
#endif
  return Isa::Portable;
}

void Run(uint8_t* dst, const uint8_t* to, const uint8_t* from, size_t bytes, int level) {
  Best()(&dst, 0, &to, &from, 0, bytes, 1, level);
}

void Rows(uint8_t* const* dst, size_t dstX, const uint8_t* const* to, const uint8_t* const* from, size_t srcX,
          size_t bytes, int rows, int level) {
  Best()(dst, dstX, to, from, srcX, bytes, rows, level);
}

void RowsWith(Isa isa, uint8_t* const* dst, size_t dstX, const uint8_t* const* to, const uint8_t* const* from,
              size_t srcX, size_t bytes, int rows, int level) {
  For(isa)(dst, dstX, to, from, srcX, bytes, rows, level);
}

}  // namespace blend
