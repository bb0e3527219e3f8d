// The program's entry steps: the frame loop and the choice of pointer sprite.
#pragma once

#include "platform/kit.h"

// The program's entry: sets the kit up, runs the frames, shuts the kit down. 0 after a normal
// run, kExitFailedStart (255) when start-up fails. The process entry calls it: Windows' C
// runtime, or on other systems the kit's main.
extern "C" int WinMain(void* instance, void* previousInstance, char* commandLine, int showState);

// Loads the sprites and runs one frame per presented picture until the window is closed.
void RunFrames();
// One whole frame, in order: the screen, the pointer sprite, births, updates, removal, the
// counter, drawing, the buttons, presenting and window messages. False once the loop must end.
bool RunFrame();
// The pointer sprite for this frame: grabbing while the left button is held, blinking on frames
// whose counter is a multiple of 59 or of 60, normal otherwise.
SpriteHandle ChooseCursorSprite();
