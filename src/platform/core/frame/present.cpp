// Presenting a frame: drawn into the back buffer where it changed, the messages over it, and
// put where the window may differ from it, when the pacer says.
#include "platform/core/backend.h"
#include "platform/core/core_parts.h"
#include "platform/core/frame/damage.h"
#include "platform/core/image/sprites.h"
#include "platform/core/log.h"
#include "platform/core/replay/replay_session.h"
#include "platform/core/text/message_overlay.h"
#include "platform/core/text/overlay_glyphs.h"
#include "platform/kit.h"

namespace {

// The book of what the window shows: where it may differ from the back buffer (drawn there, not
// yet put), unless Books().windowLost says it is not known at all.
Damage unshown;
Damage frameDamage;  // where this frame is drawn, gathered before it is

}  // namespace

void ForgetWhatIsUnshown() {
  const Surface565& back = Core().back;
  ClearDamage(unshown, back.width, back.height);
}

namespace {

// Puts the rectangles, and keeps the book: what reached the window is what the back buffer holds.
// The first frame is told shown once one reached a window the window system shows.
bool Put(KitCore& core, const RectList& rects, bool followDisplay) {
  bool reached = BackendPut(core.back, core.place, rects, followDisplay);
  if (reached) {
    ForgetWhatIsUnshown();
    Books().windowLost = false;
    if (!Books().toldShown) Log("first frame shown");
    Books().toldShown = true;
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

// The first frame is shown kPacerProbeFrames times, and the times those presents return decide
// whether the display paces: the window shows the program's first picture at once, instead of
// blank frames while the display is measured.
void PutFirstFrameMeasuringTheDisplay(KitCore& core, const RectList& put) {
  double putEnds[kPacerProbeFrames];
  for (int i = 0; i < kPacerProbeFrames; i++) {
    Put(core, put, true);
    putEnds[i] = BackendNow();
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

// The pacing is left as it is: a repaint follows the display where the frames do.
void PutWholeWindow() {
  KitCore& core = Core();
  Books().windowLost = true;
  if (core.presents == 0) return;  // the first frame is put whole anyway
  RectList whole;
  whole.count = 1;
  whole.rects[0] = WholeWindow(core.place);
  Put(core, whole, Books().pacer.followDisplay && !Books().unpaced);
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
