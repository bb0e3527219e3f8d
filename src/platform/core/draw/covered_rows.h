// Sprites drawn over one another (grass poured at one spot piles up in one column): the rows of
// one that the sprites drawn after it write whole are not drawn, nor the rows of a stem that the
// stems drawn after it in its column write.
#pragma once

#include <cstdint>

#include "platform/core/draw/draw_call.h"
#include "platform/core/draw/raster565.h"

// Marks the rows of the calls' keyed sprites that later sprites cover inside `clip`, and the rows
// of their upright one-pixel lines that later such lines in the same column cover, for the calls
// drawn next over `back`.
void FindHiddenRows(const DrawCall* calls, int count, const PixelRect& clip,
                    const Surface565& back);
// The bits of call `call`'s sprite rows found covered (a bit a row, from its first), or null where
// it was not looked at: it is then drawn whole.
const std::uint64_t* HiddenRowsOf(int call);

// The rows of an upright one-pixel line left to draw: first .. end - 1 of each part (a part with
// first >= end is empty).
struct StemRows {
  std::int16_t first[2];
  std::int16_t end[2];
};
// The rows of call `call`'s upright one-pixel line inside the clip that no later one in its column
// writes, or null where it was not looked at: it is then drawn whole.
const StemRows* StemRowsOf(int call);
