// Drawing into a 16-bit RGB565 picture in memory, clipped to it: the drawing rules of every kit.
#pragma once

#include <cstdint>

#include "platform/core/draw/pixel_rect.h"
#include "platform/core/draw/rgb565.h"

struct Surface565 {
  std::uint16_t* pixels;
  int width;
  int height;
  int pitch;  // pixels from one row to the next
};

// The part of `clip` on the surface.
PixelRect Within(const Surface565& surface, const PixelRect& clip);

// Each drawing call also takes a clip: it writes only the pixels inside it, and there exactly
// those it writes without one, so that a part of a picture can be drawn again alone.

// Fills x1 .. x2-1, y1 .. y2-1, whatever part of it lies on the surface.
void FillRect565(Surface565& surface, const PixelRect& clip, std::int64_t x1, std::int64_t y1,
                 std::int64_t x2, std::int64_t y2, std::uint16_t color);
// A rectangle by the kit's convention: filled, or its one-pixel border.
void DrawRect565(Surface565& surface, const PixelRect& clip, int x1, int y1, int x2, int y2,
                 std::uint16_t color, bool filled);
// A line including both end points, `thickness` pixels across its minor axis (below 1: nothing).
void DrawLine565(Surface565& surface, const PixelRect& clip, int x1, int y1, int x2, int y2,
                 std::uint16_t color, int thickness);
// A sprite ready to draw: its picture, and for the colour key the runs of each row that are not
// black, so that keyed drawing copies runs instead of testing every pixel.
struct Sprite565 {
  struct Run {
    std::int32_t start;   // first pixel of the run within its row
    std::int32_t length;  // pixels in the run
  };
  struct Span {
    std::int32_t start;  // the first pixel of the row's first run
    std::int32_t end;    // past the last pixel of its last run; start == end: no runs
  };
  Rgb565Image image;
  std::vector<Run> runs;           // every row's runs, top row first
  std::vector<std::int32_t> rows;  // rows[y] .. rows[y + 1] - 1 index the runs of row y
  std::vector<Span> spans;         // spans[y]: what the runs of row y reach across
  // For a sprite of at most 64 x 64 pixels (a creature), each row as bits, pixel x bit x: its
  // span's, and its runs'; none for a larger one.
  std::vector<std::uint64_t> spanMasks;
  std::vector<std::uint64_t> rowMasks;
};

// The bits from .. to - 1 of a 64-bit word, set (0 <= from <= to <= 64): a row's pixels as bits.
inline std::uint64_t BitsFrom(int from, int to) {
  return to - from == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << (to - from)) - 1) << from;
}

// Makes the runs of a decoded picture; black is exactly 0, as the key tests it.
Sprite565 MakeSprite565(Rgb565Image image);
// The sprite with its top-left corner at x, y; with colorKey its 0 (black) pixels are skipped.
void BlitSprite565(Surface565& surface, const PixelRect& clip, int x, int y,
                   const Sprite565& sprite, bool colorKey);
// The same, keyed, leaving out the sprite's rows whose bit is set in `hidden` (row r is bit r % 64
// of hidden[r / 64]): rows that later drawing writes over whole.
void BlitSprite565(Surface565& surface, const PixelRect& clip, int x, int y,
                   const Sprite565& sprite, const std::uint64_t* hidden);

// Cuts the line to the box [low, high] on both axes (Liang-Barsky); false if nothing is left.
bool ClipLine(double& x1, double& y1, double& x2, double& y2, double lowX, double lowY,
              double highX, double highY);
