// The RGB565 to 32-bit conversion, with whole-factor enlargement in the same pass.
#include "platform/core/draw/convert565.h"

#include <algorithm>
#include <cstring>

#include "platform/core/draw/convert565_rows.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace {

using RowConverter = void (*)(Format32, const std::uint16_t*, std::uint32_t*, int);
using FixedRowConverter = void (*)(const Format32&, FixedFormat, const std::uint16_t*,
                                   std::uint32_t*, int);

#if defined(__x86_64__) && defined(__GNUC__)
bool ProcessorHasAvx2() {
  __builtin_cpu_init();  // this may run before the runtime's own constructors
  return __builtin_cpu_supports("avx2") != 0;
}

// Must stay above `widest`, which starts as a copy of it: variables of one file are initialised in
// the order they are written.
const bool hasWider = ProcessorHasAvx2();
bool widest = hasWider;
#else
bool widest = false;
const bool hasWider = false;
#endif

template <int kScale>
void ConvertRowBaseline(const Format32 format, const std::uint16_t* in, std::uint32_t* out,
                        int width) {
  ConvertRow<kScale>(format, in, out, width);
}

// Reads `widest` when it is called, so a change made by Convert565AllowWidest holds from the next
// conversion on.
template <int kScale>
RowConverter RowConverterFor() {
#if defined(__x86_64__) && defined(__GNUC__)
  if (widest) return ConvertRowAvx2<kScale>;
#endif
  return ConvertRowBaseline<kScale>;
}

template <int kScale>
FixedRowConverter FixedRowConverterFor() {
#if defined(__x86_64__) && defined(__GNUC__)
  if (widest) return ConvertFixedRowAvx2<kScale>;
#endif
  return ConvertFixedRow<kScale>;
}

}  // namespace

// True for the two channel orders the vector loops can write, red at bit 16 or red at bit 0 with
// green in the middle, where `alwaysSet` touches only the top byte. `fixed` is filled in either
// way and means something only on true. An `alwaysSet` of 0xFF000000 gives a `high` of 0xFF00,
// ready to be merged into the upper half of a pixel.
bool IsFixedFormat(const Format32& format, FixedFormat& fixed) {
  bool inFourthByte = (format.alwaysSet & 0x00FFFFFFu) == 0;
  bool xrgb = format.redShift == 16 && format.greenShift == 8 && format.blueShift == 0;
  bool rgba = format.redShift == 0 && format.greenShift == 8 && format.blueShift == 16;
  fixed = {rgba, static_cast<std::uint16_t>((format.alwaysSet >> 24) << 8)};
  return inFourthByte && (xrgb || rgba);
}

