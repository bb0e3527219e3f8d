// The floor the Windows program is measured against: a bare Win32 loop that fills a white
// 640 x 480 RGB565 DIB section, blits it to its window and waits on a timer for the next of 60
// frames a second, doing nothing else. Writes its frame count to standard output at exit.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
// Defined here only when the SDK headers lack the flag.
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace {

// Closing the window reaches the main loop in steps: DefWindowProcW answers WM_CLOSE by destroying
// the window, WM_DESTROY then posts WM_QUIT, and the loop ends when it takes that from the queue.
LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

double Now(LARGE_INTEGER frequency) {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.lpszClassName = L"Reference";
  if (RegisterClassW(&windowClass) == 0) return 1;
  DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  RECT area = {0, 0, 640, 480};
  // Grows the rectangle by the caption and borders so that the client area is 640 x 480; left and
  // top may turn negative, hence the differences passed as the window's size.
  AdjustWindowRectEx(&area, style, FALSE, 0);
  HWND window = CreateWindowExW(0, L"Reference", L"Reference", style, CW_USEDEFAULT, CW_USEDEFAULT,
                                area.right - area.left, area.bottom - area.top, nullptr, nullptr,
                                instance, nullptr);
  if (window == nullptr) return 1;
  ShowWindow(window, SW_SHOW);

  // BI_BITFIELDS makes GDI read three colour masks straight after the header, so the masks must
  // stay directly behind it.
  struct {
    BITMAPINFOHEADER header;
    DWORD masks[3];
  } format = {};
  format.header.biSize = sizeof format.header;
  format.header.biWidth = 640;
  format.header.biHeight = -480;  // top-down
  format.header.biPlanes = 1;
  format.header.biBitCount = 16;
  format.header.biCompression = BI_BITFIELDS;
  format.masks[0] = 0xF800;
  format.masks[1] = 0x07E0;
  format.masks[2] = 0x001F;
  void* bits = nullptr;
  // The bitmap owns the memory behind bits. A row is 1280 bytes, already a multiple of four, so
  // rows have no padding and one fill can cover all 640 * 480 pixels.
  HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&format), DIB_RGB_COLORS,
                                    &bits, nullptr, 0);
  HDC memory = CreateCompatibleDC(nullptr);
  if (bitmap == nullptr || memory == nullptr) return 1;
  SelectObject(memory, bitmap);
  auto* pixels = static_cast<std::uint16_t*>(bits);

  HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                        TIMER_ALL_ACCESS);
  // Windows versions without high-resolution timers refuse the flag and return null; an ordinary
  // timer then does the waiting.
  if (timer == nullptr) timer = CreateWaitableTimerW(nullptr, TRUE, nullptr);
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  double next = Now(frequency);
  long frames = 0;
  for (bool running = true; running;) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) running = false;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    // By now the window has been destroyed, so no further frame is drawn or counted.
    if (!running) break;
    std::fill(pixels, pixels + 640 * 480, static_cast<std::uint16_t>(0xFFFF));
    GdiFlush();
    // Sleep off what is left of the frame on the timer, then show it.
    next += 1.0 / 60;
    double wait = next - Now(frequency);
    if (wait > 0) {
      LARGE_INTEGER due;
      // A negative due time is relative, in units of 100 ns: a wait of 0.010 s becomes about
      // -100000.
      due.QuadPart = -static_cast<LONGLONG>(wait * 1e7);
      if (SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE))
        WaitForSingleObject(timer, INFINITE);
    } else {
      // A late frame restarts the schedule from now, so missed deadlines aren't made up by a burst
      // of frames without waits.
      next = Now(frequency);
    }
    HDC dc = GetDC(window);
    BitBlt(dc, 0, 0, 640, 480, memory, 0, 0, SRCCOPY);
    ReleaseDC(window, dc);
    frames++;
  }
  // Long has 32 bits on Windows, so the text needs at most 20 bytes with its terminator.
  char line[32];
  int length = std::snprintf(line, sizeof line, "frames %ld\n", frames);
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line, static_cast<DWORD>(length), &written, nullptr);
  return 0;
}
