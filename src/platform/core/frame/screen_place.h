// Where the screen is shown in the window: enlarged by a whole factor, centred, black around it;
// and the window's rectangles as they show the screen.
#pragma once

#include "platform/core/draw/pixel_rect.h"
#include "platform/core/draw/raster565.h"

// Where the screen is shown in a window of any size: enlarged by the largest whole factor that
// fits (at least 1), centred, the rest of the window black.
struct ScreenPlace {
  int scale;  // device pixels per screen pixel
  int left;   // the screen's top-left corner in the window, in device pixels (never < 0)
  int top;
  int windowWidth;  // the window's client area, in device pixels
  int windowHeight;
};

ScreenPlace PlaceScreen(int screenWidth, int screenHeight, int windowWidth, int windowHeight);

// The part of `picture` a rectangle of it covers, as a picture of its own over the same pixels.
Surface565 PartOf(const Surface565& picture, const PixelRect& rect);
// A screen rectangle enlarged into its place in the window, cut to the window's device pixels;
// empty (width or height 0) if nothing of it is there.
PixelRect InWindow(const ScreenPlace& place, const PixelRect& screen);
// The whole window, in device pixels.
PixelRect WholeWindow(const ScreenPlace& place);

// What a rectangle of the window shows: the `screen` pixels under it (rounded out to whole
// screen pixels) at `device` in the window, and the black `border` beside them, in up to four
// bands. Parts with nothing in them have no width or no height.
struct WindowParts {
  PixelRect screen;
  PixelRect device;
  int borders;
  PixelRect border[4];
};
WindowParts PartsOf(const ScreenPlace& place, int screenWidth, int screenHeight,
                    const PixelRect& window);
