// Test and benchmark access to the SDL kit.
#include "kit_testing.h"

#include "kit_sdl.h"

std::uint16_t KitTestBackPixel(int x, int y) {
  FlushPendingClear();
  const Surface565& back = Core().back;
  if (back.pixels == nullptr || x < 0 || y < 0 || x >= back.width || y >= back.height) return 0;
  return back.pixels[static_cast<std::size_t>(y) * back.pitch + x];
}

void KitTestSetPacing(bool on) {
  Core().unpaced = !on;
}
