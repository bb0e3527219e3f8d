// The conversion's rows built for AVX2, chosen at run time where the processor has it.
#include "platform/core/draw/convert565_rows.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

// GCC does not give a template's instances its target attribute's instructions: the file's own
// functions are built for AVX2 whole (those of the headers above are not).
#if !defined(__clang__)
#pragma GCC target("avx2")
#endif

template <int kScale>
__attribute__((target("avx2"))) void ConvertRowAvx2(const Format32 format, const std::uint16_t* in,
                                                    std::uint32_t* out, int width) {
  ConvertRow<kScale>(format, in, out, width);
}

// Sixteen pixels a step, as ConvertFixedRow's eight (convert565.cpp). The unpacking works within
// each 128-bit half, so the pixels' quarters are put in the order it takes first.
template <int kScale>
__attribute__((target("avx2"))) void ConvertFixedRowAvx2(const Format32& format, FixedFormat fixed,
                                                         const std::uint16_t* in,
                                                         std::uint32_t* out, int width) {
  const __m256i redBits = _mm256_set1_epi16(static_cast<short>(0xF800));
  const __m256i greenBits = _mm256_set1_epi16(0x07E0);
  const __m256i fiveBits = _mm256_set1_epi16(0x0108), sixBits = _mm256_set1_epi16(0x2080);
  const __m256i high = _mm256_set1_epi16(static_cast<short>(fixed.high));
  int x = 0;
  for (; x + 16 <= width; x += 16) {
    __m256i p = _mm256_permute4x64_epi64(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + x)), 0xD8);
    __m256i r = _mm256_mulhi_epu16(_mm256_and_si256(p, redBits), fiveBits);
    __m256i g = _mm256_mulhi_epu16(_mm256_and_si256(p, greenBits), sixBits);
    __m256i b = _mm256_mulhi_epu16(_mm256_slli_epi16(p, 11), fiveBits);
    __m256i first = fixed.redFirst ? r : b, third = fixed.redFirst ? b : r;
    __m256i low16 = _mm256_or_si256(first, _mm256_slli_epi16(g, 8));
    __m256i high16 = _mm256_or_si256(third, high);
    __m256i pixels[2] = {_mm256_unpacklo_epi16(low16, high16),
                         _mm256_unpackhi_epi16(low16, high16)};
    auto* to = reinterpret_cast<__m256i*>(out + kScale * x);
    for (int half = 0; half < 2; half++) {
      if (kScale == 1) {
        _mm256_storeu_si256(to + half, pixels[half]);
      } else {
        __m256i low = _mm256_unpacklo_epi32(pixels[half], pixels[half]);
        __m256i upper = _mm256_unpackhi_epi32(pixels[half], pixels[half]);
        _mm256_storeu_si256(to + 2 * half, _mm256_permute2x128_si256(low, upper, 0x20));
        _mm256_storeu_si256(to + 2 * half + 1, _mm256_permute2x128_si256(low, upper, 0x31));
      }
    }
  }
  ConvertRow<kScale>(format, in + x, out + kScale * x, width - x);
}

template void ConvertRowAvx2<1>(Format32, const std::uint16_t*, std::uint32_t*, int);
template void ConvertRowAvx2<2>(Format32, const std::uint16_t*, std::uint32_t*, int);
template void ConvertFixedRowAvx2<1>(const Format32&, FixedFormat, const std::uint16_t*,
                                     std::uint32_t*, int);
template void ConvertFixedRowAvx2<2>(const Format32&, FixedFormat, const std::uint16_t*,
                                     std::uint32_t*, int);
#endif
