// What tests may see of the SDL kit beyond kit.h: the back buffer's pixels.
#pragma once

#include <cstdint>

// The RGB565 pixel at x, y of the back buffer (0 outside it or before KitInit).
std::uint16_t KitTestBackPixel(int x, int y);
