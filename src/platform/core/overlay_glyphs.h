// The overlay's glyphs on every kit: the face rasterised by FreeType, each character once with
// its black edge, and the lines drawn into the back buffer.
#pragma once

#include "overlay_text.h"
#include "raster565.h"

// Opens the face (the file at systemFace where given and usable, else the one the program
// carries) at the largest size whose characters fit a line, and starts the
// messages with it; logs which. False, with a log line, if no face opens: the messages are then
// laid out but not drawn.
bool OverlayGlyphsOpen(const char* systemFace, int rightEdge);
void OverlayGlyphsClose();
// Draws the lines over the frame inside `clip`: line n in rows 16n .. 16n + 15, white with a black
// edge, each line clipped to its own rows.
void DrawOverlayLines(const OverlayText& lines, Surface565& back, const PixelRect& clip);
// The screen pixels the characters of line `row` of `lines` from byte `fromByte` on draw (none
// where they draw nothing): those before are drawn where they are whatever follows them.
PixelRect OverlayLineExtent(const OverlayText& lines, int row, int fromByte, int screenWidth,
                            int screenHeight);
