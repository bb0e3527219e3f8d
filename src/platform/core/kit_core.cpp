// The kit calls every kit shares: window messages with the pause, presenting with the pacing,
// and the end.
#include "kit_core.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "kit_log.h"
#include "kit_random.h"
#include "kit_settings.h"
#include "message_overlay.h"
#include "overlay_glyphs.h"
#include "platform/kit.h"

KitCore& Core() {
  static KitCore core = {};
  return core;
}

bool CorePaused() {
  const KitCore& core = Core();
  return !Settings().alwaysRun && !core.closed && (!core.focused || core.minimised);
}

namespace {

std::vector<std::uint16_t> windowCopyPixels;  // Core().windowCopy's, made with the window

// Holds the caller while paused, blocked on the window system: no frame runs, no time is spent.
void HoldWhilePaused() {
  if (!CorePaused()) return;
  // The frame numbers (frames shown so far) show that no frame ran in between.
  Log("paused: window %s at frame %llu", Core().minimised ? "minimised" : "inactive",
      Core().presents);
  double started = BackendNow();
  while (CorePaused()) {
    if (!BackendWaitForEvent()) {
      Log("the window system went away");
      Core().closed = true;  // nothing more will come to end the pause
    }
  }
  Log("%s after %.1f s at frame %llu", Core().closed ? "closed while paused" : "resumed",
      BackendNow() - started, Core().presents);
  PacerReset(Core().pacer);
  Core().showNext = true;
}

// The first frame is shown kPacerProbeFrames times, and the times those presents return decide
// whether the display paces: the window shows the program's first picture at once, instead of
// blank frames while the display is measured. True if one of them reached the window.
bool ShowFirstFrameMeasuringTheDisplay(KitCore& core, const ChangedArea& changed) {
  double presentEnds[kPacerProbeFrames];
  bool reached = false;
  for (int i = 0; i < kPacerProbeFrames; i++) {
    reached = BackendShowFrame(true, changed) || reached;
    presentEnds[i] = BackendNow();
    if (i == 0) Log("first frame shown");
  }
  TellOfRefusedSprites();
  PacerStart(core.pacer, presentEnds);
  return reached;
}

// Every later frame: shown when the pacer says, or at the display's refresh.
bool ShowPacedFrame(KitCore& core, const ChangedArea& changed) {
  bool followDisplay = core.pacer.followDisplay && !core.unpaced;
  if (!followDisplay && !core.unpaced) {
    double now = BackendNow(), due = PacerFrameDue(core.pacer, now);
    if (due > now) BackendSleepUntil(due);
  }
  bool reached = BackendShowFrame(followDisplay, changed);
  PacerPresented(core.pacer, BackendNow());
  return reached;
}

// A frame the same as the last one shown is not shown again (the window still shows it), but it
// keeps its slot, so the simulation keeps its speed: by the kit's own clock, even where the
// display paced the frames before; the display takes over again with the next one shown.
void SkipUnchangedFrame(KitCore& core) {
  if (!core.toldSkipping)
    Log("unchanged frames are skipped: the window keeps showing the last one");
  core.toldSkipping = true;
  if (core.unpaced) return;
  double now = BackendNow(), due = PacerSkippedFrameDue(core.pacer, now);
  if (due > now) BackendSleepUntil(due);
}

}  // namespace

void CoreStarted() {
  KitCore& core = Core();
  if (!core.focused) Log("the window did not get the focus at start");
  SeedKitRandom();
  core.pacer = FramePacer{};
  core.presents = 0;
  core.shown = 0;
  core.showNext = false;
  core.toldSkipping = false;
  core.closed = false;
  core.initialised = true;
}

void CoreWindowEvent(WindowEvent event) {
  KitCore& core = Core();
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
  // What the window system uncovered is drawn again from the last frame at once: while paused
  // no frame comes, and even running none comes while the system holds the loop in its own
  // (Windows does, while a window is dragged).
  bool uncovered = event == WindowEvent::Uncovered || event == WindowEvent::Restored;
  if (uncovered && core.presents > 0) BackendShowLastFrame();
  if (uncovered) core.showNext = true;
}

namespace {

void PlaceTheScreen(int width, int height) {
  KitCore& core = Core();
  ScreenPlace was = core.place;
  core.place = PlaceScreen(Settings().width, Settings().height, width, height);
  if (core.place.scale != was.scale) {
    Log("the screen is shown at %dx in a %d x %d window", core.place.scale, width, height);
  }
  core.showNext = true;
}

}  // namespace

void CoreWindowSized(int width, int height) {
  PlaceTheScreen(width, height);
  if (Core().presents > 0) BackendShowLastFrame();
}

const ScreenPlace& CoreScreenPlace(int width, int height) {
  KitCore& core = Core();
  if (width != core.place.windowWidth || height != core.place.windowHeight) {
    PlaceTheScreen(width, height);
  }
  return core.place;
}

KitPointer ScreenPixelAt(int windowX, int windowY) {
  const ScreenPlace& place = Core().place;
  int scale = std::max(place.scale, 1);
  auto along = [scale](int at, int from) {
    return static_cast<int>(std::floor(static_cast<double>(at - from) / scale));
  };
  return {along(windowX, place.left), along(windowY, place.top)};
}

