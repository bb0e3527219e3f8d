// RGB565 back buffer to a 32-bit window format: every kit's last step before the system shows it.
#pragma once

#include <cstdint>

#include "raster565.h"

// A 32-bit pixel format with 8-bit channels at these bit shifts; `alwaysSet` (an alpha channel's
// mask, or 0) is set in every pixel.
struct Format32 {
  int redShift;
  int greenShift;
  int blueShift;
  std::uint32_t alwaysSet;
};

// One pixel, each channel widened to eight bits by repeating its top bits into its low ones (as
// a 16-bit screen shows it), so white stays white. Plain shifts, which the compiler turns into
// vector code over a row.
inline std::uint32_t Convert565(const Format32& f, std::uint32_t pixel) {
  std::uint32_t r = pixel >> 11, g = (pixel >> 5) & 63, b = pixel & 31;
  return (((r << 3) | (r >> 2)) << f.redShift) | (((g << 2) | (g >> 4)) << f.greenShift) |
         (((b << 3) | (b >> 2)) << f.blueShift) | f.alwaysSet;
}
// The whole of `source` into `target` (rows `targetPitch` pixels apart, `targetWidth` by
// `targetHeight` pixels), each source pixel a `scale` x `scale` square from the top-left corner;
// what would fall outside the target is left out, and target pixels beyond it are not touched.
void Convert565Scaled(const Format32& format, const Surface565& source, std::uint32_t* target,
                      int targetPitch, int targetWidth, int targetHeight, int scale);

// Where the screen is shown in a window of any size: enlarged by the largest whole factor that
// fits (at least 1), centred, the rest of the window black.
struct ScreenPlace {
  int scale;  // device pixels per screen pixel
  int left;   // the screen's top-left corner in the window, in device pixels (never < 0)
  int top;
  int windowWidth;  // the window's client area, in device pixels
  int windowHeight;
};

ScreenPlace PlaceScreen(int screenWidth, int screenHeight, int windowWidth, int windowHeight);
// The whole of `source` converted into its place in a window-sized `target`; with `border`,
// the rest of the target is made black too (where the target is new: the border stays so).
void Convert565Placed(const Format32& format, const Surface565& source, std::uint32_t* target,
                      int targetPitch, const ScreenPlace& place, bool border);
