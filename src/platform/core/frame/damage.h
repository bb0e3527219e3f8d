// Damage: the parts of the screen a frame may have changed, gathered from what it drew, and the
// few rectangles that cover them.
#pragma once

#include <cstdint>

#include "platform/core/draw/pixel_rect.h"
#include "platform/core/draw/screen_limits.h"

// Damage as it is gathered: for each row, the span from the leftmost to the rightmost pixel that
// may differ (none where left >= right).
struct Damage {
  int width, height;  // of the screen
  int top, bottom;    // the rows with a span lie in top .. bottom - 1
  std::int16_t left[kMaxScreenRows];
  std::int16_t right[kMaxScreenRows];
};

// No damage, on a screen of this size.
void ClearDamage(Damage& damage, int width, int height);
bool HasDamage(const Damage& damage);
// The pixels x1 .. x2 - 1, y1 .. y2 - 1 (whatever of them lies on the screen) may differ.
void AddDamage(Damage& damage, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2);
void AddDamage(Damage& damage, const PixelRect& rect);
void AddDamage(Damage& damage, const RectList& rects);
void AddDamage(Damage& damage, const Damage& more);
// Rectangles covering the damage: consecutive rows joined while what that adds beyond their
// spans costs less than another rectangle; none where there is no damage.
void DamageRects(const Damage& damage, RectList& rects);
