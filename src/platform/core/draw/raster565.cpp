// Clipped drawing into RGB565 pictures: rectangles, lines and colour-keyed sprites.
#include "platform/core/draw/raster565.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

PixelRect Within(const Surface565& surface, const PixelRect& clip) {
  return Intersection(clip, {0, 0, surface.width, surface.height});
}

void FillRect565(Surface565& surface, const PixelRect& clip, std::int64_t x1, std::int64_t y1,
                 std::int64_t x2, std::int64_t y2, std::uint16_t color) {
  PixelRect bounds = Within(surface, clip);
  x1 = std::max<std::int64_t>(x1, bounds.left);
  y1 = std::max<std::int64_t>(y1, bounds.top);
  x2 = std::min(x2, RightOf(bounds));
  y2 = std::min(y2, BottomOf(bounds));
  if (x1 >= x2) return;
  if (x2 - x1 == 1) {  // an upright line, such as a stem: one pixel a row
    for (std::int64_t y = y1; y < y2; y++)
      surface.pixels[y * surface.pitch + x1] = color;
    return;
  }
  // White and black, the large fills, have equal bytes: memset writes them many at a time.
  bool bytewise = (color >> 8) == (color & 0xFF);
  for (std::int64_t y = y1; y < y2; y++) {
    std::uint16_t* row = surface.pixels + y * surface.pitch;
    if (bytewise) {
      std::memset(row + x1, color & 0xFF, static_cast<std::size_t>(x2 - x1) * sizeof *row);
    } else {
      std::fill(row + x1, row + x2, color);
    }
  }
}

void DrawRect565(Surface565& surface, const PixelRect& clip, int x1, int y1, int x2, int y2,
                 std::uint16_t color, bool filled) {
  if (x2 <= x1 || y2 <= y1) return;
  if (filled) {
    FillRect565(surface, clip, x1, y1, x2, y2, color);
    return;
  }
  FillRect565(surface, clip, x1, y1, x2, std::int64_t{y1} + 1, color);
  FillRect565(surface, clip, x1, std::int64_t{y2} - 1, x2, y2, color);
  FillRect565(surface, clip, x1, y1, std::int64_t{x1} + 1, y2, color);
  FillRect565(surface, clip, std::int64_t{x2} - 1, y1, x2, y2, color);
}

bool ClipLine(double& x1, double& y1, double& x2, double& y2, double lowX, double lowY,
              double highX, double highY) {
  double dx = x2 - x1, dy = y2 - y1, enter = 0.0, leave = 1.0;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x1 - lowX, highX - x1, y1 - lowY, highY - y1};
  for (int i = 0; i < 4; i++) {
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return false;
      continue;
    }
    double t = q[i] / p[i];
    if (p[i] < 0.0) enter = std::max(enter, t);
    if (p[i] > 0.0) leave = std::min(leave, t);
  }
  if (enter > leave) return false;
  double startX = x1, startY = y1;
  x1 = startX + enter * dx, y1 = startY + enter * dy;
  x2 = startX + leave * dx, y2 = startY + leave * dy;
  return true;
}

namespace {

void PutPixel(Surface565& surface, const PixelRect& bounds, std::int64_t x, std::int64_t y,
              std::uint16_t color) {
  if (x >= bounds.left && y >= bounds.top && x < RightOf(bounds) && y < BottomOf(bounds)) {
    surface.pixels[y * surface.pitch + x] = color;
  }
}

// Bresenham between two points already near the surface (at most a screen's size apart on each
// axis); where it steps depends on the end points alone, so a clip only leaves pixels out.
void ThinLine(Surface565& surface, const PixelRect& bounds, std::int64_t x1, std::int64_t y1,
              std::int64_t x2, std::int64_t y2, std::uint16_t color) {
  std::int64_t dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  int stepX = x1 < x2 ? 1 : -1, stepY = y1 < y2 ? 1 : -1;
  for (std::int64_t error = dx + dy;;) {
    PutPixel(surface, bounds, x1, y1, color);
    if (x1 == x2 && y1 == y2) return;
    std::int64_t twice = 2 * error;
    if (twice >= dy) error += dy, x1 += stepX;
    if (twice <= dx) error += dx, y1 += stepY;
  }
}

}  // namespace

