// The refusals every kit's sprite loading goes through, in one place.
#include "platform/core/image/sprite_file.h"

#include <cstdio>

#include "platform/core/file_read.h"
#include "platform/core/image/jpeg_decode.h"

// Reads the whole file into memory and passes the bytes to DecodeJpegBytes; whichever step fails
// leaves its reason in why.
bool LoadSpriteImage(const char* path, Rgb565Image& image, char* why, std::size_t whySize,
                     bool* missing) {
  std::vector<unsigned char> bytes;
  long long size = 0;
  char detail[256] = "";
  FileRead read =
      ReadWholeFile(path, kSpriteMaxFileBytes, nullptr, 0, bytes, size, detail, sizeof detail);
  // Stays false for a file that exists but fails to decode, which stops KitLoadSprite from trying
  // its other folder.
  if (missing != nullptr) *missing = read == FileRead::Missing;
  if (read != FileRead::Read) {
    SayFileRead(read, detail, size, kSpriteMaxFileBytes, "", why, whySize);
    return false;
  }
  image = Rgb565Image{};
  return DecodeJpegBytes(bytes.data(), bytes.size(), image, why, whySize);
}
