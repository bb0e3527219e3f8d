// The game's program-wide state as a fresh start leaves it, for tests that play it from the start.
#pragma once

#include "app/app_state.h"
#include "creatures/creature.h"

// Everything the game keeps between frames back to its first frame's values; the sprites stay as
// they are, for the kit under test loads or fakes them.
inline void ResetGameState() {
  frameCounter = 0.0;
  pointerX = pointerY = 0;
  selectedKind = FallingGrass;
  blueToggle = -1;
  kindName = "";
  for (Creature& creature : pool)
    creature = Creature{};
}
