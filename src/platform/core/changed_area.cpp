// Damage found by comparing the finished frame with the one the window shows: rows compared
// whole, each changed row's span, spans merged into rectangles while that costs less than
// another rectangle would.
#include "changed_area.h"

#include <algorithm>
#include <cstring>

namespace {

// What another rectangle costs a present, in pixels it could have put instead: one more request
// to the window system, and one more pass over its rows.
constexpr long long kRectCost = 4096;

// Rectangles kept while a frame is compared; past this the closest two are merged.
constexpr int kWorkingRects = 64;

struct Band {
  int left, right, top, bottom;  // right and bottom exclusive
  long long spans;               // pixels of its rows' changed spans
};

long long Area(const Band& b) {
  return static_cast<long long>(b.right - b.left) * (b.bottom - b.top);
}

Band Union(const Band& a, const Band& b) {
  return {std::min(a.left, b.left), std::max(a.right, b.right), std::min(a.top, b.top),
          std::max(a.bottom, b.bottom), a.spans + b.spans};
}

// Pixels that merging two rectangles would put without need.
long long MergeWaste(const Band& a, const Band& b) {
  return Area(Union(a, b)) - Area(a) - Area(b);
}

// Merges the neighbouring pair (in order from the top) that wastes least, until `count` <= `most`.
void MergeDownTo(Band* bands, int& count, int most) {
  while (count > most) {
    int best = 0;
    long long bestWaste = MergeWaste(bands[0], bands[1]);
    for (int i = 1; i + 1 < count; i++) {
      long long waste = MergeWaste(bands[i], bands[i + 1]);
      if (waste < bestWaste) {
        best = i;
        bestWaste = waste;
      }
    }
    bands[best] = Union(bands[best], bands[best + 1]);
    std::copy(bands + best + 2, bands + count, bands + best + 1);
    count--;
  }
}

// Pixels compared at a time while looking for a row's first and last change: memcmp compares a
// block with vector instructions where a loop would compare pixel by pixel.
constexpr int kBlock = 32;

bool Overlap(const Band& a, const Band& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Rectangles that overlap would be converted and put twice over: each such pair becomes one,
// until none overlaps (the order from the top stays, as a union starts at the higher top).
void MergeOverlapping(Band* bands, int& count) {
  for (int i = 0; i < count; i++) {
    for (int j = i + 1; j < count; j++) {
      if (!Overlap(bands[i], bands[j])) continue;
      bands[i] = Union(bands[i], bands[j]);
      std::copy(bands + j + 1, bands + count, bands + j);
      count--;
      j = i;  // the grown one may now overlap those already passed
    }
  }
}

// The first pixel of a row that differs, where one does.
int FirstDifference(const std::uint16_t* a, const std::uint16_t* b, int width) {
  int x = 0;
  while (x + kBlock <= width && std::memcmp(a + x, b + x, kBlock * sizeof *a) == 0)
    x += kBlock;
  while (a[x] == b[x])
    x++;
  return x;
}

// One past the last pixel of a row that differs, where one does.
int EndOfDifference(const std::uint16_t* a, const std::uint16_t* b, int width) {
  int end = width;
  while (end - kBlock >= 0 &&
         std::memcmp(a + end - kBlock, b + end - kBlock, kBlock * sizeof *a) == 0)
    end -= kBlock;
  while (a[end - 1] == b[end - 1])
    end--;
  return end;
}

}  // namespace

ChangedArea WholeScreen(const Surface565& screen) {
  ChangedArea whole = {};
  whole.count = 1;
  whole.rects[0] = {0, 0, screen.width, screen.height};
  return whole;
}

void FindChangedArea(const Surface565& now, const Surface565& shown, ChangedArea& changed) {
  Band bands[kWorkingRects];
  int count = 0;
  const auto rowBytes = static_cast<std::size_t>(now.width) * sizeof *now.pixels;
  for (int y = 0; y < now.height; y++) {
    const std::uint16_t* a = now.pixels + static_cast<std::ptrdiff_t>(y) * now.pitch;
    const std::uint16_t* b = shown.pixels + static_cast<std::ptrdiff_t>(y) * shown.pitch;
    if (std::memcmp(a, b, rowBytes) == 0) continue;
    int left = FirstDifference(a, b, now.width), right = EndOfDifference(a, b, now.width);
    Band row = {left, right, y, y + 1, right - left};
    if (count > 0) {
      // Grown over the unchanged rows in between and this row's span: worth it while all it
      // puts beyond its rows' spans costs less than a rectangle of its own.
      Band& last = bands[count - 1];
      Band grown = Union(last, row);
      if (Area(grown) - grown.spans <= kRectCost) {
        last = grown;
        continue;
      }
    }
    if (count == kWorkingRects) MergeDownTo(bands, count, kWorkingRects - 1);
    bands[count++] = row;
  }
  MergeDownTo(bands, count, kMaxChangedRects);
  MergeOverlapping(bands, count);
  changed.count = count;
  for (int i = 0; i < count; i++) {
    const Band& b = bands[i];
    changed.rects[i] = {b.left, b.top, b.right - b.left, b.bottom - b.top};
  }
}

void CopyChangedArea(const Surface565& from, Surface565& to, const ChangedArea& changed) {
  for (int i = 0; i < changed.count; i++) {
    const PixelRect& r = changed.rects[i];
    for (int y = r.top; y < r.top + r.height; y++) {
      std::memcpy(to.pixels + static_cast<std::ptrdiff_t>(y) * to.pitch + r.left,
                  from.pixels + static_cast<std::ptrdiff_t>(y) * from.pitch + r.left,
                  static_cast<std::size_t>(r.width) * sizeof *from.pixels);
    }
  }
}

Surface565 PartOf(const Surface565& picture, const PixelRect& rect) {
  return {picture.pixels + static_cast<std::ptrdiff_t>(rect.top) * picture.pitch + rect.left,
          rect.width, rect.height, picture.pitch};
}

PixelRect InWindow(const ScreenPlace& place, const PixelRect& screen) {
  int scale = std::max(place.scale, 1);
  long long left = place.left + static_cast<long long>(screen.left) * scale;
  long long top = place.top + static_cast<long long>(screen.top) * scale;
  long long right = left + static_cast<long long>(screen.width) * scale;
  long long bottom = top + static_cast<long long>(screen.height) * scale;
  left = std::clamp<long long>(left, 0, place.windowWidth);
  top = std::clamp<long long>(top, 0, place.windowHeight);
  right = std::clamp<long long>(right, left, place.windowWidth);
  bottom = std::clamp<long long>(bottom, top, place.windowHeight);
  return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
          static_cast<int>(bottom - top)};
}

void Convert565Rect(const Format32& format, const Surface565& source, std::uint32_t* target,
                    int targetPitch, const ScreenPlace& place, const PixelRect& screen) {
  PixelRect device = InWindow(place, screen);
  if (device.width <= 0 || device.height <= 0) return;
  int scale = std::max(place.scale, 1);
  Convert565Scaled(format, PartOf(source, screen),
                   target + static_cast<std::ptrdiff_t>(device.top) * targetPitch + device.left,
                   targetPitch, device.width, device.height, scale);
}
