// What tests and benchmarks may reach of the SDL kit beyond kit.h.
#pragma once

#include <cstdint>

// The RGB565 pixel at x, y of the back buffer (0 outside it or before KitInit).
std::uint16_t KitTestBackPixel(int x, int y);
// Off: KitPresent shows frames as fast as they come, for benchmarks.
void KitTestSetPacing(bool on);