int KitSetDrawTargetBack() {
  return Core().initialised && Core().back.pixels != nullptr ? 0 : 1;
}

int KitPumpMessages() {
  KitCore& core = Core();
  if (!core.initialised) return 1;
  BackendPollEvents();
  // A window that starts without the focus (a desktop's focus-stealing prevention, a page loaded
  // in the background) shows its first frame before it pauses, rather than staying black.
  if (core.presents > 0) HoldWhilePaused();
  return core.closed ? 1 : 0;
}

namespace {

// What the finished frame changes in the window: all of it until a frame has reached the window,
// every frame where all are shown, and where there are no pixels to compare.
void FindWhatChanged(const KitCore& core, ChangedArea& changed) {
  if (core.shown == 0 || core.showEveryFrame || core.back.pixels == nullptr)
    changed = WholeScreen(core.back);
  else
    FindChangedArea(core.back, core.windowCopy, changed);
}

}  // namespace

void KitPresent() {
  KitCore& core = Core();
  if (!core.initialised) return;
  const OverlayText& messages = MessagesToShow();
  bool repeated = core.presents > 0 && !core.showNext && !core.showEveryFrame &&
                  FrameRepeatsLastShown() && MessagesAsLastShown(messages);
  bool reached = true;
  ChangedArea changed;
  changed.count = 0;
  if (!repeated) {
    DrawFrame();
    DrawOverlayLines(messages, core.back);
    MessagesShown(messages);
    FindWhatChanged(core, changed);
  }
  if (changed.count == 0) {
    SkipUnchangedFrame(core);
  } else {
    reached = core.presents == 0 ? ShowFirstFrameMeasuringTheDisplay(core, changed)
                                 : ShowPacedFrame(core, changed);
    if (reached) {
      CopyChangedArea(core.back, core.windowCopy, changed);
      core.shown++;
    }
  }
  FrameDone();
  core.showNext = !reached;  // what did not reach the window is shown with the next frame
  core.presents++;
}

namespace {

void ReportStartFailure(const char* reason) {
  char line[1200];
  std::snprintf(line, sizeof line, "%s: cannot start: %s", Settings().title, reason);
  BackendTellUser(line);
}

// Everything KitInit took, released in the reverse order: for KitEnd and for a start-up that
// fails half-way, so that a retry in the same process starts afresh.
void ReleaseEverything() {
  KitCore& core = Core();
  BackendShutdown();
  OverlayGlyphsClose();
  FreeSprites();
  core.back = {};
  core.windowCopy = {};
  windowCopyPixels.clear();
  windowCopyPixels.shrink_to_fit();
  core.initialised = false;
  CloseLog();
  BackendReleaseSingleCopy();
}

}  // namespace

int KitInit() {
  KitCore& core = Core();
  if (core.initialised) return 0;
  char note[600] = "";
  SingleCopy copy = BackendTakeSingleCopy(note, sizeof note);
  if (copy == SingleCopy::Refused) {
    ReportStartFailure("another copy is already running");
    return -1;
  }
  OpenLog();
  Log("%s starting (%s)", Settings().title, BackendName());
  const char* everyFrame = std::getenv("QUILLOMARSH_SHOW_EVERY_FRAME");
  core.showEveryFrame = everyFrame != nullptr && *everyFrame != '\0' && *everyFrame != '0';
  if (core.showEveryFrame)
    Log("every frame is shown, unchanged or not (QUILLOMARSH_SHOW_EVERY_FRAME)");
  if (LogFolder()[0] != '\0')
    Log("the current directory cannot be written: the log is kept in %s", LogFolder());
  if (copy == SingleCopy::Unavailable) Log("running without the single-copy lock: %s", note);
  if (!BackendOpenWindow(core.back)) {
    // The window step logged its reason last; whoever started the program is told it too.
    char reason[1024];
    std::snprintf(reason, sizeof reason, "%s", LastLogLine());
    Log("start-up failed");
    ReportStartFailure(reason);
    ReleaseEverything();
    return -1;
  }
  windowCopyPixels.assign(static_cast<std::size_t>(core.back.width) * core.back.height, 0);
  core.windowCopy = {windowCopyPixels.data(), core.back.width, core.back.height, core.back.width};
  char face[1024] = "";
  OverlayGlyphsOpen(BackendSystemOverlayFace(face, sizeof face) ? face : nullptr, Settings().width);
  BackendShowWindow();
  CoreStarted();
  return 0;
}

void CoreDisplayLost(const char* what) {
  Log("the display was lost: %s", what);
  char line[1200];
  std::snprintf(line, sizeof line, "%s: the display was lost: %s", Settings().title, what);
  BackendTellUser(line);
  Log("ended after %llu frames, with exit code %d", Core().presents, kExitDisplayLost);
  CloseLog();
  BackendReleaseSingleCopy();
  std::_Exit(kExitDisplayLost);
}

void KitEnd() {
  KitCore& core = Core();
  if (core.initialised) {
    Log("shut down after %llu frames", core.presents);
    ReleaseEverything();
    return;
  }
  CloseLog();
  BackendReleaseSingleCopy();
}
