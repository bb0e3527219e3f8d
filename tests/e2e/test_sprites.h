// The sprites the end-to-end tests give the program: plain colours, so that what the screen
// shows can be told apart, and the colours the screen shows them and the game's drawing in.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "../test_jpeg.h"
#include "x_session.h"

// The screen's colours as the 16-bit picture shows them on a 24-bit server.
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kStemGreen{0, 125, 0};
constexpr Rgb kStemBrown{123, 60, 0};
constexpr Rgb kBlack{0, 0, 0};
// The test sprites' colours: every creature, and the squares at the pointer sprites' hot spot.
constexpr Rgb kCreature{0, 255, 255};
constexpr Rgb kGrabbing{255, 128, 0};
constexpr Rgb kPointing{255, 0, 255};
constexpr Rgb kBlinking{255, 255, 0};

constexpr int kHotX = 148, kHotY = 145;  // the pointer sprites' pixel under the pointer
constexpr int kLeft = 1, kRight = 3;     // X button numbers

// A pointer sprite: black (keyed out) with a 21 x 21 square of `colour` centred on the hot spot.
// Colour at full resolution, so that no decoder smears the square's edge into the black.
inline std::vector<unsigned char> PointerSprite(Rgb colour) {
  return MakeJpeg(
      296, 290, JpegKind::Rgb,
      [colour](int x, int y) {
        bool square = std::abs(x - kHotX) <= 10 && std::abs(y - kHotY) <= 10;
        return square ? TestRgb{colour.r, colour.g, colour.b} : TestRgb{0, 0, 0};
      },
      true);
}

// The four sprites in `dir`: a cyan creature of 32 x 50, and the three pointer sprites.
inline void WriteTestSprites(const std::string& dir) {
  WriteFile(dir + "/ubo1.jpg", MakeJpeg(32, 50, JpegKind::Rgb, [](int, int) {
              return TestRgb{kCreature.r, kCreature.g, kCreature.b};
            }));
  WriteFile(dir + "/ubo2.jpg", PointerSprite(kGrabbing));
  WriteFile(dir + "/ubo3.jpg", PointerSprite(kPointing));
  WriteFile(dir + "/ubo4.jpg", PointerSprite(kBlinking));
}
