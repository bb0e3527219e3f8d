// Holding the frames at 60 a second on every kit: by the display's own refresh where puts are
// seen to come 58 to 62 times a second, by the kit's own deadline clock everywhere else (a 75 or
// 144 Hz display, a renderer that only pretends to wait), so the simulation keeps its speed.
#pragma once

constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr int kPacerProbeFrames = 6;  // puts of the first frame that measure the display

struct FramePacer {
  bool followDisplay;    // puts wait for the refresh themselves; no wait of our own
  bool resetDeadline;    // the next frame starts the clock afresh instead of catching up
  double deadline;       // seconds on the kit's clock at which the next frame is due
  double lastPutEnd;     // 0 until a put has been measured
  int sampleFrames;      // puts measured in the current check while following the display
  double sampleSeconds;  // and their summed intervals
};

// At start: the times (seconds on the kit's clock) at which kPacerProbeFrames puts of the
// first frame returned decide whether the display paces. Logs the choice.
void PacerStart(FramePacer& pacer, const double (&putEnds)[kPacerProbeFrames]);
// After a pause: the next frame is shown at once and the clock starts from it, with no catching up.
void PacerReset(FramePacer& pacer);
// When the kit keeps its own clock: the time to wait until before showing the frame at `now`.
// A frame later than a whole frame starts the clock afresh rather than hurrying the next ones.
double PacerFrameDue(FramePacer& pacer, double now);
// For a frame that is not shown (it repeats the last one): the time to wait until, by the kit's
// own clock also where the display paced the frames before; the display's refresh paces again
// from the next put.
double PacerSkippedFrameDue(FramePacer& pacer, double now);
// After each put. While following the display, every 60 frames it checks that puts
// still take a refresh; if they come faster, the kit keeps its own clock from then on.
void PacerPut(FramePacer& pacer, double endedAt);
