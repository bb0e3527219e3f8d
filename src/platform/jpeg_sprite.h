// Decoding a sprite file into 16-bit RGB565 pixels, refusing anything that is not a sane JPEG.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "jpeg_structure.h"

struct Rgb565Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint16_t> pixels;  // width * height, rows top to bottom
};

// RGB565 of an 8-bit colour: each channel keeps its top bits, as a 16-bit screen shows it.
constexpr std::uint16_t ToRgb565(int red, int green, int blue) {
  return static_cast<std::uint16_t>(((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3));
}

// Reads and decodes the JPEG file at path. On failure returns false and puts a short reason
// ("no such file", "not a JPEG file: ...") into why.
bool DecodeJpegFile(const char* path, Rgb565Image& image, char* why, std::size_t whySize);
// The same for a JPEG held in memory.
bool DecodeJpegBytes(const unsigned char* data, std::size_t size, Rgb565Image& image, char* why,
                     std::size_t whySize);
