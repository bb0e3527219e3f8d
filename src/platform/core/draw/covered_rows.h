// Sprites drawn over one another (grass poured at one spot piles up in one column): the rows of
// one that the sprites drawn after it write whole are not drawn.
#pragma once

#include <cstdint>

#include "platform/core/draw/draw_call.h"
#include "platform/core/draw/raster565.h"

// Marks the rows of the calls' keyed sprites that later sprites cover inside `clip`, for the
// calls drawn next over `back`.
void FindHiddenRows(const DrawCall* calls, int count, const PixelRect& clip,
                    const Surface565& back);
// The bits of call `call`'s sprite rows found covered (a bit a row, from its first), or null where
// it was not looked at: it is then drawn whole.
const std::uint64_t* HiddenRowsOf(int call);
