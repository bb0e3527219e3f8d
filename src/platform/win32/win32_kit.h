// What the parts of the Win32 kit share: the kit's state and its internal helpers.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/core/backend.h"
#include "platform/core/log.h"
#include "platform/core/settings.h"

namespace winkit {

struct State {
  bool fullScreenMode = false;  // the display mode was changed and must be put back

  HANDLE singleCopy = nullptr;  // a named mutex held for the process's life: one copy runs
  HINSTANCE instance = nullptr;
  wchar_t className[128] = L"";
  HWND window = nullptr;
  HDC memoryDc = nullptr;        // holds the back buffer for the final blit
  HBITMAP backBitmap = nullptr;  // a top-down RGB565 DIB section, drawn into directly
  HGDIOBJ oldBitmap = nullptr;

  HANDLE timer = nullptr;  // a high-resolution waitable timer for the pacer's waits
};

State& Kit();

// A top-down RGB565 DIB section and its pixels; null if the system refuses one.
HBITMAP MakeRgb565Bitmap(int width, int height, Surface565& pixels);

// UTF-8 to UTF-16, cut to fit; returns the characters written.
int Widen(const char* text, wchar_t* out, int outSize);

}  // namespace winkit
