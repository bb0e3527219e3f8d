// Damage kept as one span a row, and the rectangles made of those spans.
#include "platform/core/frame/damage.h"

#include <algorithm>
#include <cstdint>

namespace {

// What another rectangle costs a present, in pixels it could have put instead: one more request
// to the window system, and one more pass over its rows.
constexpr long long kRectCost = 4096;

// Rectangles kept while the rows are joined; past this the closest two are merged.
constexpr int kWorkingRects = 64;

// A rectangle being grown over the damage's rows, and the pixels of its rows' spans.
struct Band {
  PixelRect rect;
  long long spans;
};

Band Joined(const Band& a, const Band& b) {
  return {Union(a.rect, b.rect), a.spans + b.spans};
}

// Pixels that merging two rectangles would put without need.
long long MergeWaste(const Band& a, const Band& b) {
  return Area(Union(a.rect, b.rect)) - Area(a.rect) - Area(b.rect);
}

// Merges the neighbouring pair (in order from the top) that wastes least, until `count` <= `most`.
// Bands lie in rows of their own, so a merged pair overlaps no other.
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
    bands[best] = Joined(bands[best], bands[best + 1]);
    std::copy(bands + best + 2, bands + count, bands + best + 1);
    count--;
  }
}

}  // namespace

void ClearDamage(Damage& damage, int width, int height) {
  damage.width = std::clamp(width, 0, 32767);
  damage.height = std::clamp(height, 0, kMaxScreenRows);
  // An empty row's span is the widest reversed one, so that adding to any row is a plain min and
  // max, which the compiler turns into vector code.
  for (int y = 0; y < damage.height; y++) {
    damage.left[y] = INT16_MAX;
    damage.right[y] = INT16_MIN;
  }
  damage.top = damage.height;
  damage.bottom = 0;
}

bool HasDamage(const Damage& damage) {
  return damage.top < damage.bottom;
}

void AddDamage(Damage& damage, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
  x1 = std::max<std::int64_t>(x1, 0);
  y1 = std::max<std::int64_t>(y1, 0);
  x2 = std::min<std::int64_t>(x2, damage.width);
  y2 = std::min<std::int64_t>(y2, damage.height);
  if (x1 >= x2 || y1 >= y2) return;
  auto left = static_cast<std::int16_t>(x1), right = static_cast<std::int16_t>(x2);
  // Rows apart from one another: vector code, many rows a step.
  for (int y = static_cast<int>(y1), end = static_cast<int>(y2); y < end; y++) {
    damage.left[y] = std::min(damage.left[y], left);
    damage.right[y] = std::max(damage.right[y], right);
  }
  damage.top = std::min(damage.top, static_cast<int>(y1));
  damage.bottom = std::max(damage.bottom, static_cast<int>(y2));
}

void AddDamage(Damage& damage, const PixelRect& rect) {
  AddDamage(damage, rect.left, rect.top, RightOf(rect), BottomOf(rect));
}

void AddDamage(Damage& damage, const RectList& rects) {
  for (int i = 0; i < rects.count; i++)
    AddDamage(damage, rects.rects[i]);
}

void AddDamage(Damage& damage, const Damage& more) {
  for (int y = more.top; y < more.bottom; y++) {
    if (more.left[y] < more.right[y]) AddDamage(damage, more.left[y], y, more.right[y], y + 1);
  }
}

void DamageRects(const Damage& damage, RectList& rects) {
  Band bands[kWorkingRects];
  int count = 0;
  for (int y = damage.top; y < damage.bottom; y++) {
    int left = damage.left[y], right = damage.right[y];
    if (left >= right) continue;
    Band row = {{left, y, right - left, 1}, right - left};
    if (count > 0) {
      // Grown over the rows in between and this row's span: worth it while all it puts beyond
      // its rows' spans costs less than a rectangle of its own.
      Band& last = bands[count - 1];
      Band grown = Joined(last, row);
      if (Area(grown.rect) - grown.spans <= kRectCost) {
        last = grown;
        continue;
      }
    }
    if (count == kWorkingRects) MergeDownTo(bands, count, kWorkingRects - 1);
    bands[count++] = row;
  }
  MergeDownTo(bands, count, kMaxRects);
  rects.count = count;
  for (int i = 0; i < count; i++)
    rects.rects[i] = bands[i].rect;
}
