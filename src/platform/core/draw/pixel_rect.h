// Rectangles of the screen or of the window, as the core draws, damages and puts them.
#pragma once

#include <algorithm>
#include <cstdint>

// A rectangle of the screen or of the window: its top-left corner and its size, in pixels.
struct PixelRect {
  int left;
  int top;
  int width;
  int height;
};

// Its right and bottom edges, exclusive; wide, so that any rectangle's sum holds.
constexpr std::int64_t RightOf(const PixelRect& r) {
  return std::int64_t{r.left} + r.width;
}
constexpr std::int64_t BottomOf(const PixelRect& r) {
  return std::int64_t{r.top} + r.height;
}

constexpr bool IsEmpty(const PixelRect& r) {
  return r.width <= 0 || r.height <= 0;
}

// The rectangle between edges (right and bottom exclusive): empty, at left and top, where they
// cross.
constexpr PixelRect BetweenEdges(std::int64_t left, std::int64_t top, std::int64_t right,
                                 std::int64_t bottom) {
  auto side = [](std::int64_t from, std::int64_t to) {
    return static_cast<int>(std::clamp<std::int64_t>(to - from, 0, INT32_MAX));
  };
  return {static_cast<int>(left), static_cast<int>(top), side(left, right), side(top, bottom)};
}

// The pixels both hold; empty where they do not meet.
constexpr PixelRect Intersection(const PixelRect& a, const PixelRect& b) {
  return BetweenEdges(std::max(a.left, b.left), std::max(a.top, b.top),
                      std::min(RightOf(a), RightOf(b)), std::min(BottomOf(a), BottomOf(b)));
}

constexpr bool Overlaps(const PixelRect& a, const PixelRect& b) {
  return !IsEmpty(Intersection(a, b));
}

// The least rectangle holding both; an empty one adds nothing.
constexpr PixelRect Union(const PixelRect& a, const PixelRect& b) {
  if (IsEmpty(a)) return b;
  if (IsEmpty(b)) return a;
  return BetweenEdges(std::min(a.left, b.left), std::min(a.top, b.top),
                      std::max(RightOf(a), RightOf(b)), std::max(BottomOf(a), BottomOf(b)));
}

constexpr std::int64_t Area(const PixelRect& r) {
  return IsEmpty(r) ? 0 : std::int64_t{r.width} * r.height;
}

// Rectangles a present puts at most: each costs a request of its own and a pass of the calls
// drawn again in it, so more of them than this are merged, the closest first.
constexpr int kMaxRects = 16;

// Rectangles, top to bottom, none overlapping another.
struct RectList {
  int count;
  PixelRect rects[kMaxRects];
};
