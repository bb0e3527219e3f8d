// The kit calls every kit shares: window messages with the pause, presenting with the pacing,
// and the end.
#include "kit_core.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core_parts.h"
#include "kit_log.h"
#include "kit_random.h"
#include "kit_settings.h"
#include "message_overlay.h"
#include "overlay_glyphs.h"
#include "platform/kit.h"
#include "replay_session.h"

KitCore& Core() {
  static KitCore core = {};
  return core;
}

CoreBooks& Books() {
  static CoreBooks books = {};
  return books;
}

bool CorePaused() {
  const KitCore& core = Core();
  return !Settings().alwaysRun && !core.closed && (!core.focused || core.minimised);
}

namespace {

// The book of what the window shows: where it may differ from the back buffer (drawn there, not
// yet put), unless Books().windowLost says it is not known at all.
Damage unshown;
Damage frameDamage;  // where this frame is drawn, gathered before it is

void ForgetWhatIsUnshown() {
  const Surface565& back = Core().back;
  ClearDamage(unshown, back.width, back.height);
}

// Puts the rectangles, and keeps the book: what reached the window is what the back buffer holds.
bool Put(KitCore& core, const RectList& rects, bool followDisplay) {
  bool reached = BackendPut(core.back, core.place, rects, followDisplay);
  if (reached) {
    ForgetWhatIsUnshown();
    Books().windowLost = false;
  }
  return reached;
}

// What a present puts: the whole window where what it shows is not known, else the rectangles of
// the window where it may differ from the back buffer. `drawn` is this frame's damage, which is
// all of it where nothing was left unshown before.
void WhatToPut(const KitCore& core, const RectList& drawn, bool leftBefore, RectList& put) {
  put.count = 0;
  if (Books().windowLost || Books().showEveryFrame) {
    put.rects[put.count++] = WholeWindow(core.place);
    return;
  }
  RectList screen;
  if (leftBefore) DamageRects(unshown, screen);
  const RectList& from = leftBefore ? screen : drawn;
  for (int i = 0; i < from.count; i++) {
    PixelRect window = InWindow(core.place, from.rects[i]);
    if (window.width > 0 && window.height > 0) put.rects[put.count++] = window;
  }
}

// Puts the whole window again, border and all: what it showed was uncovered, restored or resized
// (the back buffer holds the last frame drawn, while paused too).
// The pacing is left as it is: a repaint follows the display where the frames do.
void PutWholeWindow(KitCore& core) {
  Books().windowLost = true;
  if (core.presents == 0) return;  // the first frame is put whole anyway
  RectList whole;
  whole.count = 1;
  whole.rects[0] = WholeWindow(core.place);
  Put(core, whole, Books().pacer.followDisplay && !Books().unpaced);
}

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
  PacerReset(Books().pacer);
}

// The first frame is shown kPacerProbeFrames times, and the times those presents return decide
// whether the display paces: the window shows the program's first picture at once, instead of
// blank frames while the display is measured.
void PutFirstFrameMeasuringTheDisplay(KitCore& core, const RectList& put) {
  double putEnds[kPacerProbeFrames];
  for (int i = 0; i < kPacerProbeFrames; i++) {
    Put(core, put, true);
    putEnds[i] = BackendNow();
    if (i == 0) Log("first frame shown");
  }
  TellOfRefusedSprites();
  PacerStart(Books().pacer, putEnds);
}

// Every later frame: shown when the pacer says, or at the display's refresh.
void PutPacedFrame(KitCore& core, const RectList& put) {
  bool followDisplay = Books().pacer.followDisplay && !Books().unpaced;
  if (!followDisplay && !Books().unpaced) {
    double now = BackendNow(), due = PacerFrameDue(Books().pacer, now);
    if (due > now) BackendSleepUntil(due);
  }
  Put(core, put, followDisplay);
  PacerPut(Books().pacer, BackendNow());
}

// A frame the same as the last one shown is not shown again (the window still shows it), but it
// keeps its slot, so the simulation keeps its speed: by the kit's own clock, even where the
// display paced the frames before; the display takes over again with the next one shown.
void SkipUnchangedFrame() {
  if (!Books().toldSkipping)
    Log("unchanged frames are skipped: the window keeps showing the last one");
  Books().toldSkipping = true;
  if (Books().unpaced) return;
  double now = BackendNow(), due = PacerSkippedFrameDue(Books().pacer, now);
  if (due > now) BackendSleepUntil(due);
}

}  // namespace

void CoreStarted() {
  KitCore& core = Core();
  if (!core.focused) Log("the window did not get the focus at start");
  StartSession();
  Books().pacer = FramePacer{};
  core.presents = 0;
  Books().windowLost = true;
  ForgetWhatIsUnshown();
  Books().toldSkipping = false;
  core.closed = false;
  core.initialised = true;
}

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
    PutWholeWindow(core);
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

