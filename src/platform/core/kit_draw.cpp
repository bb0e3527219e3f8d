// The drawing calls and the sprites of every kit: the back buffer is RGB565 pixels in memory,
// drawn by the rules of raster565. Each frame's calls are kept, to tell a frame that repeats the
// last one shown (nothing moved) without drawing it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "kit_core.h"
#include "kit_log.h"
#include "kit_settings.h"
#include "platform/kit.h"
#include "sprite_file.h"

namespace {

// One drawing call as made: a frame's pixels follow from its calls alone once the first covers
// the whole screen, as drawing depends on nothing else (a sprite's pixels never change).
struct DrawCall {
  enum Kind : std::int32_t { Clear, Rect, Line, Sprite } kind;
  std::int32_t x1, y1, x2, y2;
  ColorValue color;
  std::int32_t detail;  // Rect: filled; Line: thickness; Sprite: the colour key

  bool operator==(const DrawCall& other) const {
    return kind == other.kind && x1 == other.x1 && y1 == other.y1 && x2 == other.x2 &&
           y2 == other.y2 && color == other.color && detail == other.detail;
  }
};

// Calls a frame may make and still be compared; a full field (a thousand creatures, each a sprite
// and a stem) makes about 2000. A frame with more is simply shown.
constexpr int kKeptCalls = 4096;

std::vector<Sprite565> sprites;  // filled at start-up only, freed at KitEnd
char refusedSprites[256] = "";   // the names of those refused, for the error stream
// KitClearScreen's black is written only when something else would show it: a frame that fills
// the whole screen next (every frame of the program does, in white) never pays for it.
bool clearPending = false;

// The calls of the last frame shown, replaced from the first call this frame makes differently.
// While this frame's calls repeat them, nothing is drawn: the back buffer still holds that frame.
DrawCall kept[kKeptCalls];
int keptCount = 0;          // calls of the last frame shown; 0 where it cannot be compared
int frameCalls = 0;         // calls made this frame so far
bool frameDrawn = false;    // this frame's calls have differed: they are drawn as they come
bool frameTooLong = false;  // this frame made more calls than are kept

bool CoversTheScreen(int x1, int y1, int x2, int y2) {
  const Surface565& back = Core().back;
  return x1 <= 0 && y1 <= 0 && x2 >= back.width && y2 >= back.height;
}

bool CoversTheScreen(const DrawCall& call) {
  return call.kind == DrawCall::Clear || (call.kind == DrawCall::Rect && call.detail != 0 &&
                                          CoversTheScreen(call.x1, call.y1, call.x2, call.y2));
}

// Writes the black of a KitClearScreen that nothing has drawn over yet.
void FlushPendingClear() {
  Surface565& back = Core().back;
  if (clearPending && back.pixels != nullptr) FillRect565(back, 0, 0, back.width, back.height, 0);
  clearPending = false;
}

void Draw(const DrawCall& call) {
  Surface565& back = Core().back;
  if (call.kind == DrawCall::Clear) {
    clearPending = back.pixels != nullptr;
    return;
  }
  if (call.kind == DrawCall::Rect && call.detail != 0 && CoversTheScreen(call)) {
    clearPending = false;  // it hides the black
  }
  FlushPendingClear();
  if (back.pixels == nullptr) return;
  auto color = static_cast<std::uint16_t>(call.color);
  switch (call.kind) {
    case DrawCall::Rect:
      DrawRect565(back, call.x1, call.y1, call.x2, call.y2, color, call.detail != 0);
      break;
    case DrawCall::Line:
      DrawLine565(back, call.x1, call.y1, call.x2, call.y2, color, call.detail);
      break;
    case DrawCall::Sprite:
      if (call.x2 >= 0 && call.x2 < static_cast<int>(sprites.size()))
        BlitSprite565(back, call.x1, call.y1, sprites[call.x2], call.detail != 0);
      break;
    case DrawCall::Clear:
      break;
  }
}

// The calls this frame held back because they repeated the last frame's, drawn now.
void DrawHeldCalls() {
  if (frameDrawn) return;
  frameDrawn = true;
  for (int i = 0; i < frameCalls; i++)
    Draw(kept[i]);
}

void Make(const DrawCall& call) {
  if (Core().back.pixels == nullptr) return;
  if (!frameDrawn && frameCalls < keptCount && kept[frameCalls] == call) {
    frameCalls++;
    return;
  }
  DrawHeldCalls();
  if (frameCalls < kKeptCalls)
    kept[frameCalls] = call;
  else
    frameTooLong = true;
  frameCalls++;
  Draw(call);
}

}  // namespace

void DrawFrame() {
  DrawHeldCalls();
  FlushPendingClear();
}

bool FrameRepeatsLastShown() {
  return !frameDrawn && frameCalls == keptCount && keptCount > 0;
}

void FrameDone() {
  bool comparable = !frameTooLong && frameCalls > 0 && CoversTheScreen(kept[0]);
  keptCount = comparable ? frameCalls : 0;
  frameCalls = 0;
  frameDrawn = false;
  frameTooLong = false;
}

void TellOfRefusedSprites() {
  if (refusedSprites[0] == '\0') return;
  std::error_code error;
  std::string here = std::filesystem::current_path(error).string();
  if (error) here = "the current directory";
  char data[1024] = "";
  bool installed = BackendInstalledDataFolder(data, sizeof data);
  char line[1600];
  std::snprintf(line, sizeof line,
                "%s: running without %s: not found or not usable in %s%s%s (Log.txt says why)",
                Settings().title, refusedSprites, here.c_str(), installed ? " nor in " : "",
                installed ? data : "");
  BackendTellUser(line);
  refusedSprites[0] = '\0';
}

void FreeSprites() {
  refusedSprites[0] = '\0';
  sprites.clear();
  sprites.shrink_to_fit();
  keptCount = frameCalls = 0;
  frameDrawn = frameTooLong = clearPending = false;
}

int KitClearScreen() {
  Make({DrawCall::Clear, 0, 0, 0, 0, 0, 0});
  return 0;
}

ColorValue KitMakeColor(int red, int green, int blue) {
  return ToRgb565(std::clamp(red, 0, 255), std::clamp(green, 0, 255), std::clamp(blue, 0, 255));
}

void KitDrawRect(int x1, int y1, int x2, int y2, ColorValue color, bool filled) {
  Make({DrawCall::Rect, x1, y1, x2, y2, color, filled ? 1 : 0});
}

void KitDrawLine(int x1, int y1, int x2, int y2, ColorValue color, int thickness) {
  Make({DrawCall::Line, x1, y1, x2, y2, color, thickness});
}

void KitDrawSprite(int x, int y, SpriteHandle sprite, bool colorKey) {
  if (sprite < 0 || sprite >= static_cast<int>(sprites.size())) return;
  Make({DrawCall::Sprite, x, y, sprite, 0, 0, colorKey ? 1 : 0});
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
    std::size_t used = std::strlen(refusedSprites);
    std::snprintf(refusedSprites + used, sizeof refusedSprites - used, "%s%s", used > 0 ? ", " : "",
                  fileName);
    return kNoSprite;
  }
  Log("sprite \"%s\" loaded: %dx%d%s%s", fileName, image.width, image.height, from, folder);
  sprites.push_back(MakeSprite565(std::move(image)));
  return static_cast<SpriteHandle>(sprites.size() - 1);
}
