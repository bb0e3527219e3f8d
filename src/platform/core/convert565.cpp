// The RGB565 to 32-bit conversion by byte tables, with whole-factor enlargement in the same pass.
#include "convert565.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint32_t Expand5(std::uint32_t v) {
  return (v << 3) | (v >> 2);
}

}  // namespace

void MakeConvert565Table(Convert565Table& table, int redShift, int greenShift, int blueShift,
                         std::uint32_t alwaysSet) {
  for (std::uint32_t byte = 0; byte < 256; byte++) {
    // High byte rrrrrggg: red, and green's top three bits, which give its bits 7-5 and, repeated,
    // 1-0. Low byte gggbbbbb: green's bits 4-2, and blue.
    std::uint32_t greenTop = byte & 7;
    std::uint32_t highGreen = (greenTop << 5) | (greenTop >> 1);
    table.high[byte] = (Expand5(byte >> 3) << redShift) | (highGreen << greenShift) | alwaysSet;
    table.low[byte] = (((byte >> 5) << 2) << greenShift) | (Expand5(byte & 31) << blueShift) |
                      alwaysSet;
  }
}

void Convert565Scaled(const Convert565Table& table, const Surface565& source,
                      std::uint32_t* target, int targetPitch, int targetWidth, int targetHeight,
                      int scale) {
  scale = std::max(scale, 1);
  int width = std::min(source.width, targetWidth / scale);
  int height = std::min(source.height, (targetHeight + scale - 1) / scale);
  int spare = std::min(targetWidth - width * scale, scale);  // a part-square at the right edge
  for (int y = 0; y < height; y++) {
    const std::uint16_t* in = source.pixels + static_cast<std::ptrdiff_t>(y) * source.pitch;
    std::uint32_t* out = target + static_cast<std::ptrdiff_t>(y) * scale * targetPitch;
    if (scale == 1) {
      for (int x = 0; x < width; x++)
        out[x] = Convert565(table, in[x]);
    } else {
      std::uint32_t* o = out;
      for (int x = 0; x < width; x++, o += scale)
        std::fill(o, o + scale, Convert565(table, in[x]));
      if (width < source.width && spare > 0) std::fill(o, o + spare, Convert565(table, in[width]));
    }
    // The row's other device rows are copies of its first.
    int rowPixels = std::min(targetWidth, width * scale + (width < source.width ? spare : 0));
    int rows = std::min(scale, targetHeight - y * scale);
    for (int r = 1; r < rows; r++)
      std::memcpy(out + static_cast<std::ptrdiff_t>(r) * targetPitch, out,
                  static_cast<std::size_t>(rowPixels) * sizeof *out);
  }
}