// A size event that repeats the window's size (Windows sends one with every restore) changes
// nothing shown.
void CoreWindowSized(int width, int height) {
  ScreenPlace was = Core().place;
  PlaceTheScreen(width, height);
  const ScreenPlace& now = Core().place;
  if (now.windowWidth == was.windowWidth && now.windowHeight == was.windowHeight) return;
  PutWholeWindow(Core());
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

// Draws the frame into the back buffer where it differs from the last one drawn there (all of
// it where that cannot be told, or every frame is drawn whole), the messages over it; `drawn`
// says where.
void DrawTheFrame(KitCore& core, const OverlayText& messages, RectList& drawn) {
  Surface565& back = core.back;
  ClearDamage(frameDamage, back.width, back.height);
  bool whole = Books().showEveryFrame || !FindCallDamage(frameDamage);
  if (whole) {
    drawn.count = 1;
    drawn.rects[0] = {0, 0, back.width, back.height};
  } else {
    AddMessageDamage(messages, frameDamage);
    DamageRects(frameDamage, drawn);
  }
  for (int i = 0; i < drawn.count; i++) {
    RedrawCalls(drawn.rects[i]);
    DrawOverlayLines(messages, back, drawn.rects[i]);
  }
  MessagesDrawn(messages);
  FrameDone();
  SessionFrameDrawn(back, drawn);
}

}  // namespace

void KitPresent() {
  KitCore& core = Core();
  if (!core.initialised) return;
  RectList drawn;
  drawn.count = 0;
  if (core.back.pixels != nullptr) DrawTheFrame(core, MessagesToShow(), drawn);
  bool leftBefore = HasDamage(unshown);
  AddDamage(unshown, drawn);
  if (!HasDamage(unshown) && !Books().windowLost && !Books().showEveryFrame) {
    SkipUnchangedFrame();
  } else {
    RectList put;
    WhatToPut(core, drawn, leftBefore, put);
    if (core.presents == 0) {
      PutFirstFrameMeasuringTheDisplay(core, put);
    } else {
      PutPacedFrame(core, put);
    }
  }
  core.presents++;
  // A replay at its end, or at the first frame that differed: the window closes.
  if (SessionOver()) core.closed = true;
}

namespace {

void ReportStartFailure(const char* reason) {
  char line[1200];
  std::snprintf(line, sizeof line, "%s: cannot start: %s", Settings().title, reason);
  BackendTellUser(line);
}

// Everything KitInit took, released in the reverse order: for KitEnd and for a start-up that
// fails half-way, so that a retry in the same process starts afresh. The exit code the session
// asks for: 1 for a replay that differed.
int ReleaseEverything() {
  KitCore& core = Core();
  int code = EndSession();
  BackendShutdown();
  OverlayGlyphsClose();
  FreeSprites();
  ForgetDrawnFrames();
  core.back = {};
  core.initialised = false;
  core.presents = 0;  // a later KitInit puts nothing before its first frame
  Books().windowLost = true;
  CloseLog();
  BackendReleaseSingleCopy();
  return code;
}

}  // namespace

int KitInit() {
  KitCore& core = Core();
  if (core.initialised) return 0;
  switch (ReadCommandLine()) {
    case StartChoice::Run:
      break;
    case StartChoice::Done:
      std::exit(0);  // nothing was taken yet
    case StartChoice::Refused:
      return -1;
  }
  char note[600] = "";
  SingleCopy copy = BackendTakeSingleCopy(note, sizeof note);
  if (copy == SingleCopy::Refused) {
    ReportStartFailure("another copy is already running");
    return -1;
  }
  OpenLog();
  Log("%s starting (%s)", Settings().title, BackendName());
  const char* everyFrame = std::getenv("QUILLOMARSH_SHOW_EVERY_FRAME");
  Books().showEveryFrame = everyFrame != nullptr && *everyFrame != '\0' && *everyFrame != '0';
  if (Books().showEveryFrame)
    Log("every frame is shown, unchanged or not (QUILLOMARSH_SHOW_EVERY_FRAME)");
  if (LogFolder()[0] != '\0')
    Log("the current directory cannot be written: the log is kept in %s", LogFolder());
  if (copy == SingleCopy::Unavailable) Log("running without the single-copy lock: %s", note);
  if (SessionUnpaced()) Books().unpaced = true;
  if (!OpenSession()) {
    Log("start-up failed");
    ReleaseEverything();
    return -1;
  }
  if (!BackendOpenWindow(core.back)) {
    // The window step logged its reason last; whoever started the program is told it too.
    char reason[1024];
    std::snprintf(reason, sizeof reason, "%s", LastLogLine());
    Log("start-up failed");
    ReportStartFailure(reason);
    ReleaseEverything();
    return -1;
  }
  char face[1024] = "";
  MessagesOpen(BackendSystemOverlayFace(face, sizeof face) ? face : nullptr, Settings().width);
  BackendShowWindow();
  CoreStarted();
  return 0;
}

void CoreDisplayLost(const char* what) {
  Log("the display was lost: %s", what);
  char line[1200];
  std::snprintf(line, sizeof line, "%s: the display was lost: %s", Settings().title, what);
  BackendTellUser(line);
  EndSession();
  Log("ended after %llu frames, with exit code %d", Core().presents, kExitDisplayLost);
  CloseLog();
  BackendReleaseSingleCopy();
  std::_Exit(kExitDisplayLost);
}

void KitEnd() {
  KitCore& core = Core();
  if (core.initialised) {
    Log("shut down after %llu frames", core.presents);
    // A replay that differed ends the process with 1, once everything is released.
    if (int code = ReleaseEverything(); code != 0) BackendExit(code);
    return;
  }
  CloseLog();
  BackendReleaseSingleCopy();
}