void DrawLine565(Surface565& surface, const PixelRect& clip, int x1, int y1, int x2, int y2,
                 std::uint16_t color, int thickness) {
  if (thickness < 1) return;
  std::int64_t spread = (thickness - 1) / 2;
  if (x1 == x2) {  // upright and level lines are rectangles
    FillRect565(surface, clip, x1 - spread, std::min(y1, y2), x1 - spread + thickness,
                std::int64_t{std::max(y1, y2)} + 1, color);
    return;
  }
  if (y1 == y2) {
    FillRect565(surface, clip, std::min(x1, x2), y1 - spread, std::int64_t{std::max(x1, x2)} + 1,
                y1 - spread + thickness, color);
    return;
  }
  // The line is drawn as copies side by side across its minor axis, so along its major axis only
  // the screen's extent (and a pixel either side) can show; across, the copies reach as far as it
  // is thick. Cut to that box, never to the clip: the pixels then stay those of the whole line.
  bool steep = std::abs(std::int64_t{y2} - y1) > std::abs(std::int64_t{x2} - x1);
  double ax = x1, ay = y1, bx = x2, by = y2, margin = thickness;
  double lowX = steep ? -margin : -1, highX = surface.width + (steep ? margin - 1 : 0);
  double lowY = steep ? -1 : -margin, highY = surface.height + (steep ? 0 : margin - 1);
  if (!ClipLine(ax, ay, bx, by, lowX, lowY, highX, highY)) return;
  // Only the copies that can touch the screen are drawn: at most its width and height of them,
  // each at most a screen long.
  std::int64_t low = std::llround(steep ? std::min(ax, bx) : std::min(ay, by));
  std::int64_t high = std::llround(steep ? std::max(ax, bx) : std::max(ay, by));
  std::int64_t across = steep ? surface.width : surface.height;
  std::int64_t first = std::max<std::int64_t>(-spread, -high);
  std::int64_t last = std::min<std::int64_t>(thickness - 1 - spread, across - 1 - low);
  PixelRect bounds = Within(surface, clip);
  for (std::int64_t offset = first; offset <= last; offset++) {
    std::int64_t ox = steep ? offset : 0, oy = steep ? 0 : offset;
    ThinLine(surface, bounds, std::llround(ax) + ox, std::llround(ay) + oy, std::llround(bx) + ox,
             std::llround(by) + oy, color);
  }
}

Sprite565 MakeSprite565(Rgb565Image image) {
  Sprite565 sprite;
  sprite.rows.reserve(static_cast<std::size_t>(image.height) + 1);
  for (int y = 0; y < image.height; y++) {
    sprite.rows.push_back(static_cast<std::int32_t>(sprite.runs.size()));
    const std::uint16_t* row = image.pixels.data() + static_cast<std::size_t>(y) * image.width;
    for (int x = 0; x < image.width;) {
      if (row[x] == 0) {
        x++;
        continue;
      }
      int start = x;
      while (x < image.width && row[x] != 0)
        x++;
      sprite.runs.push_back({start, x - start});
    }
    const Sprite565::Run* first = sprite.runs.data() + sprite.rows.back();
    const Sprite565::Run* end = sprite.runs.data() + sprite.runs.size();
    sprite.spans.push_back(first < end
                               ? Sprite565::Span{first->start, end[-1].start + end[-1].length}
                               : Sprite565::Span{0, 0});
  }
  sprite.rows.push_back(static_cast<std::int32_t>(sprite.runs.size()));
  if (image.width <= 64 && image.height <= 64) {
    for (int y = 0; y < image.height; y++) {
      sprite.spanMasks.push_back(BitsFrom(sprite.spans[y].start, sprite.spans[y].end));
      std::uint64_t row = 0;
      for (std::int32_t i = sprite.rows[y]; i < sprite.rows[y + 1]; i++)
        row |= BitsFrom(sprite.runs[i].start, sprite.runs[i].start + sprite.runs[i].length);
      sprite.rowMasks.push_back(row);
    }
  }
  sprite.image = std::move(image);
  return sprite;
}

namespace {

// Copies `count` pixels inline in a few wide moves; the last move of a size may overlap the one
// before it, writing the same pixels again (the picture and the surface never overlap).
inline void CopyPixels(const std::uint16_t* from, std::uint16_t* to, std::int64_t count) {
  if (count >= 8) {
    std::int64_t i = 0;
    for (; i + 8 <= count; i += 8)
      std::memcpy(to + i, from + i, 16);
    if (i < count) std::memcpy(to + count - 8, from + count - 8, 16);
  } else if (count >= 4) {
    std::memcpy(to, from, 8);
    std::memcpy(to + count - 4, from + count - 4, 8);
  } else if (count >= 2) {
    std::memcpy(to, from, 4);
    std::memcpy(to + count - 2, from + count - 2, 4);
  } else if (count == 1) {
    *to = *from;
  }
}

// Calls copy(from, to, count) for every part of the sprite's runs (or, unkeyed, of its rows) that
// lies on the surface, `from` in the sprite's picture and `to` on the surface.
// Rows whose bit is set are left out (none where `bits` is null).
struct HiddenRows {
  const std::uint64_t* bits;

