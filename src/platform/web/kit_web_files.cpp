// The web kit's files: "Log.txt" kept by the page (shown in the console and saved from the page),
// and the sprites fetched from the page's folder and decoded by the browser's own decoder.
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/core/kit_core.h"
#include "platform/core/kit_log.h"
#include "platform/core/sprite_file.h"

namespace {

EM_JS(void, PageLogStart, (), { Quillomarsh.logStart(); });
EM_JS(void, PageTellUser, (const char* line), { console.error(UTF8ToString(line)); });
EM_JS(void, PageLogLine, (const char* line, int length),
      { Quillomarsh.logLine(UTF8ToString(line, length)); });

// Fetches the file next to the page: its bytes in memory from malloc, or a status: -1 when it
// cannot be fetched (with the reason in detail), -2 when it is larger than maxBytes.
EM_ASYNC_JS(int, PageFetch,
            (const char* path, int maxBytes, unsigned char** bytes, int* size, char* detail,
             int detailSize),
            {
              return await Quillomarsh.fetchFile(UTF8ToString(path), maxBytes, bytes, size, detail,
                                                 detailSize);
            });

// Decodes JPEG bytes with the browser's decoder into RGBA from malloc; false with the browser's
// reason in why.
EM_ASYNC_JS(int, PageDecode,
            (const unsigned char* data, int size, unsigned char** rgba, int* width, int* height,
             char* why, int whySize),
            {
              return await Quillomarsh.decodeImage(HEAPU8.slice(data, data + size), rgba, width,
                                                   height, why, whySize);
            });

}  // namespace

extern const char kLogLineEnd[] = "\n";

bool OpenLogFile(const char*) {
  PageLogStart();
  return true;
}

bool BackendUserStateFolder(char*, std::size_t) {
  return false;  // the page keeps the log itself, always
}

void BackendTellUser(const char* line) {
  PageTellUser(line);
}

bool BackendInstalledDataFolder(char*, std::size_t) {
  return false;  // the sprites are beside the page
}

void WriteLogFile(const char* line, std::size_t length) {
  PageLogLine(line, static_cast<int>(length));
}

void CloseLogFile() {}

SpriteFileRead ReadSpriteFile(const char* path, long maxBytes, std::vector<unsigned char>& bytes,
                              long long& size, char* detail, std::size_t detailSize) {
  unsigned char* data = nullptr;
  int length = 0;
  int status = PageFetch(path, static_cast<int>(maxBytes), &data, &length, detail,
                         static_cast<int>(detailSize));
  if (status == -1) return SpriteFileRead::CannotOpen;
  if (status == -2) {
    size = length;
    return SpriteFileRead::TooLarge;
  }
  bytes.assign(data, data + length);
  std::free(data);
  return bytes.empty() ? SpriteFileRead::Empty : SpriteFileRead::Read;
}

namespace {

// The data without its Exif segments: the browser would turn the picture as their orientation
// says (createImageBitmap no longer takes "imageOrientation: 'none'"), while every other kit
// draws a sprite as stored.
std::vector<unsigned char> WithoutExif(const unsigned char* data, std::size_t size) {
  std::vector<unsigned char> kept(data, data + size);
  std::size_t at = 2;  // after the start of image, which the structure check has seen
  while (at + 4 <= kept.size() && kept[at] == 0xFF) {
    unsigned char marker = kept[at + 1];
    if (marker == 0xDA || marker == 0xD9) break;  // the picture data: no more segments before it
    std::size_t length = static_cast<std::size_t>(kept[at + 2] << 8 | kept[at + 3]);
    if (length < 2 || at + 2 + length > kept.size()) break;
    bool exif = marker == 0xE1 && length >= 8 && std::memcmp(&kept[at + 4], "Exif\0\0", 6) == 0;
    if (exif) {
      kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(at),
                 kept.begin() + static_cast<std::ptrdiff_t>(at + 2 + length));
    } else {
      at += 2 + length;
    }
  }
  return kept;
}

}  // namespace

bool DecodeSpriteJpeg(const unsigned char* data, std::size_t size, Rgb565Image& image, char* why,
                      std::size_t whySize) {
  unsigned char* rgba = nullptr;
  int width = 0, height = 0;
  char reason[256] = "";
  std::vector<unsigned char> stored = WithoutExif(data, size);
  if (!PageDecode(stored.data(), static_cast<int>(stored.size()), &rgba, &width, &height, reason,
                  sizeof reason)) {
    std::snprintf(why, whySize, "not a usable JPEG: %s", reason);
    return false;
  }
  // Memory is checked, not assumed: a picture it cannot hold is refused, the page runs on.
  std::size_t bytes = static_cast<std::size_t>(width) * height * sizeof(std::uint16_t);
  void* room = std::malloc(bytes);
  if (room == nullptr) {
    std::free(rgba);
    std::snprintf(why, whySize, "not a usable JPEG: not enough memory for its %dx%d pixels", width,
                  height);
    return false;
  }
  std::free(room);
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<std::size_t>(width) * height);
  for (std::size_t i = 0; i < image.pixels.size(); i++)
    image.pixels[i] = ToRgb565(rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2]);
  std::free(rgba);
  return true;
}
