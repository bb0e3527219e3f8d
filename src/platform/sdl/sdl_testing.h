// What tests and benchmarks may reach of the SDL kit beyond kit.h.
#pragma once

#include <cstdint>

// The RGB565 pixel at x, y of the back buffer (0 outside it or before KitInit).
std::uint16_t KitTestBackPixel(int x, int y);
// Off: KitPresent shows frames as fast as they come, for benchmarks.
void KitTestSetPacing(bool on);
// On: frames that repeat the last one shown are shown all the same, for comparing.
void KitTestShowEveryFrame(bool on);
// What the window shows at device pixel x, y, as 0xRRGGBB (0 outside it): read back from the
// window surface, which on drivers without a window system both put paths end in.
std::uint32_t KitTestShownPixel(int x, int y);
// Resizes the window as a user would, its events left for the kit's next poll.
void KitTestResizeWindow(int width, int height);
// True while frames go through SDL's renderer rather than the window surface.
bool KitTestPutsThroughRenderer();
// True while the renderer is asked to wait for the display's refresh.
bool KitTestVsync();
