// The platform kit: every call the game makes to the outside world, and nothing else.
//
// The game includes this header only; which kit it gets (the SDL kit on Linux, the Win32 kit on
// Windows, the web kit in the browser, a fake one for tests) is decided when the binary is linked.
// Every kit makes the same picture: the kit core behind it (platform/core/backend.h, the kits'
// contract) decodes the sprites with libjpeg, draws everything and the messages (FreeType, over
// the face the program carries) into one RGB565 back buffer, finds what changed since the
// window's last frame, and paces; a kit only puts those changed rectangles into its window.
// All calls are made from the one thread that entered WinMain.
#pragma once

#include <cstdint>

// Has the compiler check a printf-style format against its arguments. mingw-w64 formats as C99
// does (its own stdio, which g++ chooses), not as msvcrt's printf, and is checked so.
#if defined(__MINGW32__)
#define KIT_PRINTF_FORMAT(formatAt, firstAt) __attribute__((format(gnu_printf, formatAt, firstAt)))
#else
#define KIT_PRINTF_FORMAT(formatAt, firstAt) __attribute__((format(printf, formatAt, firstAt)))
#endif

using ColorValue = std::int32_t;  // a colour in the screen's pixel format, made by KitMakeColor
using SpriteHandle = int;         // an image loaded by KitLoadSprite

constexpr SpriteHandle kNoSprite = -1;  // what a failed load returns; drawing it draws nothing

// Bits of KitReadButtons.
constexpr int kButtonLeft = 1;
constexpr int kButtonRight = 2;
constexpr int kButtonMiddle = 4;

struct KitPointer {
  int x;  // client-area pixels, may be negative or beyond the screen, within kPointerReach
  int y;
};
// No pointer read is further than this from 0 on either axis: the kits' reads are held within it
// (a window system's coordinates, even enlarged, stay far inside), and so is every replay's.
constexpr int kPointerReach = 1 << 20;

// --- Set-up, before KitInit -------------------------------------------------------------------

// The window shows the program's built-in icon with this resource number (1 is the only one).
void KitSetWindowIcon(int resourceNumber);
// On: the program runs in a window; off: full screen at the screen mode's size.
void KitSetWindowed(bool on);
// The window's client area is the screen size times these; pointer coordinates stay in screen
// pixels.
void KitSetWindowScale(double scaleX, double scaleY);
// Off: while the window is inactive or minimised, the kit holds the caller inside KitPumpMessages.
void KitSetAlwaysRun(bool on);
// The window caption; also names the lock that keeps a second copy from starting.
void KitSetWindowTitle(const char* title);
// Size and depth of the drawing surface; the refresh rate only matters in full screen. 0 if taken.
int KitSetScreenMode(int width, int height, int bitsPerPixel, int refreshHz);

// --- Life cycle -------------------------------------------------------------------------------

// Creates the window and the drawing surface; -1 on failure (with everything it took given back),
// or when another copy is running.
int KitInit();
// All drawing goes to a back buffer that KitPresent shows; non-zero on failure.
int KitSetDrawTargetBack();
// Processes pending window messages; non-zero once the window has been closed.
int KitPumpMessages();
// Shuts the kit down and releases every sprite.
void KitEnd();

// --- Resources --------------------------------------------------------------------------------

// Loads a JPEG by its file name (the desktop kits read it from the current directory, the page
// fetches it from beside itself), decoded the same way everywhere; kNoSprite (with a line in the
// kit's log) on any failure.
SpriteHandle KitLoadSprite(const char* fileName);

// --- Drawing into the back buffer (everything clips to the screen) ----------------------------

// Clears the back buffer to black; always returns 0.
int KitClearScreen();
// The colour for 8-bit red, green and blue (clamped to 0..255), quantised to the screen format.
ColorValue KitMakeColor(int red, int green, int blue);
// Fills, or outlines with a one-pixel border, the pixels x1 .. x2-1, y1 .. y2-1.
void KitDrawRect(int x1, int y1, int x2, int y2, ColorValue color, bool filled);
// A straight line between both end points, inclusive, of the given thickness (below 1: nothing).
void KitDrawLine(int x1, int y1, int x2, int y2, ColorValue color, int thickness);
// Draws the sprite with its top-left corner at x, y; with colorKey its black pixels are skipped.
void KitDrawSprite(int x, int y, SpriteHandle sprite, bool colorKey);

// --- The on-screen message overlay ------------------------------------------------------------

// Appends printf-formatted text (at most 1023 bytes a call, the rest is cut) to the overlay.
void KitPrint(const char* format, ...) KIT_PRINTF_FORMAT(1, 2);
// Empties the overlay.
void KitClearMessages();

// --- Presenting and input ---------------------------------------------------------------------

// Draws the overlay over the frame (white with a black edge, 16-pixel lines from the top left,
// the same pixels on every kit) and shows it, paced to the display (60 frames a second): the
// window then shows exactly the back buffer, whatever of it changed.
void KitPresent();
// Pointer position in client-area pixels at the moment of the call, not clamped to the window.
KitPointer KitReadPointer();
// Mask of the mouse buttons held at the moment of the call: kButtonLeft, kButtonRight,
// kButtonMiddle.
int KitReadButtons();
// A uniformly distributed integer in 0 .. n inclusive (n >= 0), from a generator seeded at KitInit.
int KitRandom(int n);