  bool operator()(std::int64_t row) const {
    return bits != nullptr && ((bits[row >> 6] >> (row & 63)) & 1) != 0;
  }
};

template <typename Copy>
void ForEachSpan(Surface565& surface, const PixelRect& clip, int x, int y, const Sprite565& sprite,
                 bool colorKey, Copy copy, HiddenRows hidden = {nullptr}) {
  const Rgb565Image& image = sprite.image;
  PixelRect bounds = Within(surface, clip);
  std::int64_t left = std::max<std::int64_t>(x, bounds.left);
  std::int64_t top = std::max<std::int64_t>(y, bounds.top);
  std::int64_t right = std::min<std::int64_t>(std::int64_t{x} + image.width, RightOf(bounds));
  std::int64_t bottom = std::min<std::int64_t>(std::int64_t{y} + image.height, BottomOf(bounds));
  if (left >= right || top >= bottom) return;
  if (colorKey && left == x && right == std::int64_t{x} + image.width) {
    // Wholly inside across: every run of the rows drawn is copied as it is, unclamped; the rows
    // left out are passed over 64 at a time.
    auto drawRow = [&](std::int64_t row) {
      const std::uint16_t* from = image.pixels.data() + row * image.width;
      std::uint16_t* to = surface.pixels + (y + row) * surface.pitch + x;
      const Sprite565::Run* end = sprite.runs.data() + sprite.rows[row + 1];
      for (const Sprite565::Run* run = sprite.runs.data() + sprite.rows[row]; run < end; run++)
        copy(from + run->start, to + run->start, run->length);
    };
    if (hidden.bits == nullptr) {
      for (std::int64_t row = top - y; row < bottom - y; row++)
        drawRow(row);
      return;
    }
    for (std::int64_t group = (top - y) >> 6; group <= (bottom - y - 1) >> 6; group++) {
      std::uint64_t shown = ~hidden.bits[group];
      std::int64_t low = std::max<std::int64_t>(top - y - group * 64, 0);
      std::int64_t high = std::min<std::int64_t>(bottom - y - group * 64, 64);
      shown &= BitsFrom(static_cast<int>(low), static_cast<int>(high));
      for (; shown != 0; shown &= shown - 1)
        drawRow(group * 64 + std::countr_zero(shown));
    }
    return;
  }
  for (std::int64_t row = top; row < bottom; row++) {
    if (hidden(row - y)) continue;
    const std::uint16_t* from = image.pixels.data() + (row - y) * image.width;
    std::uint16_t* to = surface.pixels + row * surface.pitch;
    if (!colorKey) {
      copy(from + (left - x), to + left, right - left);
      continue;
    }
    for (std::int32_t i = sprite.rows[row - y]; i < sprite.rows[row - y + 1]; i++) {
      std::int64_t start = std::max<std::int64_t>(x + std::int64_t{sprite.runs[i].start}, left);
      std::int64_t end = std::min<std::int64_t>(
          x + std::int64_t{sprite.runs[i].start} + sprite.runs[i].length, right);
      if (start < end) copy(from + (start - x), to + start, end - start);
    }
  }
}

}  // namespace

void BlitSprite565(Surface565& surface, const PixelRect& clip, int x, int y,
                   const Sprite565& sprite, bool colorKey) {
  ForEachSpan(surface, clip, x, y, sprite, colorKey,
              [](const std::uint16_t* from, std::uint16_t* to, std::int64_t count) {
                CopyPixels(from, to, count);
              });
}

void BlitSprite565(Surface565& surface, const PixelRect& clip, int x, int y,
                   const Sprite565& sprite, const std::uint64_t* hidden) {
  ForEachSpan(
      surface, clip, x, y, sprite, true,
      [](const std::uint16_t* from, std::uint16_t* to, std::int64_t count) {
        CopyPixels(from, to, count);
      },
      HiddenRows{hidden});
}
