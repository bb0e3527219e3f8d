// The settings every kit is given before KitInit, kept the same way by all of them.
#pragma once

struct KitSettings {
  int iconResource = 0;  // the window's icon resource; 0 for none
  bool windowed = true;  // off: full screen at the screen mode's size
  double scaleX = 1.0;   // client area = screen size times these
  double scaleY = 1.0;
  bool alwaysRun = true;  // off: the kit holds the caller while the window is inactive
  char title[128] = "";   // the caption, which also names the single-copy check
  int width = 640;        // the screen mode
  int height = 480;
  int refreshHz = 60;
};

KitSettings& Settings();
