// The program's fixed sizes and its program-wide state, each variable defined once.
#pragma once

#include "creatures/creature.h"
#include "platform/kit.h"

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr int kScreenBits = 16;
constexpr int kRefreshHz = 60;
constexpr const char* kWindowTitle = "Quillomarsh";
constexpr int kIconResource = 1;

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
