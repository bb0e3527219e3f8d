// The program-wide state with its start values.
#include "app/app_state.h"

// Zero is a multiple of 59, so the first frame blinks unless the left button is held.
double frameCounter = 0.0;
int pointerX = 0;
int pointerY = 0;
SpriteHandle creatureSprite = kNoSprite;
SpriteHandle grabSprite = kNoSprite;
SpriteHandle cursorSprite = kNoSprite;
SpriteHandle blinkSprite = kNoSprite;
CreatureKind selectedKind = FallingGrass;
int blueToggle = -1;
const char* kindName = "";
// Zeroing sets each kind to Empty, so every slot starts free.
Creature pool[kPoolSize] = {};
