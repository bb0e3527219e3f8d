// A seeded, scripted run of the whole game on the shared kit core, printing a hash of the back
// buffer after every frame: the same program built natively and in WebAssembly must print the
// same lines.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "fake_backend.h"
#include "made_sprites.h"
#include "platform/core/backend.h"
#include "platform/core/core_parts.h"
#include "platform/core/random.h"
#include "platform/kit.h"

extern "C" int WinMain(void* instance, void* previousInstance, char* commandLine, int showState);

namespace {

constexpr int kFrames = 1500;
std::uint16_t pixels[640 * 480];

int Frame() {
  return static_cast<int>(Core().presents);
}

std::uint64_t Hash(const Surface565& back) {
  std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
  for (int i = 0; i < back.width * back.height; i++) {
    hash = (hash ^ (back.pixels[i] & 0xFF)) * 1099511628211ull;
    hash = (hash ^ (back.pixels[i] >> 8)) * 1099511628211ull;
  }
  return hash;
}

// Pours grass across the screen, then picks dogs and pours them, then removes from the top.
KitPointer ScriptedPointer() {
  int f = Frame();
  if (f >= 400 && f < 420) return {60, 20};  // the red button
  return {40 + (f * 7) % 560, 60 + (f * 3) % 300};
}

int ScriptedButtons() {
  int f = Frame();
  bool left = (f >= 10 && f < 300) || (f >= 400 && f < 700);
  bool right = f >= 1100 && f < 1300;
  return (left ? kButtonLeft : 0) | (right ? kButtonRight : 0);
}

}  // namespace

int main() {
  backend::pointer = ScriptedPointer;
  backend::buttons = ScriptedButtons;
  backend::spriteFile = MadeSprite;
  backend::onOpenWindow = [] {
    backend::backBuffer = {pixels, 640, 480, 640};
    Books().unpaced = true;
  };
  backend::onShow = [] {
    static int lastShown = -1;
    // The run is seeded as its first frame shows, before the first birth draws a number.
    if (lastShown == -1) SeedKitRandomWith(20261216);
    if (Frame() == lastShown) return;  // the first frame again, while the display is measured
    lastShown = Frame();
    std::printf("%d %016llx\n", Frame(), static_cast<unsigned long long>(Hash(Core().back)));
    if (Frame() + 1 >= kFrames) Core().closed = true;
  };
  char noCommandLine[] = "";
  return WinMain(nullptr, nullptr, noCommandLine, 0);
}
