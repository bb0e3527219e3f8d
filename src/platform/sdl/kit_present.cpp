// The SDL kit's presentation: the upload of the back buffer, the present, and the clock the
// shared pacer keeps.
//
// The renderer is asked for vsync, but SDL reports vsync even where it only fakes it (software
// renderer, virtual X servers, the dummy driver), so the core measures presents and waits by
// its own clock unless they are seen to wait for the refresh.
#include <chrono>
#include <thread>

#include "kit_sdl.h"

namespace {

using Clock = std::chrono::steady_clock;

const Clock::time_point clockStart = Clock::now();

}  // namespace

double BackendNow() {
  return std::chrono::duration<double>(Clock::now() - clockStart).count();
}

void BackendSleepUntil(double seconds) {
  // An absolute deadline: the timer wakes the thread within a fraction of a millisecond of it.
  std::this_thread::sleep_until(clockStart + std::chrono::duration_cast<Clock::duration>(
                                                 std::chrono::duration<double>(seconds)));
}

void BackendShowFrame(bool) {
  sdlkit::State& kit = sdlkit::Kit();
  SDL_UpdateTexture(kit.screenTexture, nullptr, kit.back->pixels, kit.back->pitch);
  SDL_RenderCopy(kit.renderer, kit.screenTexture, nullptr, nullptr);
  SDL_RenderPresent(kit.renderer);  // waits for the refresh where vsync is real
}
