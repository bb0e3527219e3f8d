// The message overlay's text as every kit keeps it: KitPrint appends, and the frame's present
// lays it out into the lines the screen shows.
#pragma once

#include "platform/core/frame/damage.h"
#include "platform/core/text/overlay_text.h"

// At KitInit: opens the face (OverlayGlyphsOpen) and starts the messages on a screen this wide,
// measured by it; false where no face opened (the messages are then laid out but not drawn).
bool MessagesOpen(const char* systemFace, int rightEdge);
// Lays out what was printed since the last call and returns the lines to draw.
const OverlayText& MessagesToShow();
// Adds where these lines differ from those drawn over the back buffer: a line at the same row
// with the same text is drawn there already; any other, and the one it replaces, are damage.
void AddMessageDamage(const OverlayText& shown, Damage& damage);
// Adds where the lines drawn over the back buffer are, all of them: for drawing calls over them.
void AddDrawnMessageDamage(Damage& damage);
// These lines are now those drawn over the back buffer.
void MessagesDrawn(const OverlayText& shown);
