// The SDL kit's window icon: resource 1, the 32 x 32 RGBA picture compiled in from res/.
#include <cstring>

#include "platform/sdl/sdl_kit.h"

extern const unsigned char kIconPam[];
extern const std::size_t kIconPamSize;

namespace sdlkit {

bool MakeWindowIcon() {
  constexpr int kSide = 32;
  constexpr std::size_t kPixelBytes = kSide * kSide * 4;
  // The picture is a PAM file: a text header ending in "ENDHDR\n", then RGBA rows.
  static const char kEnd[] = "ENDHDR\n";
  const unsigned char* end = kIconPam + kIconPamSize;
  const unsigned char* header =
      static_cast<const unsigned char*>(memmem(kIconPam, kIconPamSize, kEnd, sizeof kEnd - 1));
  if (header == nullptr ||
      static_cast<std::size_t>(end - header) != sizeof kEnd - 1 + kPixelBytes) {
    SDL_SetError("the built-in icon is not a %dx%d RGBA picture", kSide, kSide);
    return false;
  }
  const unsigned char* pixels = header + sizeof kEnd - 1;
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<unsigned char*>(pixels), kSide, kSide, 32, kSide * 4, SDL_PIXELFORMAT_RGBA32);
  if (icon == nullptr) return false;
  SDL_SetWindowIcon(Kit().window, icon);
  SDL_FreeSurface(icon);
  return true;
}

}  // namespace sdlkit
