// Recording a session and playing one back (--record, --replay): the file, the input the game
// reads, each frame's picture and the verdict.
#pragma once

#include <cstdint>

#include "platform/core/draw/pixel_rect.h"
#include "platform/core/draw/raster565.h"
#include "platform/core/draw/rgb565.h"
#include "platform/core/replay/replay_file.h"
#include "platform/kit.h"

// Once the log is open, before the window: opens and checks the file to record to (emptied by
// StartSession), or reads and checks the one to play (told, in the log and to the user, and
// false, if it cannot be recorded to or played).
bool OpenSession();
// At the end of KitInit, once the window is shown: empties the file to record to (told, and
// false, where it cannot be), and seeds the random numbers, with the recording's seed when
// playing one.
bool StartSession();
// Frames run as fast as they come (--fast).
bool SessionUnpaced();
// KitLoadSprite's result (null where the sprite was refused): the recording names it, the player
// checks it against the one recorded.
void SessionSpriteLoaded(const char* name, const Rgb565Image* image);
// Each frame, once drawn into the back buffer (`drawn` holds every pixel that changed): its
// picture recorded, or compared with the recording's.
void SessionFrameDrawn(const Surface565& back, const RectList& drawn);
// A recording is played: the game's reads are answered from it (the next recorded read, where it
// is of that kind; else the last pointer, and no button), not from the kit.
bool SessionPlaysInput();
KitPointer PlayedPointer();
int PlayedButtons();
// What the kit answered a read: kept where the session is recorded.
void SessionInputRead(const ReplayRead& read);
// The recording being played is over, its verdict said: the window closes as if the user did.
bool SessionOver();
// At the end (the window closed, the display lost): the recording written to its last frame
// with its end, the verdict of a replay stopped early said. The exit code a replay asks for: 1
// where a frame differed, else 0.
int EndSession();
