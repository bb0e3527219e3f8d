// libFuzzer target: the game played through replay files made of any reads at all. The bytes say
// each frame's reads of the pointer and the buttons (steps, leaps to the ends of the pointer's
// reach and of int, any buttons); they are written as a replay file, which the reader opens or
// refuses, and the game then plays them on the fake kit, frame by frame, as the recording says
// the kit answered. A file refused is played to the game too, as it was written: the game's own
// sums must hold whatever a kit says.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/app_state.h"
#include "app/frame_loop.h"
#include "fake_kit.h"
#include "fresh_game.h"
#include "platform/core/replay/replay_file.h"

namespace {

constexpr int kMostFrames = 3000;  // a run stays short: the fuzzer tries many
constexpr int kMostReadsAFrame = 12;

// A frame of at most kMostReadsAFrame reads: a replay's frame has room for 255.
struct Frame {
  int readCount;
  ReplayRead reads[kMostReadsAFrame];
  std::uint64_t picture;
};

// The bytes, read one field at a time; past their end every field reads 0.
struct Bytes {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;

  bool More() const { return at < size; }
  std::uint8_t Byte() { return at < size ? data[at++] : 0; }
  std::int32_t Int32() {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; i++)
      value |= std::uint32_t{Byte()} << (8 * i);
    return static_cast<std::int32_t>(value);
  }
};

// A coordinate at an edge: of the screen, of the pointer's reach (and one beyond), of int.
std::int32_t Edge(std::uint8_t choice) {
  constexpr std::int32_t kEdges[] = {0,
                                     639,
                                     479,
                                     -kPointerReach,
                                     kPointerReach,
                                     -kPointerReach - 1,
                                     kPointerReach + 1,
                                     INT32_MIN,
                                     INT32_MAX,
                                     INT32_MIN + 148,
                                     INT32_MAX - 16,
                                     INT32_MAX - 50};
  return kEdges[choice % (sizeof kEdges / sizeof kEdges[0])];
}

std::vector<Frame> FramesOf(Bytes& bytes, bool& withinReach) {
  std::vector<Frame> frames;
  std::int32_t x = 0, y = 0;
  withinReach = true;
  while (bytes.More() && frames.size() < kMostFrames) {
    Frame frame = {};
    frame.readCount = bytes.Byte() % (kMostReadsAFrame + 1);
    for (int i = 0; i < frame.readCount; i++) {
      ReplayRead& read = frame.reads[i];
      std::uint8_t kind = bytes.Byte();
      if ((kind & 1) == 0) {
        read.buttons = (kind >> 4) == 0xF ? bytes.Int32() : (kind >> 1) & 7;
        withinReach = withinReach && read.buttons >= 0 && read.buttons <= kReplayMaxButtons;
        continue;
      }
      read.pointer = true;
      switch ((kind >> 1) & 3) {
        case 0:  // a step
          x = static_cast<std::int32_t>(std::clamp<std::int64_t>(
              std::int64_t{x} + static_cast<std::int8_t>(bytes.Byte()), INT32_MIN, INT32_MAX));
          y = static_cast<std::int32_t>(std::clamp<std::int64_t>(
              std::int64_t{y} + static_cast<std::int8_t>(bytes.Byte()), INT32_MIN, INT32_MAX));
          break;
        case 1:  // a leap to an edge
          x = Edge(bytes.Byte());
          y = Edge(bytes.Byte());
          break;
        case 2:  // anywhere
          x = bytes.Int32();
          y = bytes.Int32();
          break;
        default:  // where it was
          break;
      }
      read.x = x;
      read.y = y;
      withinReach = withinReach && x >= -kPointerReach && x <= kPointerReach &&
                    y >= -kPointerReach && y <= kPointerReach;
    }
    frame.picture = bytes.Byte();
    frames.push_back(frame);
  }
  return frames;
}

std::vector<unsigned char> Written(const std::vector<Frame>& frames) {
  static ReplayWriter writer;
  static ReplayFrame whole;
  std::vector<unsigned char> file;
  auto take = [&] {
    file.insert(file.end(), writer.bytes, writer.bytes + ReplayReadyBytes(writer));
    ReplayTakeBytes(writer);
  };
  ReplayStart start = {};
  start.width = kScreenWidth;
  start.height = kScreenHeight;
  std::strcpy(start.program, "1.0.0");
  ReplayWriteStart(writer, start);
  for (const Frame& frame : frames) {
    whole.readCount = frame.readCount;
    std::copy(frame.reads, frame.reads + frame.readCount, whole.reads);
    whole.picture = frame.picture;
    ReplayWriteFrame(writer, whole);
    take();
  }
  ReplayWriteEnd(writer);
  take();
  return file;
}

// The game from its start, every frame's reads answered from `frames` in order (the pointer
// staying where it was last, the buttons up, where a frame has no more of them).
void Play(const std::vector<Frame>& frames, std::uint32_t seed) {
  ResetGameState();
  fake::Reset();
  fake::script.record = false;
  fake::script.closeAfterFrames = static_cast<int>(frames.size());
  static int nextPointer, nextButtons;
  static KitPointer last;
  nextPointer = nextButtons = 0;
  last = {0, 0};
  auto next = [&frames](int& from, bool pointer) -> const ReplayRead* {
    const Frame& frame = frames[static_cast<std::size_t>(fake::frame)];
    while (from < frame.readCount && frame.reads[from].pointer != pointer)
      from++;
    return from < frame.readCount ? &frame.reads[from++] : nullptr;
  };
  fake::script.pointer = [next](int) {
    if (const ReplayRead* read = next(nextPointer, true)) last = {read->x, read->y};
    return last;
  };
  fake::script.buttons = [next](int) {
    const ReplayRead* read = next(nextButtons, false);
    return read != nullptr ? read->buttons : 0;
  };
  fake::script.onPresent = [] { nextPointer = nextButtons = 0; };
  static std::uint32_t state;
  state = seed | 1;
  fake::script.randomFallback = [](int n) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<int>(state % (static_cast<std::uint32_t>(n) + 1));
  };
  RunFrames();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes bytes{data, size};
  std::uint32_t seed = static_cast<std::uint32_t>(bytes.Int32());
  bool withinReach = true;
  std::vector<Frame> frames = FramesOf(bytes, withinReach);
  if (frames.empty()) return 0;
  std::vector<unsigned char> file = Written(frames);
  static ReplayReader reader;
  char why[300] = "";
  bool opened = ReplayOpen(reader, file.data(), file.size(), why, sizeof why);
  // What a kit can report is always played; anything beyond it is refused, saying why.
  if (opened != withinReach || (!opened && why[0] == '\0')) __builtin_trap();
  if (!opened) {
    Play(frames, seed);
    return 0;
  }
  // Played as the reader gives them back: the same reads, each within its limits.
  std::vector<Frame> decoded;
  static ReplayFrame frame;
  while (ReplayNextFrame(reader, frame)) {
    if (frame.readCount > kMostReadsAFrame) __builtin_trap();
    Frame& compact = decoded.emplace_back();
    compact.readCount = frame.readCount;
    std::copy(frame.reads, frame.reads + frame.readCount, compact.reads);
  }
  if (decoded.size() != frames.size()) __builtin_trap();
  Play(decoded, seed);
  return 0;
}
