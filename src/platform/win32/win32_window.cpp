// The Win32 kit's window: start and shut-down, window messages, and input.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "platform/kit.h"
#include "platform/win32/win32_kit.h"

namespace winkit {

State& Kit() {
  static State state;
  return state;
}

HBITMAP MakeRgb565Bitmap(int width, int height, Surface565& pixels) {
  struct {
    BITMAPINFOHEADER header;
    DWORD masks[3];
  } format = {};
  format.header.biSize = sizeof format.header;
  format.header.biWidth = width;
  format.header.biHeight = -height;  // top-down rows, like every other picture here
  format.header.biPlanes = 1;
  format.header.biBitCount = 16;
  format.header.biCompression = BI_BITFIELDS;
  format.masks[0] = 0xF800;
  format.masks[1] = 0x07E0;
  format.masks[2] = 0x001F;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&format), DIB_RGB_COLORS,
                                    &bits, nullptr, 0);
  if (bitmap == nullptr) return nullptr;
  BITMAP info;
  GetObjectW(bitmap, sizeof info, &info);
  pixels = {static_cast<std::uint16_t*>(bits), width, height, info.bmWidthBytes / 2};
  return bitmap;
}

int Widen(const char* text, wchar_t* out, int outSize) {
  int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, out, outSize);
  if (n <= 0) {
    out[0] = L'\0';
    return 0;
  }
  return n - 1;
}

namespace {

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_ACTIVATE:
      CoreWindowEvent(LOWORD(w) != WA_INACTIVE ? WindowEvent::FocusGained : WindowEvent::FocusLost);
      CoreWindowEvent(HIWORD(w) != 0 ? WindowEvent::Minimised : WindowEvent::Restored);
      return 0;
    case WM_SIZE:
      if (w != SIZE_MINIMIZED) CoreWindowSized(LOWORD(l), HIWORD(l));
      CoreWindowEvent(w == SIZE_MINIMIZED ? WindowEvent::Minimised : WindowEvent::Restored);
      break;
    case WM_GETMINMAXINFO: {  // never smaller than the screen at its own size
      RECT area = {0, 0, Settings().width, Settings().height};
      AdjustWindowRectEx(&area, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE, 0);
      auto* limits = reinterpret_cast<MINMAXINFO*>(l);
      limits->ptMinTrackSize = {area.right - area.left, area.bottom - area.top};
      return 0;
    }
    case WM_ERASEBKGND:  // the border is painted black with the frame
      return 1;
    case WM_SYSCOMMAND:  // the screen saver stays off while the program runs
      if ((w & 0xFFF0) == SC_SCREENSAVE || (w & 0xFFF0) == SC_MONITORPOWER) return 0;
      break;
    case WM_PAINT: {  // validated here; the core shows the last frame again
      PAINTSTRUCT paint;
      BeginPaint(window, &paint);
      CoreWindowEvent(WindowEvent::Uncovered);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_ENDSESSION:  // the user logs off or the system shuts down: the desktop is going
      if (w != FALSE) CoreDisplayLost("the Windows session is ending");
      return 0;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      Kit().window = nullptr;
      CoreWindowEvent(WindowEvent::Closed);
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, w, l);
}

bool CreateBackBuffer(Surface565& back) {
  State& kit = Kit();
  kit.backBitmap = MakeRgb565Bitmap(Settings().width, Settings().height, back);
  kit.memoryDc = CreateCompatibleDC(nullptr);
  if (kit.backBitmap == nullptr || kit.memoryDc == nullptr) return false;
  kit.oldBitmap = SelectObject(kit.memoryDc, kit.backBitmap);
  return true;
}

// The system's whole-number scale for a high-density display: its DPI over 96, rounded down
// (150 % stays at 1, so every pixel stays crisp), at most what the screen can show. The program
// declares itself DPI-aware so that Windows does not enlarge it blurred in its place.
int DesktopScale() {
  SetProcessDPIAware();
  HDC screen = GetDC(nullptr);
  int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  int scale = std::max(1, dpi / 96);
  while (scale > 1 && (Settings().width * scale > GetSystemMetrics(SM_CXSCREEN) ||
                       Settings().height * scale > GetSystemMetrics(SM_CYSCREEN))) {
    scale--;
  }
  return scale;
}

bool CreateTheWindow() {
  State& kit = Kit();
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = WindowProcedure;
  windowClass.hInstance = kit.instance;
  windowClass.hIcon = LoadIconW(kit.instance, MAKEINTRESOURCEW(Settings().iconResource));
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // the arrow
  windowClass.lpszClassName = kit.className;
  if (Settings().iconResource != 0 && windowClass.hIcon == nullptr) {
    Log("window icon: no icon resource %d", Settings().iconResource);
  }
  if (RegisterClassExW(&windowClass) == 0) {
    Log("cannot register the window class: error %lu", GetLastError());
    return false;
  }
  // The user may enlarge the window and maximise it: the screen is shown at the largest whole
  // factor that fits.
  DWORD style = Settings().windowed ? WS_OVERLAPPEDWINDOW : WS_POPUP;
  int desktopScale = Settings().windowed ? DesktopScale() : 1;
  if (desktopScale > 1) Log("desktop scaled by %d: the screen is shown enlarged", desktopScale);
  RECT area = {
      0, 0, static_cast<LONG>(std::lround(Settings().width * Settings().scaleX * desktopScale)),
      static_cast<LONG>(std::lround(Settings().height * Settings().scaleY * desktopScale))};
  AdjustWindowRectEx(&area, style, FALSE, 0);
  int outerWidth = area.right - area.left, outerHeight = area.bottom - area.top;
  int x = (GetSystemMetrics(SM_CXSCREEN) - outerWidth) / 2;
  int y = (GetSystemMetrics(SM_CYSCREEN) - outerHeight) / 2;
  if (!Settings().windowed) x = y = 0;
  wchar_t title[128];
  Widen(Settings().title, title, 128);
  kit.window = CreateWindowExW(0, kit.className, title, style, x, y, outerWidth, outerHeight,
                               nullptr, nullptr, kit.instance, nullptr);
  if (kit.window == nullptr) {
    Log("cannot open the window: error %lu", GetLastError());
    return false;
  }
  return true;
}

