// The RGB565 to 32-bit conversion, with whole-factor enlargement in the same pass, and the
// screen's place in a window of any size.
#include "convert565.h"

#include <algorithm>
#include <cstring>

namespace {

// One row of `width` source pixels, each `kScale` times across.
template <int kScale>
inline void ConvertRow(const Format32 format, const std::uint16_t* in, std::uint32_t* out,
                       int width) {
  for (int x = 0; x < width; x++) {
    std::uint32_t c = Convert565(format, in[x]);
    for (int i = 0; i < kScale; i++)
      out[kScale * x + i] = c;
  }
}

using RowConverter = void (*)(Format32, const std::uint16_t*, std::uint32_t*, int);

#if defined(__x86_64__) && defined(__GNUC__)
// The same loops built for AVX2, eight pixels a step instead of SSE2's four, for processors that
// have it (nearly every x86-64 one since 2013).
template <int kScale>
__attribute__((target("avx2"))) void ConvertRowAvx2(const Format32 format, const std::uint16_t* in,
                                                    std::uint32_t* out, int width) {
  ConvertRow<kScale>(format, in, out, width);
}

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

ScreenPlace PlaceScreen(int screenWidth, int screenHeight, int windowWidth, int windowHeight) {
  ScreenPlace place{1, 0, 0, std::max(windowWidth, 0), std::max(windowHeight, 0)};
  if (screenWidth < 1 || screenHeight < 1) return place;
  place.scale = std::max(1, std::min(windowWidth / screenWidth, windowHeight / screenHeight));
  // A window smaller than the screen (which the kits do not allow) shows its top-left part.
  place.left = std::max(0, (windowWidth - screenWidth * place.scale) / 2);
  place.top = std::max(0, (windowHeight - screenHeight * place.scale) / 2);
  return place;
}

Surface565 PartOf(const Surface565& picture, const PixelRect& rect) {
  return {picture.pixels + static_cast<std::ptrdiff_t>(rect.top) * picture.pitch + rect.left,
          rect.width, rect.height, picture.pitch};
}

PixelRect InWindow(const ScreenPlace& place, const PixelRect& screen) {
  int scale = std::max(place.scale, 1);
  long long left = place.left + static_cast<long long>(screen.left) * scale;
  long long top = place.top + static_cast<long long>(screen.top) * scale;
  long long right = left + static_cast<long long>(screen.width) * scale;
  long long bottom = top + static_cast<long long>(screen.height) * scale;
  left = std::clamp<long long>(left, 0, place.windowWidth);
  top = std::clamp<long long>(top, 0, place.windowHeight);
  right = std::clamp<long long>(right, left, place.windowWidth);
  bottom = std::clamp<long long>(bottom, top, place.windowHeight);
  return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
          static_cast<int>(bottom - top)};
}

PixelRect WholeWindow(const ScreenPlace& place) {
  return {0, 0, place.windowWidth, place.windowHeight};
}

WindowParts PartsOf(const ScreenPlace& place, int screenWidth, int screenHeight,
                    const PixelRect& window) {
  WindowParts parts = {};
  int scale = std::max(place.scale, 1);
  PixelRect rect = Intersection(window, WholeWindow(place));
  PixelRect shown = InWindow(place, {0, 0, screenWidth, screenHeight});
  PixelRect inner = Intersection(rect, shown);
  if (!IsEmpty(inner)) {
    int left = (inner.left - place.left) / scale, top = (inner.top - place.top) / scale;
    int right = (inner.left + inner.width - place.left + scale - 1) / scale;
    int bottom = (inner.top + inner.height - place.top + scale - 1) / scale;
    parts.screen = {left, top, right - left, bottom - top};
    parts.device = InWindow(place, parts.screen);
  }
  // The border: the rows above and below the screen, and beside it on its rows.
  int rectRight = rect.left + rect.width, rectBottom = rect.top + rect.height;
  int shownBottom = shown.top + shown.height, shownRight = shown.left + shown.width;
  const PixelRect bands[4] = {
      {rect.left, rect.top, rect.width, std::min(rectBottom, shown.top) - rect.top},
      {rect.left, std::max(rect.top, shownBottom), rect.width,
       rectBottom - std::max(rect.top, shownBottom)},
      {rect.left, std::max(rect.top, shown.top), std::min(rectRight, shown.left) - rect.left,
       std::min(rectBottom, shownBottom) - std::max(rect.top, shown.top)},
      {std::max(rect.left, shownRight), std::max(rect.top, shown.top),
       rectRight - std::max(rect.left, shownRight),
       std::min(rectBottom, shownBottom) - std::max(rect.top, shown.top)},
  };
  for (const PixelRect& band : bands) {
    if (!IsEmpty(band)) parts.border[parts.borders++] = band;
  }
  return parts;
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
