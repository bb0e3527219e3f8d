// The window's events as the kits report them, the pause they decide, and the screen's place in
// the window.
#include <algorithm>
#include <cmath>

#include "platform/core/backend.h"
#include "platform/core/core_parts.h"
#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "platform/kit.h"

bool CorePaused() {
  const KitCore& core = Core();
  return !Settings().alwaysRun && !core.closed && (!core.focused || core.minimised);
}

namespace {

// Whether the loop is held: while paused, and before the first frame only while minimised. A
// window that starts without the focus (a desktop's focus-stealing prevention, a page loaded in
// the background) shows its first frame before it pauses, rather than staying black; one that
// starts minimised (a window manager's rule) shows nothing, and its first frame waits until it
// is restored.
bool Held() {
  return CorePaused() && (Core().presents > 0 || Core().minimised);
}

// Holds the caller while held, blocked on the window system: no frame runs, no time is spent.
void HoldWhilePaused() {
  if (!Held()) return;
  // The frame numbers (frames shown so far) show that no frame ran in between.
  Log("paused: window %s at frame %llu", Core().minimised ? "minimised" : "inactive",
      Core().presents);
  double started = BackendNow();
  while (Held()) {
    if (!BackendWaitForEvent()) {
      Log("the window system went away");
      Core().closed = true;  // nothing more will come to end the pause
    }
  }
  Log("%s after %.1f s at frame %llu", Core().closed ? "closed while paused" : "resumed",
      BackendNow() - started, Core().presents);
  PacerReset(Books().pacer);
}

}  // namespace

void CoreWindowEvent(WindowEvent event) {
  KitCore& core = Core();
  bool wasMinimised = core.minimised;
  switch (event) {
    case WindowEvent::FocusGained:
      core.focused = true;
      break;
    case WindowEvent::FocusLost:
      core.focused = false;
      break;
    case WindowEvent::Minimised:
      core.minimised = true;
      break;
    case WindowEvent::Restored:
      core.minimised = false;
      break;
    case WindowEvent::Closed:
      core.closed = true;
      break;
    case WindowEvent::Uncovered:
      break;
  }
  // What the window system uncovered is put again from the back buffer at once: while paused
  // no frame comes, and even running none comes while the system holds the loop in its own
  // (Windows does, while a window is dragged). A window restored from minimised lost its
  // pixels; one that was not minimised (Windows says "restored" with every activation) did not.
  if (event == WindowEvent::Uncovered || (event == WindowEvent::Restored && wasMinimised))
    PutWholeWindow();
}

namespace {

void PlaceTheScreen(int width, int height) {
  KitCore& core = Core();
  ScreenPlace was = core.place;
  core.place = PlaceScreen(Settings().width, Settings().height, width, height);
  if (core.place.scale != was.scale) {
    Log("the screen is shown at %dx in a %d x %d window", core.place.scale, width, height);
  }
}

}  // namespace

// A report of the size the window had before is no repeat: the window may have been another
// size since the last (resized away and back between two polls, SDL keeping only the newest
// size event), and a window system gives a resized window a new, blank picture.
void CoreWindowSized(int width, int height) {
  PlaceTheScreen(width, height);
  PutWholeWindow();
}

KitPointer ScreenPixelAt(int windowX, int windowY) {
  const ScreenPlace& place = Core().place;
  int scale = std::max(place.scale, 1);
  auto along = [scale](int at, int from) {
    return static_cast<int>(std::floor(static_cast<double>(at - from) / scale));
  };
  return {along(windowX, place.left), along(windowY, place.top)};
}

int KitPumpMessages() {
  KitCore& core = Core();
  if (!core.initialised) return 1;
  BackendPollEvents();
  HoldWhilePaused();
  return core.closed ? 1 : 0;
}
