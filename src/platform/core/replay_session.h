// Recording a session and playing one back (--record, --replay): the command line that asks for
// it, the input the game reads, each frame's picture and the verdict.
#pragma once

#include <cstdint>

#include "pixel_rect.h"
#include "raster565.h"
#include "rgb565.h"

enum class StartChoice {
  Run,      // start the program
  Done,     // --help or --version was answered: end with 0
  Refused,  // the command line is wrong: a line said why, with the usage; end with -1
};
// Reads the command line, before anything is taken.
StartChoice ReadCommandLine();
// Once the log is open, before the window: makes the file to record to, or reads and checks the
// one to play (told, in the log and to the user, and false, if it cannot be played).
bool OpenSession();
// At the end of KitInit: seeds the random numbers, with the recording's seed when playing one.
void StartSession();
// Frames run as fast as they come (--fast).
bool SessionUnpaced();
// KitLoadSprite's result (null where the sprite was refused): the recording names it, the player
// checks it against the one recorded.
void SessionSpriteLoaded(const char* name, const Rgb565Image* image);
// Each frame, once drawn into the back buffer (`drawn` holds every pixel that changed): its
// picture recorded, or compared with the recording's.
void SessionFrameDrawn(const Surface565& back, const RectList& drawn);
// The recording being played is over, its verdict said: the window closes as if the user did.
bool SessionOver();
// At the end (the window closed, the display lost): the recording written to its last frame
// with its end, the verdict of a replay stopped early said. The exit code a replay asks for: 1
// where a frame differed, else 0.
int EndSession();

// The hash of a picture as a recording keeps it (docs/replay.md), made whole: FNV-1a over the
// hashes of its rows. For tests; the session keeps its rows' hashes and makes again only those
// drawn.
std::uint64_t PictureHash(const Surface565& picture);
