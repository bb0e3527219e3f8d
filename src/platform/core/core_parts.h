// What the parts of the core call of each other, and no kit: the pause and the start, the
// window's book, and the recorded drawing calls with their damage.
#pragma once

#include "platform/core/frame/damage.h"
#include "platform/core/frame/frame_pacer.h"
#include "platform/core/text/overlay_text.h"

// The core's own bookkeeping of the frames, which no kit reads.
struct CoreBooks {
  FramePacer pacer;
  bool windowLost;      // what the window shows is not known (a new, uncovered, restored or resized
                        // window, whose put did not reach it yet): it is put whole
  bool showEveryFrame;  // QUILLOMARSH_SHOW_EVERY_FRAME: every frame is drawn and put whole
  bool toldSkipping;    // the log has said that unchanged frames are skipped
  bool toldShown;       // the log has said that a frame reached the window
  bool unpaced;         // benchmarks and tests: frames as fast as they come
};

CoreBooks& Books();

// While the window is inactive or minimised, unless the program asked to always run.
bool CorePaused();
// Puts the whole window again, border and all: what it showed was uncovered, restored or resized
// (the back buffer holds the last frame drawn, while paused too). Before the first frame, only
// marks it to be put whole.
void PutWholeWindow();
// The window shows what the back buffer holds: nothing is left to put.
void ForgetWhatIsUnshown();
// At the end of KitInit, once the window shows and the kit knows whether it has the focus:
// starts the session (the file to record to emptied, the random numbers seeded) and marks the
// kit running; false, told, where the recording cannot begin. The first KitPresent measures the
// display (it shows the first frame kPacerProbeFrames times) and puts the whole window.
bool CoreStarted();

// Adds to `damage` where this frame's calls may draw other pixels than the back buffer holds:
// the calls that differ from those it was drawn with, each where it may write. False where the
// frame is drawn whole instead: its first call does not cover the screen, the calls of the frame
// before are not all known, or this frame made more than are kept.
bool FindCallDamage(Damage& damage);
// Draws this frame's calls again inside `clip`, over the back buffer, which still holds the last
// frame drawn (calls drawn as they came, past those kept, are not drawn again).
void RedrawCalls(const PixelRect& clip);
// Draws the calls made so far into the back buffer at once, where it is read back before the
// frame is shown; the frame's later calls are then drawn as they come.
void DrawCallsSoFar();
// This frame's calls become those the back buffer holds.
void FrameDone();
// Forgets the calls the back buffer was drawn with and this frame's: the next frame is drawn
// whole. For the same, and for a back buffer drawn anew.
void ForgetDrawnFrames();
