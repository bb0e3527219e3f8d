// The SDL kit's presentation: the overlay, the upload of the back buffer, and the 60 Hz pacing.
//
// The renderer is asked for vsync, but SDL reports vsync even where it only fakes it (software
// renderer, virtual X servers, the dummy driver), so the kit keeps its own deadline clock and
// hands the pacing to the display only once presents are seen to block for the refresh.
#include <chrono>
#include <thread>

#include "../kit.h"
#include "kit_sdl.h"

namespace sdlkit {
namespace {

constexpr int kSampleFrames = 60;              // frames per verdict on the display's pacing
constexpr double kBlockingPresent = 0.25;      // of a frame: a present that blocks this long paces
constexpr double kFastInterval = 0.8;          // of a frame: presents this close are not paced
constexpr double kSpinSeconds = 0.0003;        // the end of a wait is spun, the rest is slept

double Seconds(std::uint64_t ticks) {
  return static_cast<double>(ticks) / static_cast<double>(SDL_GetPerformanceFrequency());
}

std::uint64_t Ticks(double seconds) {
  return static_cast<std::uint64_t>(seconds * static_cast<double>(SDL_GetPerformanceFrequency()));
}

void Judge(Pacing& pacing) {
  double blocked = pacing.blockedSeconds / pacing.sampleFrames;
  double interval = pacing.intervalSeconds / pacing.sampleFrames;
  bool wasFollowing = pacing.followDisplay;
  if (!pacing.followDisplay && blocked > kBlockingPresent * kFrameSeconds) {
    pacing.followDisplay = true;
  } else if (pacing.followDisplay && interval < kFastInterval * kFrameSeconds) {
    pacing.followDisplay = false;
    pacing.resetDeadline = true;
  }
  if (!pacing.reported || wasFollowing != pacing.followDisplay) {
    Log("pacing: presents block %.2f ms, one every %.2f ms; %s", blocked * 1000, interval * 1000,
        pacing.followDisplay ? "following the display's vsync" : "keeping our own 60 Hz clock");
    pacing.reported = true;
  }
  pacing.sampleFrames = 0;
  pacing.blockedSeconds = 0;
  pacing.intervalSeconds = 0;
}

}  // namespace

void ResetPacing() {
  Pacing& pacing = Kit().pacing;
  pacing.resetDeadline = true;
  pacing.lastPresentEnd = 0;
  pacing.sampleFrames = 0;
  pacing.blockedSeconds = 0;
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

void MeasurePresent(std::uint64_t started, std::uint64_t ended) {
  Pacing& pacing = Kit().pacing;
  if (pacing.lastPresentEnd != 0) {
    pacing.blockedSeconds += Seconds(ended - started);
    pacing.intervalSeconds += Seconds(ended - pacing.lastPresentEnd);
    if (++pacing.sampleFrames == kSampleFrames) Judge(pacing);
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
  if (!kit.pacing.followDisplay) sdlkit::WaitForFrameDeadline();
  std::uint64_t started = SDL_GetPerformanceCounter();
  SDL_RenderPresent(kit.renderer);
  sdlkit::MeasurePresent(started, SDL_GetPerformanceCounter());
  kit.presents++;
}
