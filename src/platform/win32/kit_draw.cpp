// The Win32 kit's drawing into its RGB565 DIB section, and its sprites.
#include <algorithm>

#include "../kit.h"
#include "kit_win32.h"

using winkit::Kit;

// Fills the back buffer with 0, black in RGB565. With no back buffer nothing is drawn, and the
// result is 0 all the same.
int KitClearScreen() {
  Surface565& back = Kit().back;
  if (back.pixels != nullptr) FillRect565(back, 0, 0, back.width, back.height, 0);
  return 0;
}

// Channels out of range are pinned, not wrapped: (300, -5, 128) is packed as (255, 0, 128).
ColorValue KitMakeColor(int red, int green, int blue) {
  return ToRgb565(std::clamp(red, 0, 255), std::clamp(green, 0, 255), std::clamp(blue, 0, 255));
}

void KitDrawRect(int x1, int y1, int x2, int y2, ColorValue color, bool filled) {
  if (Kit().back.pixels == nullptr) return;
  DrawRect565(Kit().back, x1, y1, x2, y2, static_cast<std::uint16_t>(color), filled);
}

void KitDrawLine(int x1, int y1, int x2, int y2, ColorValue color, int thickness) {
  if (Kit().back.pixels == nullptr) return;
  DrawLine565(Kit().back, x1, y1, x2, y2, static_cast<std::uint16_t>(color), thickness);
}

void KitDrawSprite(int x, int y, SpriteHandle sprite, bool colorKey) {
  winkit::State& kit = Kit();
  // A handle is an index into the sprite list; a negative one, or one past the end, draws nothing.
  if (kit.back.pixels == nullptr || sprite < 0 || sprite >= static_cast<int>(kit.sprites.size())) {
    return;
  }
  BlitSprite565(kit.back, x, y, kit.sprites[sprite], colorKey);
}

SpriteHandle KitLoadSprite(const char* fileName) {
  winkit::State& kit = Kit();
  Rgb565Image image;
  char why[256];
  if (!winkit::DecodeSpriteFile(fileName, image, why, sizeof why)) {
    winkit::Log("sprite \"%s\" refused: %s", fileName, why);
    return kNoSprite;
  }
  winkit::Log("sprite \"%s\" loaded: %dx%d", fileName, image.width, image.height);
  // The handle is the new entry's index: with three sprites held, the next gets 3. Removing or
  // reordering entries would break handles already given out, and loading a file twice keeps two
  // copies.
  kit.sprites.push_back(std::move(image));
  return static_cast<SpriteHandle>(kit.sprites.size() - 1);
}
