// What the parts of the Win32 kit share: the kit's state and its internal helpers.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>
#include <vector>

#include "../jpeg_sprite.h"
#include "../kit_settings.h"
#include "../message_overlay.h"
#include "../raster565.h"

namespace winkit {

struct State {
  bool initialised = false;
  bool closed = false;
  bool active = true;
  bool minimised = false;
  bool fullScreenMode = false;  // the display mode was changed and must be put back
  int desktopScale = 1;         // device pixels per screen pixel on a high-density display

  HINSTANCE instance = nullptr;
  wchar_t className[128] = L"";
  HWND window = nullptr;
  HDC memoryDc = nullptr;        // holds the back buffer for GDI's text and the final blit
  HBITMAP backBitmap = nullptr;  // a top-down RGB565 DIB section
  HGDIOBJ oldBitmap = nullptr;
  Surface565 back = {};  // the DIB section's pixels, drawn into directly
  HFONT font = nullptr;
  HGDIOBJ oldFont = nullptr;
  int advances[0x10000] = {};  // pixels per character of the font, 0 until measured

  std::vector<Rgb565Image> sprites;

  bool followDwm = false;  // DwmFlush paces presents at 60 Hz
  HANDLE timer = nullptr;  // otherwise a waitable timer keeps the 60 Hz deadline
  LARGE_INTEGER frequency = {};
  std::int64_t deadline = 0;
  bool resetDeadline = true;
  unsigned long long presents = 0;
};

State& Kit();

void OpenLog();
void CloseLog();
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// UTF-8 to UTF-16, cut to fit; returns the characters written.
int Widen(const char* text, wchar_t* out, int outSize);

// Decodes a JPEG file through the Windows Imaging Component, with the same refusals as on Linux.
bool DecodeSpriteFile(const char* path, Rgb565Image& image, char* why, std::size_t whySize);

bool OpenOverlayFont();
void CloseOverlayFont();
void DrawOverlay();

// Blits the back buffer over the whole client area of the window.
void ShowBackBuffer(HDC dc);

void ProbeDisplayPacing();
void WaitForFrame();

}  // namespace winkit
