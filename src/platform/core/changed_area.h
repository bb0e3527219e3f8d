// What changed between two frames of the screen, found as a few rectangles, and those
// rectangles in the window's device pixels.
#pragma once

#include "convert565.h"
#include "raster565.h"

// A rectangle of the screen or of the window: its top-left corner and its size, in pixels.
struct PixelRect {
  int left;
  int top;
  int width;
  int height;
};

// Rectangles a present puts at most: each costs a request of its own, so more of them than this
// are merged, the closest first.
constexpr int kMaxChangedRects = 16;

// The damage of a frame: rectangles of the screen, top to bottom and none overlapping another,
// covering every pixel that differs from the frame the window shows (they may cover unchanged
// pixels too); none where nothing changed.
struct ChangedArea {
  int count;
  PixelRect rects[kMaxChangedRects];
};

// The whole screen as one rectangle: a first frame, or every frame where all are shown whole.
ChangedArea WholeScreen(const Surface565& screen);
// Compares `now` with `shown`, two pictures of the same size, row by row: each row's changed span
// from its first to its last differing pixel; consecutive rows whose spans lie close together
// are one rectangle.
void FindChangedArea(const Surface565& now, const Surface565& shown, ChangedArea& changed);
// Copies the changed rectangles of `from` into `to`, a picture of the same size.
void CopyChangedArea(const Surface565& from, Surface565& to, const ChangedArea& changed);
// The part of `picture` a rectangle of it covers, as a picture of its own over the same pixels.
Surface565 PartOf(const Surface565& picture, const PixelRect& rect);
// A screen rectangle enlarged into its place in the window, cut to the window's device pixels;
// empty (width or height 0) if nothing of it is there.
PixelRect InWindow(const ScreenPlace& place, const PixelRect& screen);
// The changed rectangle of `source` converted into its place in a window-sized `target`.
void Convert565Rect(const Format32& format, const Surface565& source, std::uint32_t* target,
                    int targetPitch, const ScreenPlace& place, const PixelRect& screen);
