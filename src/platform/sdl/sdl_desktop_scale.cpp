// The desktop's whole-number scale: how many device pixels a desktop scaled for a high-density
// screen gives each of the program's screen pixels.
#include <X11/Xlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/sdl/sdl_kit.h"

namespace sdlkit {
namespace {

constexpr double kBaseDpi = 96.0;  // what a desktop at 100 % says

// GDK_SCALE, as GTK desktops set it; 0 if not set or not a whole number from 1 up.
int ScaleFromEnvironment() {
  const char* text = SDL_getenv("GDK_SCALE");
  if (text == nullptr || *text == '\0') return 0;
  char* end = nullptr;
  long scale = std::strtol(text, &end, 10);
  return *end == '\0' && scale >= 1 ? static_cast<int>(std::min<long>(scale, kLargestScale)) : 0;
}

// Xft.dpi from the X server's resources, which desktops set to 192 at 200 %; 0 if not there.
// Read on a connection of its own, before the window is made at its final size.
double DpiFromXResources() {
  if (SDL_strcmp(SDL_GetCurrentVideoDriver(), "x11") != 0) return 0;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 0;
  double dpi = 0;
  static const char kName[] = "Xft.dpi:";
  const char* resources = XResourceManagerString(display);
  for (const char* line = resources; line != nullptr && *line != '\0';) {
    if (std::strncmp(line, kName, sizeof kName - 1) == 0) {
      dpi = std::strtod(line + sizeof kName - 1, nullptr);
      break;
    }
    line = std::strchr(line, '\n');
    if (line != nullptr) line++;
  }
  XCloseDisplay(display);
  return dpi;
}

}  // namespace

// An X server of a Wayland session: its desktop sets Xft.dpi for the X programs it does not
// enlarge itself.
bool OnXWayland() {
  const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
  return wayland != nullptr && *wayland != '\0' &&
         SDL_strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0;
}

int DesktopScale(int width, int height) {
  int scale = OnXWayland() ? 0 : ScaleFromEnvironment();
  if (scale == 0) {
    double dpi = DpiFromXResources();
    // 150 % stays at 1: only whole factors keep every pixel crisp.
    scale = dpi > 0 ? static_cast<int>(std::floor(dpi / kBaseDpi + 1e-6)) : 1;
    scale = std::clamp(scale, 1, kLargestScale);
  }
  // Never larger than the desktop can show.
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    while (scale > 1 && (width * scale > usable.w || height * scale > usable.h))
      scale--;
  }
  return scale;
}

}  // namespace sdlkit
