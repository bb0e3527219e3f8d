// The overlay's glyphs on every kit: the face rasterised by FreeType, each character once with
// its black edge, and the lines drawn into the back buffer.
#pragma once

#include "platform/core/draw/raster565.h"
#include "platform/core/text/overlay_text.h"

// Opens the face (the file at systemFace where given and usable, else the one the program
// carries) at the largest size whose characters fit a line; logs which. False, with a log line,
// if no face opens: characters then have a width of their own but no pictures.
bool OverlayGlyphsOpen(const char* systemFace);
void OverlayGlyphsClose();
// Width in pixels of a character in the face (without one, the same for all).
int OverlayAdvance(char32_t codepoint);
// Draws the lines over the frame inside `clip`: line n in rows 16n .. 16n + 15, white with a black
// edge, each line clipped to its own rows.
void DrawOverlayLines(const OverlayText& lines, Surface565& back, const PixelRect& clip);
// The screen pixels the characters of line `row` of `lines` from byte `fromByte` on draw (none
// where they draw nothing): those before are drawn where they are whatever follows them.
PixelRect OverlayLineExtent(const OverlayText& lines, int row, int fromByte, int screenWidth,
                            int screenHeight);
