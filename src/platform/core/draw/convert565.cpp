// The RGB565 to 32-bit conversion, with whole-factor enlargement in the same pass.
#include "platform/core/draw/convert565.h"

#include <algorithm>
#include <cstring>

#include "platform/core/draw/convert565_rows.h"

namespace {

using RowConverter = void (*)(Format32, const std::uint16_t*, std::uint32_t*, int);

#if defined(__x86_64__) && defined(__GNUC__)
bool ProcessorHasAvx2() {
  __builtin_cpu_init();  // this may run before the runtime's own constructors
  return __builtin_cpu_supports("avx2") != 0;
}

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

template <int kScale>
RowConverter RowConverterFor() {
#if defined(__x86_64__) && defined(__GNUC__)
  if (widest) return ConvertRowAvx2<kScale>;
#endif
  return ConvertRowBaseline<kScale>;
}

}  // namespace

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
  int width = std::min(source.width, targetWidth / scale);
  int height = std::min(source.height, (targetHeight + scale - 1) / scale);
  int spare = std::min(targetWidth - width * scale, scale);  // a part-square at the right edge
  RowConverter convert = scale == 2 ? RowConverterFor<2>() : RowConverterFor<1>();
  for (int y = 0; y < height; y++) {
    const std::uint16_t* in = source.pixels + static_cast<std::ptrdiff_t>(y) * source.pitch;
    std::uint32_t* out = target + static_cast<std::ptrdiff_t>(y) * scale * targetPitch;
    if (scale <= 2) {  // the common factors, in loops the compiler vectorises
      convert(format, in, out, width);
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
    int rows = std::min(scale, targetHeight - y * scale);
    for (int r = 1; r < rows; r++)
      std::memcpy(out + static_cast<std::ptrdiff_t>(r) * targetPitch, out,
                  static_cast<std::size_t>(rowPixels) * sizeof *out);
  }
}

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
      std::fill(row, row + band.width, format.alwaysSet);
    }
  }
}
