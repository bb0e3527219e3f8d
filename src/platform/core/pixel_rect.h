// Rectangles of the screen or of the window, as the core draws, damages and puts them.
#pragma once

// A rectangle of the screen or of the window: its top-left corner and its size, in pixels.
struct PixelRect {
  int left;
  int top;
  int width;
  int height;
};

// Rectangles a present puts at most: each costs a request of its own and a pass of the calls
// drawn again in it, so more of them than this are merged, the closest first.
constexpr int kMaxRects = 16;

// Rectangles, top to bottom, none overlapping another.
struct RectList {
  int count;
  PixelRect rects[kMaxRects];
};
