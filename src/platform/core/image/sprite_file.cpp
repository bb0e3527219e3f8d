// The refusals every kit's sprite loading goes through, in one place.
#include "platform/core/image/sprite_file.h"

#include <cstdio>

#include "platform/core/backend.h"
#include "platform/core/image/jpeg_decode.h"

bool LoadSpriteImage(const char* path, Rgb565Image& image, char* why, std::size_t whySize,
                     bool* missing) {
  std::vector<unsigned char> bytes;
  long long size = 0;
  char detail[256] = "";
  FileRead read = BackendReadFile(path, kSpriteMaxFileBytes, bytes, size, detail, sizeof detail);
  if (missing != nullptr) *missing = read == FileRead::Missing;
  switch (read) {
    case FileRead::Missing:
    case FileRead::CannotOpen:
      std::snprintf(why, whySize, "cannot open: %s", detail);
      return false;
    case FileRead::NotRegular:
      std::snprintf(why, whySize, "not a regular file");
      return false;
    case FileRead::TooLarge:
      std::snprintf(why, whySize, "file of %lld bytes is over the limit of %ld", size,
                    kSpriteMaxFileBytes);
      return false;
    case FileRead::Empty:
      std::snprintf(why, whySize, "empty or unreadable file");
      return false;
    case FileRead::Read:
      break;
  }
  if (bytes.empty()) {
    std::snprintf(why, whySize, "empty or unreadable file");
    return false;
  }
  image = Rgb565Image{};
  return DecodeJpegBytes(bytes.data(), bytes.size(), image, why, whySize);
}
