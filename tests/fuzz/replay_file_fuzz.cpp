// libFuzzer target: any bytes at all given to the replay file's reader, played to their end.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/core/replay/replay_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static ReplayReader reader;
  static ReplayFrame frame;
  char why[256] = "";
  if (!ReplayOpen(reader, data, size, why, sizeof why)) {
    if (std::strlen(why) == 0) __builtin_trap();  // a refusal says why
    return 0;
  }
  // A file that opens plays every frame it says it holds, each within the limits, and no more.
  std::uint64_t frames = 0;
  while (ReplayNextFrame(reader, frame)) {
    if (frame.readCount < 0 || frame.readCount > kReplayMaxReads) __builtin_trap();
    // Every read is one a kit could have made.
    for (int i = 0; i < frame.readCount; i++) {
      const ReplayRead& read = frame.reads[i];
      if (read.pointer ? read.x < -kPointerReach || read.x > kPointerReach ||
                             read.y < -kPointerReach || read.y > kPointerReach
                       : read.buttons < 0 || read.buttons > kReplayMaxButtons)
        __builtin_trap();
    }
    frames++;
  }
  if (frames != reader.frames) __builtin_trap();
  return 0;
}
