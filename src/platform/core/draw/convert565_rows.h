// The conversion's inner loops over one row: the plain one for any format, and the vector ones
// for the formats windows and canvases mostly have (each built for its own instructions).
#pragma once

#include <cstdint>

#include "platform/core/draw/convert565.h"

// One row of `width` source pixels, each `kScale` times across, in any format. Each file that
// includes it gets its own copy, built for that file's instructions.
template <int kScale>
static inline void ConvertRow(const Format32 format, const std::uint16_t* in, std::uint32_t* out,
                              int width) {
  for (int x = 0; x < width; x++) {
    std::uint32_t c = Convert565(format, in[x]);
    for (int i = 0; i < kScale; i++)
      out[kScale * x + i] = c;
  }
}

// The formats whose channels are whole bytes with green in the second, red and blue in the first
// and third (either way round) and `alwaysSet` in the fourth: XRGB and ARGB (a desktop's window),
// and RGBA in memory (a canvas). Their rows are converted 8 or 16 pixels a step, 16 bits a
// channel pair: each channel widened by one multiply (its bits at the top of a 16-bit lane, times
// a constant that repeats them, the high half kept), the pairs interleaved into pixels.
struct FixedFormat {
  bool redFirst;       // red in the first byte (RGBA in memory), else blue (XRGB)
  std::uint16_t high;  // the fourth byte's bits, in the high byte of a 16-bit lane
};
// Whether `format` is one of them, and which.
bool IsFixedFormat(const Format32& format, FixedFormat& fixed);

// A row of a fixed format in vector steps where the build has them (SSE2, WebAssembly SIMD),
// the pixels left over one at a time: the same values as ConvertRow.
template <int kScale>
void ConvertFixedRow(const Format32& format, FixedFormat fixed, const std::uint16_t* in,
                     std::uint32_t* out, int width);

#if defined(__x86_64__) && defined(__GNUC__)
// The same loops built for AVX2, 16 pixels a step, for processors that have it (nearly every
// x86-64 one since 2013): convert565_avx2.cpp.
template <int kScale>
void ConvertRowAvx2(Format32 format, const std::uint16_t* in, std::uint32_t* out, int width);
template <int kScale>
void ConvertFixedRowAvx2(const Format32& format, FixedFormat fixed, const std::uint16_t* in,
                         std::uint32_t* out, int width);
extern template void ConvertRowAvx2<1>(Format32, const std::uint16_t*, std::uint32_t*, int);
extern template void ConvertRowAvx2<2>(Format32, const std::uint16_t*, std::uint32_t*, int);
extern template void ConvertFixedRowAvx2<1>(const Format32&, FixedFormat, const std::uint16_t*,
                                            std::uint32_t*, int);
extern template void ConvertFixedRowAvx2<2>(const Format32&, FixedFormat, const std::uint16_t*,
                                            std::uint32_t*, int);
#endif
