// What the parts of the SDL kit share: its own state beside the core's, and its helpers.
#pragma once

#include <SDL.h>

#include "platform/core/backend.h"
#include "platform/core/draw/convert565.h"
#include "platform/core/log.h"
#include "platform/core/settings.h"

namespace sdlkit {

// How frames reach the window: SDL's renderer (where the GPU draws), or the window surface that
// the kit writes itself (MIT-SHM on X11), where a renderer would only rasterize on the CPU.
enum class PutPath { Renderer, WindowSurface, WaylandShm };

struct State {
  int lockFd = -1;
  bool wayland = false;  // SDL's Wayland backend: the compositor gives focus, scale and pointer
  bool keyboardless = false;   // on Wayland, no seat has a keyboard (as the log last said)
  bool startedIconic = false;  // on X11, started minimised by the manager and not shown since

  SDL_Window* window = nullptr;
  PutPath path = PutPath::Renderer;
  SDL_Renderer* renderer = nullptr;  // Renderer path only
  SDL_Texture* screenTexture = nullptr;
  bool vsync = false;        // the renderer is asked to wait for the refresh
  Uint32 surfaceFormat = 0;  // WindowSurface path: the format `convert` was made for
  Format32 convert = {};     // the window surface's or the texture's pixels
  // A present found the window another size than the core was told: it is told at the next poll.
  bool sizeUnreported = false;
  SDL_Surface* back = nullptr;  // the 16-bit back buffer everything draws into
};

State& Kit();

// The largest whole scale followed: a desktop's, or a Wayland output's.
constexpr int kLargestScale = 8;

// The desktop's whole-number scale for a window of this size: GDK_SCALE, else the X server's
// Xft.dpi over 96, at most what the display can show; 1 on an ordinary desktop. On XWayland,
// Xft.dpi alone (GDK_SCALE there may be meant for a compositor that enlarges the window itself).
int DesktopScale(int width, int height);

bool MakeWindowIcon();

// Frames in wl_shm buffers of the kit's own on the window's Wayland surface: set up (false where
// the window is not on Wayland or has no shared memory), each frame shown, and let go.
// The window in device pixels, and its output's scale: device pixels per logical pixel.
void WindowPixels(int& width, int& height, int& scale);

// The kit's own view of the Wayland compositor, on an event queue of its own beside SDL's
// (sdl_wayland_compositor.cpp): opened once SDL has made the window's surface; false where the
// window is not on Wayland, and then every question below has SDL's answer or none.
bool OpenWaylandCompositor();
void CloseWaylandCompositor();
// Its queue's events handed to their listeners (buffer releases, seats, outputs, frames shown).
void DispatchWaylandEvents();
// Whether a seat's keyboard or an output's scale changed since the kit last asked.
bool WaylandCompositorChanged();
// The compositor's shared memory; null where it has none.
struct wl_shm* WaylandSharedMemory();
struct wl_event_queue* WaylandQueue();
// No seat has a keyboard (a touch kiosk): no keyboard focus will ever come.
bool WaylandKeyboardless();
// The scale of the output the window is on, as the compositor says it now; `sdlScale` where the
// kit cannot tell which output that is.
int WaylandOutputScale(int sdlScale);
// Whether the compositor has shown a frame of the window (true where the kit cannot know), and
// whether one committed waits to be: until one is shown, a put goes no further than the first.
bool WaylandWindowSeen();
bool WaylandFrameAwaited();
// Before the commit of a frame: asks to hear when the compositor shows it.
void WatchForWindowSeen();
// Says in the log and on stderr, once, that the window has not been shown seconds after its
// first frame, and why it may not be; an event of its own wakes the kit to look while paused.
void LookWhetherWindowSeen();
bool IsLookAgainEvent(const SDL_Event& event);

bool OpenWaylandShm();
// Puts the window's rectangles (BackendPut's); false where the compositor holds every buffer
// or the window has another size than `place` was made for.
bool PutWaylandShm(const Format32& convert, const Surface565& back, const ScreenPlace& place,
                   const RectList& rects);
// Commits the window's surface as it is, with no new buffer: what waits for a commit (an
// acknowledged configure, the decorations' subsurfaces) takes effect.
void CommitWaylandSurface();
void CloseWaylandShm();

// Chooses and sets up the put path, and logs which and why; false if neither can be had.
bool ChoosePutPath();
// The window's size in device pixels, to the core, which places the screen in it.
void ReportWindowSize();
// Tells the core the size a size event carries (SDL's logical pixels), in device pixels.
void ReportEventSize(int logicalWidth, int logicalHeight);
// Whether the window is `width` x `height` as the core was last told; where it is not, nothing is
// put and the core is told the new size at the next poll.
bool SizeAsReported(const ScreenPlace& place, int width, int height);

// While one lives (one at a time), the call into SDL it watches is given a bound: SDL may never
// come back from starting, making the window or showing it (a Wayland compositor that never
// configures the window, a server that never answers). Past the bound the program says on stderr
// and in its log that it cannot start, because `what` ("the Wayland compositor never showed the
// window"), and ends with 255. Asked to end before then (SIGTERM, SIGINT, SIGHUP), which SDL
// would only queue as an event nobody reads yet, it ends at once with 0, as a quit does, its log
// saying the start was ended while waiting for `waitingFor` ("the Wayland compositor to show the
// window"); SDL's handlers run as before, and are all there is again once the call is back
// (sdl_start_watch.cpp).
class StartCallWatch {
 public:
  StartCallWatch(const char* what, const char* waitingFor);
  ~StartCallWatch();
  StartCallWatch(const StartCallWatch&) = delete;
  StartCallWatch& operator=(const StartCallWatch&) = delete;
};

// On X11: the server's refusals of requests that change nothing the program needs (the focus, a
// raise, a hint) are logged once and the program goes on; a lost connection ends it. Called
// before SDL starts, and once more after it has set its own handler.
void WatchX11ErrorsBeforeSdl();
void WatchX11Errors();
// How the window manager answered the request to show the window.
enum class WindowMapped {
  Shown,      // mapped (on X11; elsewhere SDL shows it its own way)
  Minimised,  // started iconic by a rule of the manager's: it maps it when the user restores it
  Never,      // not handled, though asked twice
};
// On X11, maps the window, waiting for the window manager to show it or start it minimised, and
// asks once more where it has done neither in ten seconds; Never, with a log line, where it
// never does. Shown elsewhere.
WindowMapped MapX11Window();
// Whether the window is unmapped or iconic on X11 now (false elsewhere).
bool X11WindowIconic();
// Whether asking for the focus is the program's to do: on X11 only where no window manager
// gives it and the window is viewable (the server refuses it otherwise).
bool X11MayAskForFocus();

}  // namespace sdlkit
