// The Win32 kit's presentation: the overlay, the blit to the window, and the 60 Hz pacing by the
// compositor's DwmFlush where it holds 60 Hz, by a high-resolution waitable timer otherwise.
#include <dwmapi.h>

#include <algorithm>

#include "../kit.h"
#include "kit_win32.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace winkit {
namespace {

constexpr int kProbeFrames = 4;
constexpr double kShortestPacedInterval = 1.0 / 62.0;
constexpr double kLongestPacedInterval = 1.0 / 58.0;

std::int64_t Now() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

double Seconds(std::int64_t ticks) {
  return static_cast<double>(ticks) / static_cast<double>(Kit().frequency.QuadPart);
}

}  // namespace

void ShowBackBuffer(HDC dc) {
  State& kit = Kit();
  RECT client;
  GetClientRect(kit.window, &client);
  SetStretchBltMode(dc, COLORONCOLOR);  // enlarged pixel by pixel, never blended
  StretchBlt(dc, 0, 0, client.right, client.bottom, kit.memoryDc, 0, 0, Settings().width,
             Settings().height, SRCCOPY);
}

// DwmFlush returns once the compositor has shown a frame; where that happens at 60 Hz it paces
// the program, but it may return at once (no composition, some emulations), so it is measured.
void ProbeDisplayPacing() {
  State& kit = Kit();
  QueryPerformanceFrequency(&kit.frequency);
  BOOL composition = FALSE;
  double median = 0;
  if (SUCCEEDED(DwmIsCompositionEnabled(&composition)) && composition) {
    double intervals[kProbeFrames - 1];
    std::int64_t last = Now();
    for (int i = 0; i < kProbeFrames; i++) {
      DwmFlush();
      std::int64_t now = Now();
      if (i > 0) intervals[i - 1] = Seconds(now - last);
      last = now;
    }
    std::sort(intervals, intervals + kProbeFrames - 1);
    median = intervals[(kProbeFrames - 1) / 2];
  }
  kit.followDwm = median >= kShortestPacedInterval && median <= kLongestPacedInterval;
  kit.timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                     TIMER_ALL_ACCESS);
  if (kit.timer == nullptr) kit.timer = CreateWaitableTimerW(nullptr, TRUE, nullptr);
  kit.resetDeadline = true;
  Log("pacing: %s", kit.followDwm ? "following the compositor (DwmFlush)"
                                  : "keeping our own 60 Hz clock (waitable timer)");
}

// Waits for the frame's deadline on the timer; a late frame starts the clock afresh.
void WaitForFrame() {
  State& kit = Kit();
  if (kit.followDwm) {
    DwmFlush();
    return;
  }
  std::int64_t period = kit.frequency.QuadPart / 60;
  std::int64_t now = Now();
  if (kit.resetDeadline || now > kit.deadline + period) {
    kit.deadline = now;
    kit.resetDeadline = false;
  }
  if (now < kit.deadline && kit.timer != nullptr) {
    LARGE_INTEGER due;
    due.QuadPart = -static_cast<LONGLONG>(Seconds(kit.deadline - now) * 1e7);  // 100 ns units
    if (SetWaitableTimer(kit.timer, &due, 0, nullptr, nullptr, FALSE)) {
      WaitForSingleObject(kit.timer, INFINITE);
    }
  }
  kit.deadline += period;
}

}  // namespace winkit

void KitPresent() {
  winkit::State& kit = winkit::Kit();
  if (!kit.initialised) return;
  winkit::DrawOverlay();
  winkit::WaitForFrame();
  if (kit.window != nullptr) {
    HDC dc = GetDC(kit.window);
    winkit::ShowBackBuffer(dc);
    ReleaseDC(kit.window, dc);
  }
  if (kit.presents++ == 0) winkit::Log("first frame shown");
}
