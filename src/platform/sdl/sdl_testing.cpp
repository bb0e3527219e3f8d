// Test and benchmark access to the SDL kit.
#include "platform/sdl/sdl_testing.h"

#include "platform/core/core_parts.h"
#include "platform/sdl/sdl_kit.h"

std::uint16_t KitTestBackPixel(int x, int y) {
  DrawCallsSoFar();
  const Surface565& back = Core().back;
  if (back.pixels == nullptr || x < 0 || y < 0 || x >= back.width || y >= back.height) return 0;
  // The back buffer's pitch counts pixels, not bytes: with a pitch of 640, x 3 and y 2 read
  // element 1283.
  return back.pixels[static_cast<std::size_t>(y) * back.pitch + x];
}

void KitTestSetPacing(bool on) {
  // Kept inverted: turning pacing on clears the flag.
  Books().unpaced = !on;
}

void KitTestShowEveryFrame(bool on) {
  Books().showEveryFrame = on;
}

std::uint32_t KitTestShownPixel(int x, int y) {
  // Fetched anew at each call, since resizing the window invalidates the surface SDL gave before.
  SDL_Surface* surface =
      sdlkit::Kit().window != nullptr ? SDL_GetWindowSurface(sdlkit::Kit().window) : nullptr;
  if (surface == nullptr || x < 0 || y < 0 || x >= surface->w || y >= surface->h) return 0;
  Uint32 pixel = 0;
  // SDL's pitch is in bytes, unlike the back buffer's, so the row is reached through a byte
  // pointer.
  const auto* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
  SDL_memcpy(&pixel, row + x * surface->format->BytesPerPixel, surface->format->BytesPerPixel);
  Uint8 r = 0, g = 0, b = 0;
  SDL_GetRGB(pixel, surface->format, &r, &g, &b);
  // Red 0x12, green 0x34 and blue 0x56 give 0x123456.
  return (static_cast<std::uint32_t>(r) << 16) | (g << 8) | b;
}

void KitTestResizeWindow(int width, int height) {
  if (sdlkit::Kit().window != nullptr) SDL_SetWindowSize(sdlkit::Kit().window, width, height);
}

bool KitTestPutsThroughRenderer() {
  return sdlkit::Kit().path == sdlkit::PutPath::Renderer;
}

bool KitTestVsync() {
  // On the window surface path this is false whatever the flag holds.
  return sdlkit::Kit().path == sdlkit::PutPath::Renderer && sdlkit::Kit().vsync;
}
