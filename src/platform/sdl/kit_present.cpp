// The SDL kit's presentation: the overlay, the upload of the back buffer, and the 60 Hz pacing.
//
// The renderer is asked for vsync, but SDL reports vsync even where it only fakes it (software
// renderer, virtual X servers, the dummy driver), so the kit keeps its own deadline clock and
// hands the pacing to the display only where blank presents at start are seen to block for the
// refresh.
#include <algorithm>
#include <chrono>
#include <thread>

#include "../kit.h"
#include "kit_sdl.h"

namespace sdlkit {
namespace {

constexpr int kProbeFrames = 6;    // blank presents at start that measure the display
constexpr int kSampleFrames = 60;  // frames per check while following the display
// Presents that come 58 to 62 times a second already hold 60 Hz; anything else (a throttle of
// the software GL, a 75 Hz display) does not.
constexpr double kShortestPacedInterval = 1.0 / 62.0;
constexpr double kLongestPacedInterval = 1.0 / 58.0;
constexpr double kSpinSeconds = 0.0003;  // the end of a wait is spun, the rest is slept

double Seconds(std::uint64_t ticks) {
  return static_cast<double>(ticks) / static_cast<double>(SDL_GetPerformanceFrequency());
}

std::uint64_t Ticks(double seconds) {
  return static_cast<std::uint64_t>(seconds * static_cast<double>(SDL_GetPerformanceFrequency()));
}

// While following the display: if presents come faster than the refresh after all, the
// vsync was not real; from then on the kit keeps its own clock.
void CheckDisplayStillPaces(Pacing& pacing) {
  double interval = pacing.intervalSeconds / pacing.sampleFrames;
  if (interval < kShortestPacedInterval) {
    pacing.followDisplay = false;
    pacing.resetDeadline = true;
    Log("pacing: presents came every %.2f ms; keeping our own 60 Hz clock", interval * 1000);
  }
  pacing.sampleFrames = 0;
  pacing.intervalSeconds = 0;
}

}  // namespace

void ProbeDisplayPacing() {
  State& kit = Kit();
  SDL_SetRenderDrawColor(kit.renderer, 0, 0, 0, 255);
  double intervals[kProbeFrames - 1];
  std::uint64_t last = 0;
  for (int i = 0; i < kProbeFrames; i++) {
    SDL_RenderClear(kit.renderer);
    SDL_RenderPresent(kit.renderer);
    std::uint64_t now = SDL_GetPerformanceCounter();
    if (i > 0) intervals[i - 1] = Seconds(now - last);
    last = now;
  }
  std::sort(intervals, intervals + kProbeFrames - 1);
  double median = intervals[(kProbeFrames - 1) / 2];
  Pacing& pacing = kit.pacing;
  bool unpaced = pacing.unpaced;
  pacing = Pacing{};
  pacing.unpaced = unpaced;
  pacing.followDisplay = median >= kShortestPacedInterval && median <= kLongestPacedInterval;
  pacing.resetDeadline = true;
  Log("pacing: blank presents came every %.2f ms; %s", median * 1000,
      pacing.followDisplay ? "following the display's vsync" : "keeping our own 60 Hz clock");
}

void ResetPacing() {
  Pacing& pacing = Kit().pacing;
  pacing.resetDeadline = true;
  pacing.lastPresentEnd = 0;
  pacing.sampleFrames = 0;
  pacing.intervalSeconds = 0;
}

// Sleeps until the frame's deadline; a frame that is late starts the clock afresh rather than
// letting the next frames hurry to catch up.
void WaitForFrameDeadline() {
  Pacing& pacing = Kit().pacing;
  std::uint64_t now = SDL_GetPerformanceCounter();
  std::uint64_t period = Ticks(kFrameSeconds);
  if (pacing.resetDeadline || now > pacing.deadline + period) {
    pacing.deadline = now;
    pacing.resetDeadline = false;
  }
  if (now < pacing.deadline) {
    double remaining = Seconds(pacing.deadline - now);
    if (remaining > kSpinSeconds) {
      std::this_thread::sleep_for(std::chrono::duration<double>(remaining - kSpinSeconds));
    }
    while (SDL_GetPerformanceCounter() < pacing.deadline) {
    }
  }
  pacing.deadline += period;
}

void MeasurePresent(std::uint64_t ended) {
  Pacing& pacing = Kit().pacing;
  if (pacing.followDisplay && pacing.lastPresentEnd != 0) {
    pacing.intervalSeconds += Seconds(ended - pacing.lastPresentEnd);
    if (++pacing.sampleFrames == kSampleFrames) CheckDisplayStillPaces(pacing);
  }
  pacing.lastPresentEnd = ended;
}

}  // namespace sdlkit

void KitPresent() {
  sdlkit::State& kit = sdlkit::Kit();
  if (!kit.initialised) return;
  sdlkit::DrawOverlay();
  SDL_UpdateTexture(kit.screenTexture, nullptr, kit.back->pixels, kit.back->pitch);
  SDL_RenderCopy(kit.renderer, kit.screenTexture, nullptr, nullptr);
  if (!kit.pacing.followDisplay && !kit.pacing.unpaced) sdlkit::WaitForFrameDeadline();
  SDL_RenderPresent(kit.renderer);
  sdlkit::MeasurePresent(SDL_GetPerformanceCounter());
  if (kit.presents++ == 0) sdlkit::Log("first frame shown");
}
