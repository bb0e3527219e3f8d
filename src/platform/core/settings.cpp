// The kit's set-up calls: they only record what KitInit will use.
#include "platform/core/settings.h"

#include <cstdio>

#include "platform/core/draw/screen_limits.h"
#include "platform/kit.h"

KitSettings& Settings() {
  static KitSettings settings;
  return settings;
}

void KitSetWindowIcon(int resourceNumber) {
  Settings().iconResource = resourceNumber;
}
void KitSetWindowed(bool on) {
  Settings().windowed = on;
}
void KitSetAlwaysRun(bool on) {
  Settings().alwaysRun = on;
}

void KitSetWindowScale(double scaleX, double scaleY) {
  Settings().scaleX = scaleX > 0.0 ? scaleX : 1.0;
  Settings().scaleY = scaleY > 0.0 ? scaleY : 1.0;
}

void KitSetWindowTitle(const char* title) {
  std::snprintf(Settings().title, sizeof Settings().title, "%s", title);
}

int KitSetScreenMode(int width, int height, int bitsPerPixel, int refreshHz) {
  // The back buffer is always RGB565; other depths are refused.
  if (width < 1 || height < 1 || width > kMaxScreenColumns || height > kMaxScreenRows ||
      bitsPerPixel != 16)
    return -1;
  Settings().width = width;
  Settings().height = height;
  Settings().refreshHz = refreshHz;
  return 0;
}
