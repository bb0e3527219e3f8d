// The conversion's inner loop over one row, shared by the baseline build and the AVX2 one (each
// compiles it for its own instructions).
#pragma once

#include <cstdint>

#include "platform/core/draw/convert565.h"

// One row of `width` source pixels, each `kScale` times across. Each file that includes it gets
// its own copy, built for that file's instructions.
template <int kScale>
static inline void ConvertRow(const Format32 format, const std::uint16_t* in, std::uint32_t* out,
                              int width) {
  for (int x = 0; x < width; x++) {
    std::uint32_t c = Convert565(format, in[x]);
    for (int i = 0; i < kScale; i++)
      out[kScale * x + i] = c;
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same loops built for AVX2, eight pixels a step instead of SSE2's four, for processors that
// have it (nearly every x86-64 one since 2013): convert565_avx2.cpp.
template <int kScale>
void ConvertRowAvx2(Format32 format, const std::uint16_t* in, std::uint32_t* out, int width);
extern template void ConvertRowAvx2<1>(Format32, const std::uint16_t*, std::uint32_t*, int);
extern template void ConvertRowAvx2<2>(Format32, const std::uint16_t*, std::uint32_t*, int);
#endif
