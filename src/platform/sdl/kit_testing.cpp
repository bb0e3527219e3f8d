// Test and benchmark access to the SDL kit.
#include "kit_testing.h"

#include "kit_sdl.h"

std::uint16_t KitTestBackPixel(int x, int y) {
  SDL_Surface* back = sdlkit::Kit().back;
  if (back == nullptr || x < 0 || y < 0 || x >= back->w || y >= back->h) return 0;
  const auto* row = static_cast<const std::uint8_t*>(back->pixels) + y * back->pitch;
  return reinterpret_cast<const std::uint16_t*>(row)[x];
}

void KitTestSetPacing(bool on) {
  sdlkit::Kit().pacing.unpaced = !on;
}
