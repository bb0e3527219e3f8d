// What the parts of the Win32 kit share: the kit's state and its internal helpers.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/core/glyph_table.h"
#include "platform/core/kit_core.h"
#include "platform/core/kit_log.h"
#include "platform/core/kit_settings.h"

namespace winkit {

// A character of the overlay's font, drawn once with GDI and kept as two stencils: its black
// edge and its white face, each in a cell of the line's 16 rows from kGlyphMargin left of the pen.
struct Glyph {
  char32_t codepoint;  // 0 marks a free slot
  int advance;         // pixels the pen moves on
  Sprite565 edge;
  Sprite565 face;
};

constexpr int kGlyphMargin = 8;  // room for ink left of the pen
constexpr int kGlyphCellWidth = 64;

struct State {
  bool fullScreenMode = false;  // the display mode was changed and must be put back

  HANDLE singleCopy = nullptr;  // a named mutex held for the process's life: one copy runs
  HINSTANCE instance = nullptr;
  wchar_t className[128] = L"";
  HWND window = nullptr;
  HDC memoryDc = nullptr;        // holds the back buffer for GDI's text and the final blit
  HBITMAP backBitmap = nullptr;  // a top-down RGB565 DIB section, drawn into directly
  HGDIOBJ oldBitmap = nullptr;
  HFONT font = nullptr;
  HGDIOBJ oldFont = nullptr;
  HANDLE carriedFace = nullptr;  // the program's own face, added for this process alone
  int advances[0x10000] = {};    // pixels per character of the font, 0 until measured
  HDC glyphDc = nullptr;         // a cell of kGlyphCellWidth x 16 pixels each new glyph is drawn in
  HBITMAP glyphBitmap = nullptr;
  HGDIOBJ oldGlyphBitmap = nullptr;
  HGDIOBJ oldGlyphFont = nullptr;
  Surface565 glyphCell = {};
  GlyphTable<Glyph> glyphs = {};

  HANDLE timer = nullptr;  // a high-resolution waitable timer for the pacer's waits
};

State& Kit();

// A top-down RGB565 DIB section and its pixels; null if the system refuses one.
HBITMAP MakeRgb565Bitmap(int width, int height, Surface565& pixels);

// UTF-8 to UTF-16, cut to fit; returns the characters written.
int Widen(const char* text, wchar_t* out, int outSize);

bool OpenOverlayFont();
void CloseOverlayFont();

// Blits the back buffer over the whole client area of the window.
void ShowBackBuffer(HDC dc);

}  // namespace winkit
