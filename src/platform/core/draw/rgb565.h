// RGB565 pictures in memory: what every kit's sprites are decoded into.
#pragma once

#include <cstdint>
#include <vector>

struct Rgb565Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint16_t> pixels;  // width * height, rows top to bottom
};

// A 5-bit and a 6-bit channel widened to eight bits by repeating its top bits into its low ones,
// as a 16-bit screen shows it: white stays white, black black.
constexpr std::uint32_t Widen5(std::uint32_t channel) {
  return (channel << 3) | (channel >> 2);
}
constexpr std::uint32_t Widen6(std::uint32_t channel) {
  return (channel << 2) | (channel >> 4);
}

// RGB565 of an 8-bit colour: each channel keeps its top bits, as a 16-bit screen shows it.
constexpr std::uint16_t ToRgb565(int red, int green, int blue) {
  return static_cast<std::uint16_t>(((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3));
}
