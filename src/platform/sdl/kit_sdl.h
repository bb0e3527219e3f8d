// What the parts of the SDL kit share: the kit's state and its internal helpers.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <vector>

#include "../kit_settings.h"
#include "../message_overlay.h"

namespace sdlkit {

struct Glyph {
  char32_t codepoint;  // 0 marks a free slot
  int advance;         // pixels the pen moves on
  SDL_Surface* image;  // white glyph on its black edge, RLE with alpha; null for blank glyphs
};

constexpr int kGlyphSlots = 1024;  // open addressing; flushed when three quarters full
constexpr double kFrameSeconds = 1.0 / 60.0;

struct Sprite {
  SDL_Surface* plain;  // RGB565 pixels as decoded
  SDL_Surface* keyed;  // the same with black as RLE colour key
};

struct Pacing {
  bool followDisplay;      // presents block for the refresh themselves; no wait of our own
  bool resetDeadline;      // after a pause: start the clock afresh instead of catching up
  std::uint64_t deadline;  // performance-counter time of the next present
  std::uint64_t lastPresentEnd;
  int sampleFrames;        // presents in the current check while following the display
  double intervalSeconds;  // their summed intervals
  bool unpaced;            // benchmarks: no waiting at all
};

struct State {
  bool initialised = false;
  bool closed = false;
  int desktopScale = 1;  // device pixels per screen pixel on a desktop scaled for high density
  bool focused = true;
  bool minimised = false;
  int lockFd = -1;

  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* screenTexture = nullptr;
  SDL_Surface* back = nullptr;           // the 16-bit back buffer everything draws into
  SDL_Renderer* lineRenderer = nullptr;  // software renderer over `back`, for lines

  std::vector<Sprite> sprites;

  TTF_Font* font = nullptr;      // the overlay's white text
  TTF_Font* edgeFont = nullptr;  // the same face with a one-pixel outline, for the black edge
  int fontPixels = 0;            // the size both are opened at, the largest that fits a line
  int glyphShift = 0;            // glyph images start this many rows above their line's top
  Glyph glyphs[kGlyphSlots] = {};
  int glyphCount = 0;

  Pacing pacing = {};
  std::uint64_t presents = 0;
};

State& Kit();

// Diagnostic log "Log.txt" in the current directory.
void OpenLog();
void CloseLog();
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

bool OpenOverlayFont();
void CloseOverlayFont();
void DrawOverlay();

// Presents a few blank frames to see whether the display paces presents; sets the pacing mode.
void ProbeDisplayPacing();
void ResetPacing();
void WaitForFrameDeadline();
void MeasurePresent(std::uint64_t ended);

// The desktop's whole-number scale for a window of this size: GDK_SCALE, else the X server's
// Xft.dpi over 96, at most what the display can show; 1 on an ordinary desktop.
int DesktopScale(int width, int height);

void FreeSprites();
bool MakeWindowIcon();

}  // namespace sdlkit
