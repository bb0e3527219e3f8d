// The Win32 kit's presentation: the blit to the window, the compositor's DwmFlush where it holds
// 60 Hz, and the clock the shared pacer keeps, with a high-resolution waitable timer for its waits.
#include <dwmapi.h>

#include "kit_win32.h"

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

namespace winkit {

namespace {

// One screen rectangle of the back buffer into its place, enlarged pixel by pixel.
void PutRect(HDC dc, const ScreenPlace& place, const PixelRect& r) {
  State& kit = Kit();
  int scale = place.scale;
  int left = place.left + r.left * scale, top = place.top + r.top * scale;
  if (scale == 1) {
    BitBlt(dc, left, top, r.width, r.height, kit.memoryDc, r.left, r.top, SRCCOPY);
    return;
  }
  SetStretchBltMode(dc, COLORONCOLOR);  // never blended
  StretchBlt(dc, left, top, r.width * scale, r.height * scale, kit.memoryDc, r.left, r.top, r.width,
             r.height, SRCCOPY);
}

}  // namespace

void ShowBackBuffer(HDC dc, const ChangedArea* changed) {
  State& kit = Kit();
  RECT client;
  GetClientRect(kit.window, &client);
  const ScreenPlace& place = CoreScreenPlace(client.right, client.bottom);
  if (changed != nullptr) {
    for (int i = 0; i < changed->count; i++)
      PutRect(dc, place, changed->rects[i]);
    return;
  }
  int width = Settings().width, height = Settings().height;
  int shownWidth = width * place.scale, shownHeight = height * place.scale;
  // The black around the screen: four bands, each empty where the screen fills the window.
  int right = place.left + shownWidth, bottom = place.top + shownHeight;
  PatBlt(dc, 0, 0, client.right, place.top, BLACKNESS);
  PatBlt(dc, 0, bottom, client.right, client.bottom - bottom, BLACKNESS);
  PatBlt(dc, 0, place.top, place.left, shownHeight, BLACKNESS);
  PatBlt(dc, right, place.top, client.right - right, shownHeight, BLACKNESS);
  PutRect(dc, place, {0, 0, width, height});
}

}  // namespace winkit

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

bool BackendShowFrame(bool followDisplay, const ChangedArea& changed) {
  winkit::State& kit = winkit::Kit();
  if (followDisplay) WaitForCompositor();
  if (kit.window == nullptr) return false;
  HDC dc = GetDC(kit.window);
  if (dc == nullptr) return false;
  // A window that has never been put whole (its first frame) gets its border too.
  winkit::ShowBackBuffer(dc, kit.bordered ? &changed : nullptr);
  kit.bordered = true;
  ReleaseDC(kit.window, dc);
  GdiFlush();  // the blits are done before the next frame writes the pixels directly
  return true;
}