// Takes the row in steps of eight pixels while eight are left, then hands the rest to ConvertRow:
// of 20 pixels, 16 go through the vector loop and 4 through the plain one. Only scales 1 and 2
// work here, since every scale but 1 is written as pairs.
template <int kScale>
void ConvertFixedRow(const Format32& format, FixedFormat fixed, const std::uint16_t* in,
                     std::uint32_t* out, int width) {
  int x = 0;
#if defined(__SSE2__)
  // Eight pixels a step. A channel's bits at the top of a 16-bit lane, times 0x0108 (five bits)
  // or 0x2080 (six), give it widened in the high half: 8r + r / 4 is r << 3 | r >> 2.
  const __m128i redBits = _mm_set1_epi16(static_cast<short>(0xF800));
  // Green stays in the middle of its lane, as 32g, which is why its factor differs: 32 * 0x2080 /
  // 65536 is 4.0625, so the high half is 4g + g / 16. For g = 63 that is 252 + 3 = 255.
  const __m128i greenBits = _mm_set1_epi16(0x07E0);
  const __m128i fiveBits = _mm_set1_epi16(0x0108), sixBits = _mm_set1_epi16(0x2080);
  const __m128i high = _mm_set1_epi16(static_cast<short>(fixed.high));
  for (; x + 8 <= width; x += 8) {
    __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
    __m128i r = _mm_mulhi_epu16(_mm_and_si128(p, redBits), fiveBits);
    __m128i g = _mm_mulhi_epu16(_mm_and_si128(p, greenBits), sixBits);
    // The shift pushes red and green out of the lane, so blue needs no mask.
    __m128i b = _mm_mulhi_epu16(_mm_slli_epi16(p, 11), fiveBits);
    __m128i first = fixed.redFirst ? r : b, third = fixed.redFirst ? b : r;
    // The two halves of each 32-bit pixel: the lower holds the first channel with green above it,
    // the upper the third channel with the always-set byte above it. Interleaving them puts each
    // lower half first, as little-endian memory wants it. Pure red, 0xF800, with red at bit 16 and
    // `high` 0xFF00, gives 0x0000 and 0xFFFF, so 0xFFFF0000.
    __m128i low16 = _mm_or_si128(first, _mm_slli_epi16(g, 8)), high16 = _mm_or_si128(third, high);
    __m128i pixels[2] = {_mm_unpacklo_epi16(low16, high16), _mm_unpackhi_epi16(low16, high16)};
    auto* to = reinterpret_cast<__m128i*>(out + kScale * x);
    for (int half = 0; half < 2; half++) {
      if (kScale == 1) {
        _mm_storeu_si128(to + half, pixels[half]);
      } else {
        // Interleaving a vector with itself doubles each pixel: a b c d becomes a a b b here and c
        // c d d in the next store.
        _mm_storeu_si128(to + 2 * half, _mm_unpacklo_epi32(pixels[half], pixels[half]));
        _mm_storeu_si128(to + 2 * half + 1, _mm_unpackhi_epi32(pixels[half], pixels[half]));
      }
    }
  }
#elif defined(__wasm_simd128__)
  // Eight pixels a step, each channel widened by shifts (WebAssembly has no high multiply).
  const v128_t high = wasm_i16x8_splat(static_cast<std::int16_t>(fixed.high));
  for (; x + 8 <= width; x += 8) {
    v128_t p = wasm_v128_load(in + x);
    // The second shift brings a channel's top bits down to fill its low ones. Red needs no mask
    // there, as a shift by 13 leaves only its top three bits; green and blue must mask off their
    // neighbours.
    v128_t r = wasm_v128_or(wasm_v128_and(wasm_u16x8_shr(p, 8), wasm_i16x8_splat(0xF8)),
                            wasm_u16x8_shr(p, 13));
    v128_t g = wasm_v128_or(wasm_v128_and(wasm_u16x8_shr(p, 3), wasm_i16x8_splat(0xFC)),
                            wasm_v128_and(wasm_u16x8_shr(p, 9), wasm_i16x8_splat(0x03)));
    v128_t b = wasm_v128_or(wasm_v128_and(wasm_i16x8_shl(p, 3), wasm_i16x8_splat(0xF8)),
                            wasm_v128_and(wasm_u16x8_shr(p, 2), wasm_i16x8_splat(0x07)));
    v128_t first = fixed.redFirst ? r : b, third = fixed.redFirst ? b : r;
    v128_t low16 = wasm_v128_or(first, wasm_i16x8_shl(g, 8)), high16 = wasm_v128_or(third, high);
    // Indices below 8 pick from `low16`, those from 8 up from `high16`, so each pixel gets its
    // lower half first.
    v128_t pixels[2] = {wasm_i16x8_shuffle(low16, high16, 0, 8, 1, 9, 2, 10, 3, 11),
                        wasm_i16x8_shuffle(low16, high16, 4, 12, 5, 13, 6, 14, 7, 15)};
    std::uint32_t* to = out + kScale * x;
    for (int half = 0; half < 2; half++) {
      if (kScale == 1) {
        wasm_v128_store(to + 4 * half, pixels[half]);
      } else {
        wasm_v128_store(to + 8 * half, wasm_i32x4_shuffle(pixels[half], pixels[half], 0, 0, 1, 1));
        wasm_v128_store(to + 8 * half + 4,
                        wasm_i32x4_shuffle(pixels[half], pixels[half], 2, 2, 3, 3));
      }
    }
  }
#endif
  (void)fixed;
  // Also does the whole row where neither vector loop is built in, as `x` is then still 0. Its
  // pixels must equal those of the vector loops, or the last columns of a row would differ in
  // colour.
  ConvertRow<kScale>(format, in + x, out + kScale * x, width - x);
}

// The template's body is in this file, so other files can link only to the scales instantiated
// here.
template void ConvertFixedRow<1>(const Format32&, FixedFormat, const std::uint16_t*, std::uint32_t*,
                                 int);
