// libFuzzer target: any bytes at all given to the sprite decoder.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/core/image/jpeg_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Rgb565Image image;
  char why[256];
  bool decoded = DecodeJpegBytes(data, size, image, why, sizeof why);
  // A decoded picture is within the limits and has all its pixels; a refusal says why.
  if (decoded) {
    if (image.width < 1 || image.height < 1 || image.width > kSpriteMaxSide ||
        image.height > kSpriteMaxSide ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * image.height) {
      __builtin_trap();
    }
  } else if (std::strlen(why) == 0 || !image.pixels.empty()) {
    __builtin_trap();
  }
  return 0;
}
