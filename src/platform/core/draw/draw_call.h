// One drawing call as the core records it: what the game asked for, and where it may write.
#pragma once

#include <cstdint>

#include "platform/core/draw/pixel_rect.h"
#include "platform/kit.h"

// One drawing call as made, and the pixels it may write. Every call writes its pixels whatever
// lies under them, so a pixel that no call differing from the last frame's may write keeps its
// value: the calls alike in both frames write it in the same order.
struct DrawCall {
  enum Kind : std::int32_t { Clear, Rect, Line, Sprite } kind;
  std::int32_t x1, y1, x2, y2;
  ColorValue color;
  std::int32_t detail;  // Rect: filled; Line: thickness; Sprite: the colour key
  PixelRect box;        // the screen pixels it may write

  bool Same(const DrawCall& other) const {
    return kind == other.kind && x1 == other.x1 && y1 == other.y1 && x2 == other.x2 &&
           y2 == other.y2 && color == other.color && detail == other.detail;
  }
};

// Calls a frame may make and still be compared; a full field (a thousand creatures, each a sprite
// and a stem) makes about 2000. A frame with more is drawn as it comes, and whole.
constexpr int kKeptCalls = 4096;
