// The program's sprites as loaded: what the drawing calls draw, and their end.
#pragma once

#include <cstddef>

#include "platform/core/draw/raster565.h"
#include "platform/kit.h"

// The sprite of a handle KitLoadSprite gave, or null for any other handle (kNoSprite among them).
const Sprite565* SpriteOf(SpriteHandle sprite);
// Says once on the error stream which sprites were refused and where they were looked for: at
// the first frame shown, when the program has loaded all it will.
void TellOfRefusedSprites();
// Frees the sprites; for KitEnd and for a KitInit that fails half-way.
void FreeSprites();
// Whether the current directory is the folder the sprites were installed in (the desktop entry
// starts the program there): its name in `folder` if so, which nothing is to be written into.
bool InInstalledDataFolder(char* folder, std::size_t size);
