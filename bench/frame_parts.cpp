// The game's frames on the shared core for callgrind: a seeded, scripted scene, its frames put
// into a 32-bit window picture as a desktop kit converts them, with instruction counting on only
// for the measured frames (bench/count_parts.sh reads each part's share).
// Run alone it says what it ran: the scene, the frames measured and what the recording holds.
// Usage: frame_parts <sprite-dir> <pouring|steady|full> <measured frames> [recorded]
//   pouring  the left button held at one spot from the 10th frame, frames 300 on counted: the
//            pile still growing
//   steady   the same held for 25 s, frames 1500 on: the pile at its steady size, as many
//            grass dying a frame as are born
//   full     grass poured across the field for 5 s, dogs for 6 s, then held at one spot;
//            frames 700 on
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fake_backend.h"
#include "platform/core/backend.h"
#include "platform/core/core_parts.h"
#include "platform/core/draw/convert565.h"
#include "platform/core/image/jpeg_decode.h"
#include "platform/core/random.h"
#include "platform/kit.h"

extern "C" int WinMain(void* instance, void* previousInstance, char* commandLine, int showState);

namespace {

std::uint16_t pixels[640 * 480];
std::uint32_t windowPixels[640 * 480];  // what an X11 or Wayland kit puts: XRGB
std::string spriteDir;
bool full = false;    // the full field, else the pile at one spot
int setUpFrames = 0;  // frames before the measured ones
int measuredFrames = 0;
long long convertedPixels = 0;  // window pixels converted in the measured frames
bool measuring = false;

bool ReadSprite(const char* path, Rgb565Image& image) {
  std::ifstream file(spriteDir + "/" + path, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                   std::istreambuf_iterator<char>());
  char why[256];
  return !bytes.empty() && DecodeJpegBytes(bytes.data(), bytes.size(), image, why, sizeof why);
}

int Frame() {
  return static_cast<int>(Core().presents);
}

// The full field: grass poured across the field for five seconds, then dogs among it for six
// (the red button first), then the left button held at one spot, as in pouring.
bool PouringGrass(int f) {
  return full && f < 300;
}
bool ChoosingDogs(int f) {
  return full && f >= 300 && f < 310;
}
bool PouringDogs(int f) {
  return full && f >= 310 && f < 670;
}

KitPointer ScriptedPointer() {
  int f = Frame();
  if (ChoosingDogs(f)) return {60, 20};
  if (PouringGrass(f) || PouringDogs(f)) return {40 + (f * 53) % 560, 60 + (f * 29) % 300};
  return {320, 200};
}

int ScriptedButtons() {
  int f = Frame();
  if (ChoosingDogs(f)) return f < 305 ? kButtonLeft : 0;
  return f >= 10 ? kButtonLeft : 0;
}

}  // namespace

int main(int argc, char** argv) {
  backend::pointer = ScriptedPointer;
  backend::buttons = ScriptedButtons;
  bool recorded = argc == 5 && std::strcmp(argv[4], "recorded") == 0;
  // Each scene and the frames before its measured ones.
  struct Scene {
    const char* name;
    bool full;
    int setUpFrames;
  };
  constexpr Scene kScenes[] = {
      {"pouring", false, 300}, {"steady", false, 1500}, {"full", true, 700}};
  const Scene* scene = nullptr;
  for (const Scene& s : kScenes) {
    if (argc >= 3 && std::strcmp(argv[2], s.name) == 0) scene = &s;
  }
  // At least one frame measured, and few enough that the run ends (and its counter holds).
  long frames = argc >= 4 ? std::strtol(argv[3], nullptr, 10) : 0;
  if ((argc != 4 && !recorded) || frames < 1 || frames > 100000 || scene == nullptr) {
    std::fprintf(
        stderr,
        "usage: frame_parts <sprite-dir> <pouring|steady|full> <measured frames> [recorded]\n");
    return 2;
  }
  // The session recorded as it goes (into the fake kit's memory), as --record does.
  if (recorded) backend::commandLine = {"--record", "session.qmr"};
  spriteDir = argv[1];
  full = scene->full;
  setUpFrames = scene->setUpFrames;
  measuredFrames = static_cast<int>(frames);
  backend::spriteFile = ReadSprite;
  backend::onOpenWindow = [] {
    backend::backBuffer = {pixels, 640, 480, 640};
    Books().unpaced = true;
    CoreWindowSized(640, 480);
  };
  backend::onShow = [] {
    static int lastShown = -1;
    if (lastShown == -1) SeedKitRandomWith(20261218);
    for (int i = 0; i < backend::lastPut.count; i++) {
      const PixelRect& rect = backend::lastPut.rects[i];
      ConvertWindowRect({16, 8, 0, 0}, Core().back, Core().place, rect, windowPixels, 640);
      if (measuring) convertedPixels += static_cast<long long>(rect.width) * rect.height;
    }
    if (Frame() == lastShown) return;  // the first frame again, while the display is measured
    lastShown = Frame();
    if (Frame() == setUpFrames) {
      CALLGRIND_TOGGLE_COLLECT;
      measuring = true;
    }
    if (Frame() == setUpFrames + measuredFrames) {
      CALLGRIND_TOGGLE_COLLECT;
      measuring = false;
      Core().closed = true;
    }
  };
  char noCommandLine[] = "";
  int code = WinMain(nullptr, nullptr, noCommandLine, 0);
  std::printf(
      "frame_parts: %s, frames %d to %d measured (instructions counted under callgrind: "
      "bench/count_parts.sh)",
      argv[2], setUpFrames, setUpFrames + measuredFrames - 1);
  std::printf(", %lld window pixels converted", convertedPixels);
  if (recorded) std::printf(", the session recorded: %zu bytes", backend::recording.size());
  std::printf("; ended with %d\n", code);
  return code;
}
