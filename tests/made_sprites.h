// Sprites made in memory for runs of the whole game on the core, so that no decoder takes part.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/core/draw/rgb565.h"

// A creature (ubo1.jpg, 32 x 50), and pointer sprites of black (keyed out) around a square of
// their own colour (296 x 290), each pixel's colour varying with its place.
inline bool MadeSprite(const char* path, Rgb565Image& image) {
  bool creature = std::strcmp(path, "ubo1.jpg") == 0;
  image.width = creature ? 32 : 296;
  image.height = creature ? 50 : 290;
  image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, 0);
  auto colour = static_cast<std::uint16_t>(0x1234 * (path[3] - '0') | 0x0821);
  for (int y = 0; y < image.height; y++) {
    for (int x = 0; x < image.width; x++) {
      bool inside = creature ? x > 1 && x < 30 : x > 138 && x < 158 && y > 135 && y < 155;
      if (inside) image.pixels[static_cast<std::size_t>(y) * image.width + x] = colour ^ (x * y);
    }
  }
  return true;
}
