// The message overlay's text as every kit keeps it: KitPrint appends, and the frame's present
// lays it out into the lines the screen shows.
#pragma once

#include "overlay_text.h"

// At KitInit: how wide the screen is and how the kit's font measures characters.
void MessagesStart(int rightEdge, OverlayAdvanceFn advance, void* context);
// Lays out what was printed since the last call and returns the lines to draw.
const OverlayText& MessagesToShow();
// Whether these lines are those drawn over the last frame shown, and marks them so once shown.
bool MessagesAsLastShown(const OverlayText& shown);
void MessagesShown(const OverlayText& shown);
