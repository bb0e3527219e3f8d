// The creature record, the pool's size and the four steps the frame loop runs on the pool.
#pragma once

#include <cstdint>

#include "platform/kit.h"

constexpr int kPoolSize = 1000;

// A pool slot's state; new creatures are only ever FallingGrass or Dog.
enum CreatureKind : std::int32_t {
  Empty = 0,         // free slot
  FallingGrass = 1,  // grass on its way down
  RootedGrass = 2,   // grass on its stem at the bottom
  Dog = 3,
};

struct Creature {
  std::int32_t life;        // remaining life; only grass uses it
  SpriteHandle sprite;      // what the creature is drawn with
  std::int32_t x;           // left edge of the sprite
  std::int32_t y;           // top edge of the sprite
  std::int32_t startY;      // y at birth, where the fall starts
  std::int64_t birthFrame;  // frameCounter at birth, truncated: room for every frame a run makes
  std::int32_t direction;   // a dog's walking direction, +1 or -1
  ColorValue stemColor;     // a rooted grass's stem, dark green then brown
  CreatureKind kind;
  std::int32_t stemTop;  // the y at which a rooted grass stops rising
};

// Gives the lowest free slot a creature of selectedKind at the pointer; nothing if the pool is
// full.
void SpawnCreature();
// Moves every creature one frame on: falling, rooting, rising, withering, walking and biting.
void UpdateCreatures();
// Frees the live creature in the highest slot, whatever its kind.
void RemoveLastCreature();
// Draws every live creature, rooted grass on its stem, higher slots over lower ones.
void DrawCreatures();
