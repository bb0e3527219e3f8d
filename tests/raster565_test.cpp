// Drawing into an RGB565 picture in memory: the rectangle convention, lines and sprites, clipped.
#include "platform/core/draw/raster565.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <vector>

namespace {

// Full red with no green or blue in RGB565. It differs from the canvas's background 0x1111, from
// the black key 0 and from white 0xFFFF, so a count of one colour cannot take in another.
constexpr std::uint16_t kInk = 0xF800;

// The whole surface as the clip: drawn as a frame drawn whole draws it.
PixelRect Whole(const Surface565& s) {
  // The clip starts at the surface's origin and spans its size, so what these cases lose at the
  // edges is lost to the picture's own bounds and not to a smaller clip.
  return {0, 0, s.width, s.height};
}

// A fresh 64 x 48 picture for one case. `surface` points into `pixels`, so `pixels` has to be
// declared first, and a copied Canvas would still draw into the pixels of the one it was copied
// from.
struct Canvas {
  std::vector<std::uint16_t> pixels = std::vector<std::uint16_t>(64 * 48, 0x1111);
  Surface565 surface{pixels.data(), 64, 48, 64};
  // Both corners are counted in, unlike DrawRect565, whose right column and bottom row stay
  // undrawn: the rectangle 10, 20, 13, 22 inks 3 x 2 pixels, counted here as 10, 20 to 12, 21.
  // Nothing is clipped, so x must stay within 0 to 63 and y within 0 to 47.
  int Count(int x0, int y0, int x1, int y1, std::uint16_t color = kInk) const {
    int n = 0;
    for (int y = y0; y <= y1; y++) {
      for (int x = x0; x <= x1; x++)
        n += pixels[y * 64 + x] == color;
    }
    return n;
  }
  int Total(std::uint16_t color = kInk) const { return Count(0, 0, 63, 47, color); }
};

// A case passes on two findings together: the total of ink, and the place that holds it. When a
// region holds as many pixels as the total, no ink can lie outside it.
struct DrawCase {
  const char* name;
  std::function<void(Surface565&)> draw;
  int inked;                                 // pixels of ink on the whole canvas
  std::function<bool(const Canvas&)> where;  // and where they must be
};

// GoogleTest finds this by argument lookup and prints the case's name in its messages, instead of
// the raw bytes of the struct.
void PrintTo(const DrawCase& c, std::ostream* out) {
  *out << c.name;
}

class RasterTest : public ::testing::TestWithParam<DrawCase> {};

// The draw function sees the surface alone, while the checks read the canvas's pixels behind it.
// Cases that draw in another colour than kInk expect 0 here and count their own colour in `where`.
TEST_P(RasterTest, DrawsExactlyThesePixels) {
  Canvas canvas;
  GetParam().draw(canvas.surface);
  EXPECT_EQ(canvas.Total(), GetParam().inked);
  EXPECT_TRUE(GetParam().where(canvas));
}

Rgb565Image HalfBlackSprite() {  // 4 x 2: left half black (the key), right half white
  return {4, 2, {0, 0, 0xFFFF, 0xFFFF, 0, 0, 0xFFFF, 0xFFFF}};
}

// Lines, unlike rectangles, include both their ends: the stem from y 48 up to y 30 has 19 points,
// and losing the one at 48 below the last row leaves 18. A level line of thickness 3 at y 20 takes
// rows 19 to 21, 21 pixels each, which makes 63.
INSTANTIATE_TEST_SUITE_P(
    Shapes, RasterTest,
    ::testing::Values(
        DrawCase{"FilledRect",
                 [](Surface565& s) { DrawRect565(s, Whole(s), 10, 20, 13, 22, kInk, true); }, 6,
                 [](const Canvas& c) { return c.Count(10, 20, 12, 21) == 6; }},
        DrawCase{"OutlinedRect",
                 [](Surface565& s) { DrawRect565(s, Whole(s), 10, 10, 15, 14, kInk, false); }, 14,
                 [](const Canvas& c) {
                   // The outline is 5 wide and 4 high, so 2 * (5 + 4) - 4 = 14 pixels. The inside
                   // must stay empty, and 14, 13 is its last corner, one short of the 15, 14
                   // given.
                   return c.Count(11, 11, 13, 12) == 0 && c.Count(14, 13, 14, 13) == 1;
                 }},
        DrawCase{"EmptyRect",
                 [](Surface565& s) { DrawRect565(s, Whole(s), 10, 10, 10, 20, kInk, true); }, 0,
                 [](const Canvas&) { return true; }},
        DrawCase{"InvertedOutline",
                 [](Surface565& s) { DrawRect565(s, Whole(s), 10, 10, 20, 9, kInk, false); }, 0,
                 [](const Canvas&) { return true; }},
        DrawCase{"OutlineOffTheBottomRight",  // only its top row and left column show
                 [](Surface565& s) { DrawRect565(s, Whole(s), 60, 44, 100, 100, kInk, false); }, 7,
                 [](const Canvas& c) {
                   // Four pixels of the top row and four of the left column share the corner 60,
                   // 44, hence 7 in all.
                   return c.Count(60, 44, 63, 44) == 4 && c.Count(60, 44, 60, 47) == 4;
                 }},
        DrawCase{"RectOffTheTopLeft",
                 [](Surface565& s) { DrawRect565(s, Whole(s), -5, -5, 3, 3, kInk, true); }, 9,
                 [](const Canvas& c) { return c.Count(0, 0, 2, 2) == 9; }},
        DrawCase{"HugeOutlineIsOffScreen",
                 [](Surface565& s) {
                   // All four sides lie outside the picture. The width, INT_MAX - INT_MIN, does
                   // not fit an int, so the rectangle has to be clipped without computing it in
                   // one.
                   DrawRect565(s, Whole(s), INT_MIN, INT_MIN, INT_MAX, INT_MAX, kInk, false);
                 },
                 0, [](const Canvas&) { return true; }},
        DrawCase{"HugeFillCoversAll",
                 [](Surface565& s) {
                   // The same corners filled take in every pixel, 64 * 48 = 3072.
                   DrawRect565(s, Whole(s), INT_MIN, INT_MIN, INT_MAX, INT_MAX, kInk, true);
                 },
                 64 * 48, [](const Canvas&) { return true; }},
        DrawCase{"WhiteRowsAcrossTheWholeWidth",
                 [](Surface565& s) { DrawRect565(s, Whole(s), -3, 10, 100, 13, 0xFFFF, true); }, 0,
                 [](const Canvas& c) {
                   // White is drawn here, so the case's ink is 0 and the white is counted instead:
                   // rows 10 to 12, cut to the 64 columns there are, make 192 pixels.
                   return c.Total(0xFFFF) == 64 * 3 && c.Count(0, 10, 63, 12, 0xFFFF) == 64 * 3;
                 }},
        DrawCase{"StemFromBelowTheBottom",
                 [](Surface565& s) { DrawLine565(s, Whole(s), 5, 48, 5, 30, kInk, 1); }, 18,
                 [](const Canvas& c) { return c.Count(5, 30, 5, 47) == 18; }},
        DrawCase{"Diagonal", [](Surface565& s) { DrawLine565(s, Whole(s), 0, 0, 9, 9, kInk, 1); },
                 10,
                 [](const Canvas& c) {
                   // Ten pixels of ink in all and ten found at i, i leave none beside the
                   // diagonal.
                   for (int i = 0; i < 10; i++) {
                     if (c.pixels[i * 64 + i] != kInk) return false;
                   }
                   return true;
                 }},
        DrawCase{
            "SteepLineFarOff",
            [](Surface565& s) { DrawLine565(s, Whole(s), 3, -1000000, 3 + 1, 1000000, kInk, 1); },
            48, [](const Canvas& c) { return c.Count(3, 0, 4, 47) == 48; }},
        DrawCase{
            "LevelLineFarOff",
            [](Surface565& s) { DrawLine565(s, Whole(s), -1000000, 20, 1000000, 20, kInk, 1); }, 64,
            [](const Canvas& c) { return c.Count(0, 20, 63, 20) == 64; }},
        DrawCase{"NowhereNear",
                 [](Surface565& s) {
                   // The line runs down the whole range of int, so its height overflows an int,
                   // yet it stays far to the left of column 0.
                   DrawLine565(s, Whole(s), INT_MIN, INT_MIN, INT_MIN + 5, INT_MAX, kInk, 1);
                 },
                 0, [](const Canvas&) { return true; }},
        DrawCase{"ThickLevelLine",
                 [](Surface565& s) { DrawLine565(s, Whole(s), 10, 20, 30, 20, kInk, 3); }, 63,
                 [](const Canvas& c) { return c.Count(10, 19, 30, 21) == 63; }},
        // Any thickness returns at once: only the copies across the line that reach the screen
        // are drawn, and together they cover it.
        DrawCase{"LevelishLineOfHugeThickness",
                 [](Surface565& s) { DrawLine565(s, Whole(s), 0, 0, 63, 47, kInk, INT_MAX); },
                 64 * 48, [](const Canvas&) { return true; }},
        DrawCase{"SteepLineOfHugeThickness",
                 [](Surface565& s) { DrawLine565(s, Whole(s), 10, -5, 12, 60, kInk, 1 << 30); },
                 64 * 48, [](const Canvas&) { return true; }},
        DrawCase{"FarOffLineOfHugeThickness",
                 [](Surface565& s) {
                   DrawLine565(s, Whole(s), INT_MIN, INT_MIN, INT_MIN + 5, INT_MAX, kInk, INT_MAX);
                 },
                 0, [](const Canvas&) { return true; }},  // half its thickness is short of x 0
        // Long lines far thicker than the screen, their ends far off: each copy across is cut to
        // the screen too, so they return at once, and cover it where half their thickness reaches.
        DrawCase{"LongLineThickerThanItIsFarOff",
                 [](Surface565& s) {
                   // The line passes through 0, 0, and half its thickness, 500000, is far more
                   // than the 79 or so pixels to the opposite corner, so the whole canvas is
                   // covered.
                   DrawLine565(s, Whole(s), -30000, -20000, 30000, 20000, kInk, 1000000);
                 },
                 64 * 48, [](const Canvas&) { return true; }},
        DrawCase{"LongLineOfHugeThickness",
                 [](Surface565& s) {
                   DrawLine565(s, Whole(s), -30000, -20000, 30000, 20000, kInk, 600000000);
                 },
                 64 * 48, [](const Canvas&) { return true; }},
        DrawCase{"LongSteepLineOfLargestThickness",
                 [](Surface565& s) {
                   // This line is longer in y than in x, unlike the two before it, so it tries the
                   // steep direction at the largest thickness an int holds.
                   DrawLine565(s, Whole(s), -20000, -30000, 20000, 30000, kInk, INT_MAX);
                 },
                 64 * 48, [](const Canvas&) { return true; }},
        DrawCase{
            "LongThickLineShortOfTheScreen",  // 15000 each side of a line 22500 below it
            [](Surface565& s) { DrawLine565(s, Whole(s), -30000, 0, 30000, 45000, kInk, 30000); },
            0, [](const Canvas&) { return true; }},
        DrawCase{"ThickLineBesideTheScreen",
                 [](Surface565& s) { DrawLine565(s, Whole(s), 70, 0, 75, 47, kInk, 9); }, 0,
                 [](const Canvas&) { return true; }},
        DrawCase{"ZeroThickness",
                 [](Surface565& s) { DrawLine565(s, Whole(s), 10, 20, 30, 25, kInk, 0); }, 0,
                 [](const Canvas&) { return true; }},
        DrawCase{"SpriteWithKey",
                 [](Surface565& s) {
                   // With the key on, black pixels are skipped: columns 10 and 11 keep the
                   // background, and columns 12 and 13 turn white.
                   BlitSprite565(s, Whole(s), 10, 10, MakeSprite565(HalfBlackSprite()), true);
                 },
                 0,
                 [](const Canvas& c) {
                   return c.Count(12, 10, 13, 11, 0xFFFF) == 4 &&
                          c.Count(10, 10, 11, 11, 0x1111) == 4;
                 }},
        DrawCase{"SpriteWithoutKey",
                 [](Surface565& s) {
                   // With the key off, the sprite's black is written like any other colour, so the
                   // left half must now read 0.
                   BlitSprite565(s, Whole(s), 10, 10, MakeSprite565(HalfBlackSprite()), false);
                 },
                 0, [](const Canvas& c) { return c.Count(10, 10, 11, 11, 0) == 4; }},
        DrawCase{
            "SpritePartlyOff",
            [](Surface565& s) {
              // The sprite spans columns -3 to 0 and rows 47 to 48. What is left on the canvas is
              // its fourth pixel of the first row, a white one, at 0, 47.
              BlitSprite565(s, Whole(s), -3, 47, MakeSprite565(HalfBlackSprite()), true);
            },
            0, [](const Canvas& c) { return c.Total(0xFFFF) == 1 && c.pixels[47 * 64] == 0xFFFF; }},
        DrawCase{"SpriteFarOff",
                 [](Surface565& s) {
                   // Adding the sprite's width to INT_MAX would overflow, so the clipping has to
                   // cope with a position at either end of int. The whole background must be left
                   // as it was.
                   BlitSprite565(s, Whole(s), INT_MAX, INT_MIN, MakeSprite565(HalfBlackSprite()),
                                 true);
                 },
                 0, [](const Canvas& c) { return c.Total(0x1111) == 64 * 48; }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
