// RGB565 back buffer to a 32-bit window format: every kit's last step before the system shows it.
#pragma once

#include <cstdint>

#include "raster565.h"

// A pixel's high byte holds red and green's top three bits, its low byte green's low three bits
// and blue. Expanded to eight bits by repeating each channel's top bits into its low ones (as a
// 16-bit screen or a GL texture shows it), the two bytes give disjoint bits of the result, so a
// pixel is high[p >> 8] | low[p & 0xFF]: two lookups and an OR.
struct Convert565Table {
  std::uint32_t high[256];
  std::uint32_t low[256];
};

// Tables for a 32-bit format with 8-bit channels at these bit shifts; `alwaysSet` (an alpha
// channel's mask, or 0) is set in every pixel.
void MakeConvert565Table(Convert565Table& table, int redShift, int greenShift, int blueShift,
                         std::uint32_t alwaysSet);
// One pixel, as the tables make it.
inline std::uint32_t Convert565(const Convert565Table& table, std::uint16_t pixel) {
  return table.high[pixel >> 8] | table.low[pixel & 0xFF];
}
// The whole of `source` into `target` (rows `targetPitch` pixels apart, `targetWidth` by
// `targetHeight` pixels), each source pixel a `scale` x `scale` square from the top-left corner;
// what would fall outside the target is left out, and target pixels beyond it are not touched.
void Convert565Scaled(const Convert565Table& table, const Surface565& source,
                      std::uint32_t* target, int targetPitch, int targetWidth, int targetHeight,
                      int scale);
