// RGB565 back buffer to a 32-bit window format: every kit's last step before the system shows it.
#pragma once

#include <cstdint>

#include "platform/core/draw/raster565.h"
#include "platform/core/draw/rgb565.h"
#include "platform/core/frame/screen_place.h"

// A 32-bit pixel format with 8-bit channels at these bit shifts; `alwaysSet` (an alpha channel's
// mask, or 0) is set in every pixel.
struct Format32 {
  int redShift;
  int greenShift;
  int blueShift;
  std::uint32_t alwaysSet;
};

// One pixel, each channel widened to eight bits. Plain shifts, which the compiler turns into
// vector code over a row.
inline std::uint32_t Convert565(const Format32& f, std::uint32_t pixel) {
  return (Widen5(pixel >> 11) << f.redShift) | (Widen6((pixel >> 5) & 63) << f.greenShift) |
         (Widen5(pixel & 31) << f.blueShift) | f.alwaysSet;
}
// The whole of `source` into `target` (rows `targetPitch` pixels apart, `targetWidth` by
// `targetHeight` pixels), each source pixel a `scale` x `scale` square from the top-left corner;
// what would fall outside the target is left out, and target pixels beyond it are not touched.
void Convert565Scaled(const Format32& format, const Surface565& source, std::uint32_t* target,
                      int targetPitch, int targetWidth, int targetHeight, int scale);
// Whether the conversion may take the widest vector instructions the processor has (AVX2, where
// an x86-64 one has it: chosen at start), or keeps to the baseline's; the pixels are the same.
// Returns whether the processor has wider ones than the baseline at all.
bool Convert565AllowWidest(bool allowed);

// A rectangle of the window (device pixels) as the window shows the screen `source`, converted
// into a window-sized `target`: the screen's pixels enlarged in their place, black around them.
void ConvertWindowRect(const Format32& format, const Surface565& source, const ScreenPlace& place,
                       const PixelRect& window, std::uint32_t* target, int targetPitch);
