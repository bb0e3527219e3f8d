// The Win32 kit's presentation: the blit to the window, the compositor's DwmFlush where it holds
// 60 Hz, and the clock the shared pacer keeps, with a high-resolution waitable timer for its waits.
#include <dwmapi.h>

#include "platform/win32/win32_kit.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace {

// DwmFlush returns once the compositor has shown a frame; without composition it would return
// at once, so it is called only where composition runs (the pacer measures the rest).
void WaitForCompositor() {
  BOOL composition = FALSE;
  if (SUCCEEDED(DwmIsCompositionEnabled(&composition)) && composition) DwmFlush();
}

}  // namespace

namespace {

// One rectangle of the window: the black beside the screen, and the screen's pixels under it from
// the back buffer's DIB, enlarged pixel by pixel.
void PutRect(HDC dc, HDC memoryDc, const Surface565& back, const ScreenPlace& place,
             const PixelRect& rect) {
  WindowParts parts = PartsOf(place, back.width, back.height, rect);
  for (int i = 0; i < parts.borders; i++) {
    const PixelRect& b = parts.border[i];
    PatBlt(dc, b.left, b.top, b.width, b.height, BLACKNESS);
  }
  const PixelRect& s = parts.screen;
  const PixelRect& d = parts.device;
  if (d.width <= 0 || d.height <= 0) return;
  if (place.scale == 1) {
    BitBlt(dc, d.left, d.top, d.width, d.height, memoryDc, s.left, s.top, SRCCOPY);
    return;
  }
  SetStretchBltMode(dc, COLORONCOLOR);  // never blended
  StretchBlt(dc, d.left, d.top, s.width * place.scale, s.height * place.scale, memoryDc, s.left,
             s.top, s.width, s.height, SRCCOPY);
}

}  // namespace

double BackendNow() {
  static LARGE_INTEGER frequency = {};
  if (frequency.QuadPart == 0) QueryPerformanceFrequency(&frequency);
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

void BackendSleepUntil(double seconds) {
  winkit::State& kit = winkit::Kit();
  if (kit.timer == nullptr) {
    kit.timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                       TIMER_ALL_ACCESS);
  }
  if (kit.timer == nullptr) kit.timer = CreateWaitableTimerW(nullptr, TRUE, nullptr);
  double wait = seconds - BackendNow();
  if (wait <= 0 || kit.timer == nullptr) return;
  LARGE_INTEGER due;
  due.QuadPart = -static_cast<LONGLONG>(wait * 1e7);  // relative, in 100 ns units
  if (SetWaitableTimer(kit.timer, &due, 0, nullptr, nullptr, FALSE)) {
    WaitForSingleObject(kit.timer, INFINITE);
  }
}

bool BackendPut(const Surface565& back, const ScreenPlace& place, const RectList& rects,
                bool followDisplay) {
  winkit::State& kit = winkit::Kit();
  if (followDisplay) WaitForCompositor();
  if (kit.window == nullptr) return false;
  HDC dc = GetDC(kit.window);
  if (dc == nullptr) return false;
  for (int i = 0; i < rects.count; i++)
    PutRect(dc, kit.memoryDc, back, place, rects.rects[i]);
  ReleaseDC(kit.window, dc);
  GdiFlush();  // the blits are done before the next frame writes the pixels directly
  return true;
}
