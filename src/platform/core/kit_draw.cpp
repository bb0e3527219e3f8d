// The drawing calls and the sprites of every kit: the back buffer is RGB565 pixels in memory,
// drawn by the rules of raster565.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "kit_core.h"
#include "kit_log.h"
#include "platform/kit.h"
#include "sprite_file.h"

namespace {

std::vector<Sprite565> sprites;  // filled at start-up only, freed at KitEnd
// KitClearScreen's black is written only when something else would show it: a frame that fills
// the whole screen next (every frame of the program does, in white) never pays for it.
bool clearPending = false;

bool HaveBack() {
  FlushPendingClear();
  return Core().back.pixels != nullptr;
}

bool CoversTheScreen(int x1, int y1, int x2, int y2) {
  const Surface565& back = Core().back;
  return x1 <= 0 && y1 <= 0 && x2 >= back.width && y2 >= back.height;
}

}  // namespace

void FlushPendingClear() {
  Surface565& back = Core().back;
  if (clearPending && back.pixels != nullptr) FillRect565(back, 0, 0, back.width, back.height, 0);
  clearPending = false;
}

void FreeSprites() {
  sprites.clear();
  sprites.shrink_to_fit();
}

int KitClearScreen() {
  clearPending = Core().back.pixels != nullptr;
  return 0;
}

ColorValue KitMakeColor(int red, int green, int blue) {
  return ToRgb565(std::clamp(red, 0, 255), std::clamp(green, 0, 255), std::clamp(blue, 0, 255));
}

void KitDrawRect(int x1, int y1, int x2, int y2, ColorValue color, bool filled) {
  if (filled && CoversTheScreen(x1, y1, x2, y2)) clearPending = false;  // it hides the black
  if (HaveBack()) {
    DrawRect565(Core().back, x1, y1, x2, y2, static_cast<std::uint16_t>(color), filled);
  }
}

void KitDrawLine(int x1, int y1, int x2, int y2, ColorValue color, int thickness) {
  if (HaveBack()) {
    DrawLine565(Core().back, x1, y1, x2, y2, static_cast<std::uint16_t>(color), thickness);
  }
}

void KitDrawSprite(int x, int y, SpriteHandle sprite, bool colorKey) {
  if (!HaveBack() || sprite < 0 || sprite >= static_cast<int>(sprites.size())) return;
  BlitSprite565(Core().back, x, y, sprites[sprite], colorKey);
}

SpriteHandle KitLoadSprite(const char* fileName) {
  Rgb565Image image;
  char why[512];
  bool missing = false;
  bool loaded = LoadSpriteImage(fileName, image, why, sizeof why, &missing);
  // Nothing of that name here: an installed program finds its own in its data folder (one
  // started from a shell in the home folder, say).
  char folder[1024] = "";
  if (!loaded && missing && !BackendInstalledDataFolder(folder, sizeof folder)) folder[0] = '\0';
  if (folder[0] != '\0') {
    char path[1300];
    std::snprintf(path, sizeof path, "%s%s", folder, fileName);
    char whyThere[512];
    loaded = LoadSpriteImage(path, image, whyThere, sizeof whyThere, &missing);
    if (!loaded && missing) folder[0] = '\0';  // not there either: the first reason stands
    if (!loaded && !missing) std::snprintf(why, sizeof why, "%s", whyThere);
  }
  const char* from = folder[0] != '\0' ? ", in " : "";
  if (!loaded) {
    Log("sprite \"%s\" refused: %s%s%s", fileName, why, from, folder);
    return kNoSprite;
  }
  Log("sprite \"%s\" loaded: %dx%d%s%s", fileName, image.width, image.height, from, folder);
  sprites.push_back(MakeSprite565(std::move(image)));
  return static_cast<SpriteHandle>(sprites.size() - 1);
}
