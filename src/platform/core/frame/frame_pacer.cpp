// The pacing rules: the probe at start, the deadline clock and the check while following the
// display.
#include "platform/core/frame/frame_pacer.h"

#include <algorithm>
#include <iterator>

#include "platform/core/log.h"

namespace {

constexpr int kSampleFrames = 60;  // frames per check while following the display
constexpr double kShortestPacedInterval = 1.0 / 62.0;
constexpr double kLongestPacedInterval = 1.0 / 58.0;

}  // namespace

void PacerStart(FramePacer& pacer, const double (&putEnds)[kPacerProbeFrames]) {
  double intervals[kPacerProbeFrames - 1];
  for (int i = 1; i < kPacerProbeFrames; i++)
    intervals[i - 1] = putEnds[i] - putEnds[i - 1];
  std::sort(std::begin(intervals), std::end(intervals));
  double median = intervals[(kPacerProbeFrames - 1) / 2];
  pacer = FramePacer{};
  pacer.followDisplay = median >= kShortestPacedInterval && median <= kLongestPacedInterval;
  pacer.resetDeadline = true;
  Log("pacing: the first frame's puts came every %.2f ms; %s", median * 1000,
      pacer.followDisplay ? "following the display's refresh" : "keeping our own 60 Hz clock");
}

void PacerReset(FramePacer& pacer) {
  pacer.resetDeadline = true;
  pacer.lastPutEnd = 0;
  pacer.sampleFrames = 0;
  pacer.sampleSeconds = 0;
}

double PacerFrameDue(FramePacer& pacer, double now) {
  if (pacer.resetDeadline || now > pacer.deadline + kFrameSeconds) {
    pacer.deadline = now;
    pacer.resetDeadline = false;
  }
  double due = pacer.deadline;
  pacer.deadline += kFrameSeconds;
  return due;
}

double PacerSkippedFrameDue(FramePacer& pacer, double now) {
  if (pacer.followDisplay) {
    // The refresh after the last put is when this frame would have been shown; and the time
    // from there to the next put spans frames not shown, so it does not measure the refresh.
    if (pacer.lastPutEnd != 0) {
      pacer.deadline = pacer.lastPutEnd + kFrameSeconds;
      pacer.resetDeadline = false;
    }
    pacer.lastPutEnd = 0;
  }
  return PacerFrameDue(pacer, now);
}

void PacerPut(FramePacer& pacer, double endedAt) {
  if (pacer.followDisplay && pacer.lastPutEnd != 0) {
    pacer.sampleSeconds += endedAt - pacer.lastPutEnd;
    if (++pacer.sampleFrames == kSampleFrames) {
      double interval = pacer.sampleSeconds / pacer.sampleFrames;
      if (interval < kShortestPacedInterval) {
        // The refresh was not real after all.
        pacer.followDisplay = false;
        pacer.resetDeadline = true;
        Log("pacing: puts came every %.2f ms; keeping our own 60 Hz clock", interval * 1000);
      }
      pacer.sampleFrames = 0;
      pacer.sampleSeconds = 0;
    }
  }
  pacer.lastPutEnd = endedAt;
}