// Full screen changes the display to the screen mode, 16 bits at its refresh rate.
void EnterFullScreen() {
  State& kit = Kit();
  DEVMODEW mode = {};
  mode.dmSize = sizeof mode;
  mode.dmPelsWidth = Settings().width;
  mode.dmPelsHeight = Settings().height;
  mode.dmBitsPerPel = 16;
  mode.dmDisplayFrequency = Settings().refreshHz;
  mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL | DM_DISPLAYFREQUENCY;
  kit.fullScreenMode = ChangeDisplaySettingsW(&mode, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL;
  if (!kit.fullScreenMode) Log("full screen: the display mode could not be set");
}

void DestroyTheWindow() {
  State& kit = Kit();
  if (kit.window != nullptr) DestroyWindow(kit.window);
  if (kit.memoryDc != nullptr) {
    SelectObject(kit.memoryDc, kit.oldBitmap);
    DeleteDC(kit.memoryDc);
  }
  if (kit.backBitmap != nullptr) DeleteObject(kit.backBitmap);
  if (kit.timer != nullptr) CloseHandle(kit.timer);
  if (kit.fullScreenMode) ChangeDisplaySettingsW(nullptr, 0);
  UnregisterClassW(kit.className, kit.instance);
  SetThreadExecutionState(ES_CONTINUOUS);
  kit.window = nullptr;
  kit.memoryDc = nullptr;
  kit.backBitmap = nullptr;
  kit.timer = nullptr;
  kit.fullScreenMode = false;
}

void Dispatch(const MSG& message) {
  if (message.message == WM_QUIT) CoreWindowEvent(WindowEvent::Closed);
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

}  // namespace
}  // namespace winkit

using winkit::Kit;
using winkit::State;

void BackendPollEvents() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0)
    winkit::Dispatch(message);
}

bool BackendWaitForEvent() {
  MSG message;
  if (GetMessageW(&message, nullptr, 0, 0) <= 0) {
    CoreWindowEvent(WindowEvent::Closed);  // WM_QUIT, or the message queue failed
    return false;
  }
  winkit::Dispatch(message);
  return true;
}

void BackendShutdown() {
  winkit::DestroyTheWindow();
}

void BackendReleaseSingleCopy() {
  State& kit = Kit();
  if (kit.singleCopy != nullptr) CloseHandle(kit.singleCopy);
  kit.singleCopy = nullptr;
}

SingleCopy BackendTakeSingleCopy(char* note, std::size_t noteSize) {
  State& kit = Kit();
  // A mutex named after the title, made at once by whichever copy comes first: two copies
  // started together cannot both see no other, as they could when looking for a window.
  constexpr int kPrefix = 6;  // L"Local\\": names seen by this user's logon only
  wchar_t name[160] = L"Local\\";
  winkit::Widen(Settings().title, name + kPrefix, 160 - kPrefix);
  kit.singleCopy = CreateMutexW(nullptr, FALSE, name);
  if (kit.singleCopy == nullptr) {
    std::snprintf(note, noteSize, "the named mutex cannot be made (error %lu)", GetLastError());
    return SingleCopy::Unavailable;
  }
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    BackendReleaseSingleCopy();
    return SingleCopy::Refused;
  }
  return SingleCopy::Taken;
}

const char* BackendName() {
  return "Win32";
}

bool BackendOpenWindow(Surface565& back) {
  State& kit = Kit();
  kit.instance = GetModuleHandleW(nullptr);
  winkit::Widen(Settings().title, kit.className, 128);  // the window class is named after it
  if (!winkit::CreateBackBuffer(back) || !winkit::CreateTheWindow()) return false;
  if (!Settings().windowed) winkit::EnterFullScreen();
  RECT client;
  GetClientRect(kit.window, &client);
  CoreWindowSized(client.right, client.bottom);
  return true;
}

bool BackendSystemOverlayFace(char*, std::size_t) {
  return false;  // Windows has no IPAGothic of its own: the program's face serves
}

bool BackendShowWindow() {
  State& kit = Kit();
  SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED);
  // Asks to be the active window, then believes the system about whether it became one:
  // WM_ACTIVATE says so from then on.
  ShowWindow(kit.window, SW_SHOW);
  SetForegroundWindow(kit.window);
  CoreWindowEvent(GetForegroundWindow() == kit.window ? WindowEvent::FocusGained
                                                      : WindowEvent::FocusLost);
  return true;
}

KitPointer BackendReadPointer() {
  State& kit = Kit();
  POINT pointer = {};
  GetCursorPos(&pointer);
  if (kit.window != nullptr) ScreenToClient(kit.window, &pointer);  // not clamped to the window
  return ScreenPixelAt(pointer.x, pointer.y);
}

int BackendReadButtons() {
  // GetAsyncKeyState reads the physical buttons; the user's swap makes the right one primary.
  bool swapped = GetSystemMetrics(SM_SWAPBUTTON) != 0;
  auto held = [](int key) { return (GetAsyncKeyState(key) & 0x8000) != 0; };
  return (held(swapped ? VK_RBUTTON : VK_LBUTTON) ? kButtonLeft : 0) |
         (held(swapped ? VK_LBUTTON : VK_RBUTTON) ? kButtonRight : 0) |
         (held(VK_MBUTTON) ? kButtonMiddle : 0);
}
