// The RGB565 to 32-bit conversion, with whole-factor enlargement in the same pass, and the
// screen's place in a window of any size.
#include "convert565.h"

#include <algorithm>
#include <cstring>

void Convert565Scaled(const Format32& formatRef, const Surface565& source, std::uint32_t* target,
                      int targetPitch, int targetWidth, int targetHeight, int scale) {
  // A copy of its own: the writes to `target` could otherwise alias the format, and the shifts
  // would be read again for every pixel instead of being kept in registers.
  const Format32 format = formatRef;
  scale = std::max(scale, 1);
  int width = std::min(source.width, targetWidth / scale);
  int height = std::min(source.height, (targetHeight + scale - 1) / scale);
  int spare = std::min(targetWidth - width * scale, scale);  // a part-square at the right edge
  for (int y = 0; y < height; y++) {
    const std::uint16_t* in = source.pixels + static_cast<std::ptrdiff_t>(y) * source.pitch;
    std::uint32_t* out = target + static_cast<std::ptrdiff_t>(y) * scale * targetPitch;
    if (scale == 1) {
      for (int x = 0; x < width; x++)
        out[x] = Convert565(format, in[x]);
    } else if (scale == 2) {  // the common enlargement, in a loop the compiler vectorises
      for (int x = 0; x < width; x++) {
        std::uint32_t c = Convert565(format, in[x]);
        out[2 * x] = c;
        out[2 * x + 1] = c;
      }
      if (width < source.width && spare > 0) out[2 * width] = Convert565(format, in[width]);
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

void Convert565Placed(const Format32& format, const Surface565& source, std::uint32_t* target,
                      int targetPitch, const ScreenPlace& place, bool border) {
  int width = place.windowWidth, height = place.windowHeight;
  if (width <= 0 || height <= 0) return;
  Convert565Scaled(format, source,
                   target + static_cast<std::ptrdiff_t>(place.top) * targetPitch + place.left,
                   targetPitch, width - place.left, height - place.top, place.scale);
  if (!border) return;
  const std::uint32_t black = format.alwaysSet;
  int right = std::min(width, place.left + source.width * place.scale);
  int bottom = std::min(height, place.top + source.height * place.scale);
  for (int y = 0; y < height; y++) {
    std::uint32_t* row = target + static_cast<std::ptrdiff_t>(y) * targetPitch;
    if (y < place.top || y >= bottom) {
      std::fill(row, row + width, black);
    } else {
      std::fill(row, row + place.left, black);
      std::fill(row + right, row + width, black);
    }
  }
}
