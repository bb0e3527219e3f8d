// The program's fixed sizes and its program-wide state, each variable defined once.
#pragma once

#include <cstdint>
#include <limits>

#include "creatures/creature.h"
#include "platform/kit.h"

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr int kScreenBits = 16;
constexpr int kRefreshHz = 60;
constexpr const char* kWindowTitle = "Quillomarsh";
constexpr int kIconResource = 1;
// The exit code of a start that failed: 255 everywhere, as a POSIX shell sees -1, and not the
// 0xFFFFFFFF that -1 is on Windows.
constexpr int kExitFailedStart = 255;

extern double frameCounter;  // frames run so far, advanced once per frame after the updates
extern int pointerX;         // pointer in client pixels, as last read this frame
extern int pointerY;
extern SpriteHandle creatureSprite;  // "ubo1.jpg": every creature
extern SpriteHandle grabSprite;      // "ubo2.jpg": pointer sprite while the left button is held
extern SpriteHandle cursorSprite;    // "ubo3.jpg": pointer sprite normally
extern SpriteHandle blinkSprite;     // "ubo4.jpg": pointer sprite on blink frames
extern CreatureKind selectedKind;    // kind of new creatures, set by the green and red buttons
extern int blueToggle;               // the blue switch: -1 off, +1 on
extern const char* kindName;         // the kind named by the last birth message: "草" or "犬"
extern Creature pool[kPoolSize];     // every creature; a slot's index is its number in messages

// A position worked out in 64 bits, held within int32: whatever the pointer or a creature's place,
// no sum overflows, and what is held at the ends is far off the screen either way.
inline std::int32_t HeldInInt32(std::int64_t value) {
  constexpr std::int64_t kLeast = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kMost = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(value < kLeast ? kLeast : value > kMost ? kMost : value);
}
