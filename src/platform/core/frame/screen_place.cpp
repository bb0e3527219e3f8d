// The screen's place in a window of any size, and the window's rectangles as they show it.
#include "platform/core/frame/screen_place.h"

#include <algorithm>

// Converts between screen pixels and the window's device pixels. PlaceScreen works out the scale
// and corner that the other functions take as a ScreenPlace; InWindow goes from screen to window,
// and PartsOf goes back, using InWindow for the return trip. Nothing is kept between calls.
ScreenPlace PlaceScreen(int screenWidth, int screenHeight, int windowWidth, int windowHeight) {
  ScreenPlace place{1, 0, 0, std::max(windowWidth, 0), std::max(windowHeight, 0)};
  // A screen without a size would divide by zero below.
  if (screenWidth < 1 || screenHeight < 1) return place;
  // The tighter direction decides: a 320x240 screen in a 1000x500 window gives min(3, 2) = 2, then
  // left 180 and top 10.
  place.scale = std::max(1, std::min(windowWidth / screenWidth, windowHeight / screenHeight));
  // A window smaller than the screen (which the kits do not allow) shows its top-left part.
  place.left = std::max(0, (windowWidth - screenWidth * place.scale) / 2);
  place.top = std::max(0, (windowHeight - screenHeight * place.scale) / 2);
  return place;
}

// Keeps the whole picture's pitch, so rows still step through the original pixels, which must
// outlive the result; rect must lie inside the picture, as nothing is cut here.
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
  // Clamped from left, not from 0, so a rectangle wholly outside the window gets width 0 instead
  // of a negative one.
  right = std::clamp<long long>(right, left, place.windowWidth);
  bottom = std::clamp<long long>(bottom, top, place.windowHeight);
  return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
          static_cast<int>(bottom - top)};
}

PixelRect WholeWindow(const ScreenPlace& place) {
  return {0, 0, place.windowWidth, place.windowHeight};
}

WindowParts PartsOf(const ScreenPlace& place, int screenWidth, int screenHeight,
                    const PixelRect& window) {
  WindowParts parts = {};
  int scale = std::max(place.scale, 1);
  PixelRect rect = Intersection(window, WholeWindow(place));
  PixelRect shown = InWindow(place, {0, 0, screenWidth, screenHeight});
  PixelRect inner = Intersection(rect, shown);
  if (!IsEmpty(inner)) {
    // Left rounds down and right rounds up, so partly covered pixels count: with scale 3 and
    // place.left 10, device columns 14 to 17 give screen columns 1 and 2.
    int left = (inner.left - place.left) / scale, top = (inner.top - place.top) / scale;
    int right = (inner.left + inner.width - place.left + scale - 1) / scale;
    int bottom = (inner.top + inner.height - place.top + scale - 1) / scale;
    parts.screen = {left, top, right - left, bottom - top};
    parts.device = InWindow(place, parts.screen);
  }
  // The border: the rows above and below the screen, and beside it on its rows.
  int rectRight = rect.left + rect.width, rectBottom = rect.top + rect.height;
  int shownBottom = shown.top + shown.height, shownRight = shown.left + shown.width;
  // The side bands keep to the screen's rows, so the corners belong to the bands above and below
  // and none overlap.
  const PixelRect bands[4] = {
      {rect.left, rect.top, rect.width, std::min(rectBottom, shown.top) - rect.top},
      {rect.left, std::max(rect.top, shownBottom), rect.width,
       rectBottom - std::max(rect.top, shownBottom)},
      {rect.left, std::max(rect.top, shown.top), std::min(rectRight, shown.left) - rect.left,
       std::min(rectBottom, shownBottom) - std::max(rect.top, shown.top)},
      {std::max(rect.left, shownRight), std::max(rect.top, shown.top),
       rectRight - std::max(rect.left, shownRight),
       std::min(rectBottom, shownBottom) - std::max(rect.top, shown.top)},
  };
  for (const PixelRect& band : bands) {
    if (!IsEmpty(band)) parts.border[parts.borders++] = band;
  }
  return parts;
}