template void ConvertFixedRow<2>(const Format32&, FixedFormat, const std::uint16_t*, std::uint32_t*,
                                 int);

// The result tells whether the processor has the wider loops, whatever was asked for; allowing
// them where it lacks them changes nothing.
bool Convert565AllowWidest(bool allowed) {
  widest = allowed && hasWider;
  return hasWider;
}

void Convert565Scaled(const Format32& formatRef, const Surface565& source, std::uint32_t* target,
                      int targetPitch, int targetWidth, int targetHeight, int scale) {
  // A copy of its own: the writes to `target` could otherwise alias the format, and the shifts
  // would be read again for every pixel instead of being kept in registers.
  const Format32 format = formatRef;
  scale = std::max(scale, 1);
  // Width is rounded down and height up. A target 7 by 7 at scale 2 takes 3 whole columns, with
  // `spare` 1 for part of a fourth, and 4 rows, the last of them cut to one device row.
  int width = std::min(source.width, targetWidth / scale);
  int height = std::min(source.height, (targetHeight + scale - 1) / scale);
  int spare = std::min(targetWidth - width * scale, scale);  // a part-square at the right edge
  // Above scale 2 the converter chosen here is not called; the loop below fills the squares
  // itself.
  RowConverter convert = scale == 2 ? RowConverterFor<2>() : RowConverterFor<1>();
  FixedFormat fixed;
  FixedRowConverter convertFixed = nullptr;
  if (IsFixedFormat(format, fixed))
    convertFixed = scale == 2 ? FixedRowConverterFor<2>() : FixedRowConverterFor<1>();
  for (int y = 0; y < height; y++) {
    const std::uint16_t* in = source.pixels + static_cast<std::ptrdiff_t>(y) * source.pitch;
    std::uint32_t* out = target + static_cast<std::ptrdiff_t>(y) * scale * targetPitch;
    if (scale <= 2) {  // the common factors, in vector loops
      if (convertFixed != nullptr) {
        convertFixed(format, fixed, in, out, width);
      } else {
        convert(format, in, out, width);
      }
      // The row converters write whole pairs only, so the single device column left at the right
      // edge is written here, and only if the source has a pixel for it.
      if (scale == 2 && width < source.width && spare > 0)
        out[2 * width] = Convert565(format, in[width]);
    } else {
      std::uint32_t* o = out;
      for (int x = 0; x < width; x++, o += scale)
        std::fill(o, o + scale, Convert565(format, in[x]));
      if (width < source.width && spare > 0) std::fill(o, o + spare, Convert565(format, in[width]));
    }
    // The row's other device rows are copies of its first.
    int rowPixels = std::min(targetWidth, width * scale + (width < source.width ? spare : 0));
    // Cuts the last square at the target's bottom: with 7 device rows at scale 2, row 3 starts at
    // 6 and gets 1 row, so nothing is copied below it.
    int rows = std::min(scale, targetHeight - y * scale);
    for (int r = 1; r < rows; r++)
      std::memcpy(out + static_cast<std::ptrdiff_t>(r) * targetPitch, out,
                  static_cast<std::size_t>(rowPixels) * sizeof *out);
  }
}

// Draws one rectangle of the window again: the part of the screen in it, widened to whole screen
// pixels, then the border. `target` stands for the whole window, as the offsets count from the
// window's corner.
void ConvertWindowRect(const Format32& format, const Surface565& source, const ScreenPlace& place,
                       const PixelRect& window, std::uint32_t* target, int targetPitch) {
  WindowParts parts = PartsOf(place, source.width, source.height, window);
  if (!IsEmpty(parts.device)) {
    Convert565Scaled(
        format, PartOf(source, parts.screen),
        target + static_cast<std::ptrdiff_t>(parts.device.top) * targetPitch + parts.device.left,
        targetPitch, parts.device.width, parts.device.height, place.scale);
  }
  for (int i = 0; i < parts.borders; i++) {
    const PixelRect& band = parts.border[i];
    for (int y = band.top; y < band.top + band.height; y++) {
      std::uint32_t* row = target + static_cast<std::ptrdiff_t>(y) * targetPitch + band.left;
      // With no channel bits set, `alwaysSet` alone is black in this format, opaque where it is an
      // alpha mask.
      std::fill(row, row + band.width, format.alwaysSet);
    }
  }
}
