// The SDL kit's window: start and shut-down, window messages, and input.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/kit.h"
#include "platform/posix/posix_process.h"
#include "platform/posix/posix_single_copy_lock.h"
#include "platform/sdl/sdl_kit.h"

// After SDL and the kit: Xlib names macros (None, Status) that would otherwise clash.
#include <SDL_syswm.h>
#include <wayland-client.h>

namespace sdlkit {

State& Kit() {
  static State state;
  return state;
}

namespace {

// SDL's drivers without a window system: nothing shows, and no window ever has the focus.
bool InvisibleDriver() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0;
}

void DestroyWindow() {
  State& kit = Kit();
  CloseWaylandShm();
  if (kit.back != nullptr) SDL_FreeSurface(kit.back);
  if (kit.screenTexture != nullptr) SDL_DestroyTexture(kit.screenTexture);
  if (kit.renderer != nullptr) SDL_DestroyRenderer(kit.renderer);
  if (kit.window != nullptr) SDL_DestroyWindow(kit.window);
  // After the window: until its surfaces (SDL's, libdecor's) are gone, the compositor may name
  // the kit's outputs in their events, and an output let go of would reach them as none.
  CloseWaylandCompositor();
  kit.back = nullptr;
  kit.screenTexture = nullptr;
  kit.renderer = nullptr;
  kit.window = nullptr;
  kit.surfaceFormat = 0;
  SDL_EnableScreenSaver();
  SDL_Quit();
}

bool CreateWindow() {
  State& kit = Kit();
  int clientWidth = static_cast<int>(std::lround(Settings().width * Settings().scaleX));
  int clientHeight = static_cast<int>(std::lround(Settings().height * Settings().scaleY));
  // On a desktop scaled for a high-density screen the window keeps its intended size: each
  // screen pixel is shown as a square of device pixels. A Wayland compositor says its output's
  // scale itself: the window is sized in its logical pixels, drawn at the output's.
  int desktopScale =
      Settings().windowed && !kit.wayland ? DesktopScale(clientWidth, clientHeight) : 1;
  if (desktopScale > 1) {
    clientWidth *= desktopScale;
    clientHeight *= desktopScale;
    Log("desktop scaled by %d: the screen is shown enlarged", desktopScale);
  }
  // Hidden until the renderer is made: an OpenGL renderer may re-create the window under it.
  // The user may enlarge the window, maximise it or make it full screen: the screen is shown
  // at the largest whole factor that fits.
  Uint32 flags = SDL_WINDOW_HIDDEN |
                 (Settings().windowed ? SDL_WINDOW_RESIZABLE : SDL_WINDOW_FULLSCREEN) |
                 (kit.wayland ? SDL_WINDOW_ALLOW_HIGHDPI : 0);
  kit.window = SDL_CreateWindow(Settings().title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                clientWidth, clientHeight, flags);
  if (kit.window == nullptr) {
    Log("cannot open the window: %s", SDL_GetError());
    return false;
  }
  // Never smaller than the screen at its own size.
  SDL_SetWindowMinimumSize(kit.window, Settings().width, Settings().height);
  ReportWindowSize();
  if (!Settings().windowed) {
    SDL_DisplayMode mode = {SDL_PIXELFORMAT_RGB565, Settings().width, Settings().height,
                            Settings().refreshHz, nullptr};
    if (SDL_SetWindowDisplayMode(kit.window, &mode) != 0) Log("display mode: %s", SDL_GetError());
  }
  return true;
}

void SetIcon() {
  int resource = Settings().iconResource;
  if (resource == 1) {
    if (!MakeWindowIcon()) Log("window icon: %s", SDL_GetError());
  } else if (resource != 0) {
    Log("window icon: no icon resource %d", resource);
  }
}

// The 16-bit back buffer everything draws into, and the way it reaches the window.
bool CreateDrawingSurface(Surface565& back) {
  State& kit = Kit();
  kit.back = SDL_CreateRGBSurfaceWithFormat(0, Settings().width, Settings().height, 16,
                                            SDL_PIXELFORMAT_RGB565);
  if (kit.back == nullptr) {
    Log("cannot create the drawing surface: %s", SDL_GetError());
    return false;
  }
  back = {static_cast<std::uint16_t*>(kit.back->pixels), kit.back->w, kit.back->h,
          kit.back->pitch / 2};
  return ChoosePutPath();
}

// Whether the Wayland seats have no keyboard, said in the log when that changes: no keyboard
// focus will come, and the window is active while it is shown.
bool Keyboardless() {
  State& kit = Kit();
  bool keyboardless = kit.wayland && WaylandKeyboardless();
  if (keyboardless != kit.keyboardless) {
    Log(keyboardless ? "no keyboard on the seat: the window is active while it is shown"
                     : "a keyboard on the seat: the window is active while it has its focus");
  }
  kit.keyboardless = keyboardless;
  return keyboardless;
}

// Shows the window (false where the window manager never does; one it starts minimised is left
// so, the program paused) and asks for the focus where that is the program's to ask, then believes
// the window system about whether it got it: the focus events that follow decide from then on.
// Drivers without a window system (the dummy and offscreen ones, on request only) have no focus to
// give and count as focused, and so does a window on a Wayland seat without a keyboard (a touch
// kiosk's).
bool ShowAndAskForFocus() {
  State& kit = Kit();
  WindowMapped mapped = MapX11Window();
  if (mapped == WindowMapped::Never) return false;
  // Started minimised: SDL_ShowWindow would wait for a map that comes only when the user restores
  // the window, and raising it would restore it against the user's rule. SDL hears of the map
  // when it comes (SDL_WINDOWEVENT_SHOWN), and the pause ends there.
  if (mapped == WindowMapped::Minimised) {
    CoreWindowEvent(WindowEvent::FocusLost);
    CoreWindowEvent(WindowEvent::Minimised);
    return true;
  }
  StartCallWatch watch(kit.wayland ? "the Wayland compositor never showed the window"
                                   : "the X server never showed the window",
                       kit.wayland ? "the Wayland compositor to show the window"
                                   : "the X server to show the window");
  SDL_ShowWindow(kit.window);
  SDL_RaiseWindow(kit.window);
  if (X11MayAskForFocus()) SDL_SetWindowInputFocus(kit.window);
  SDL_PumpEvents();
  Uint32 flags = SDL_GetWindowFlags(kit.window);
  bool focused = InvisibleDriver() || (flags & SDL_WINDOW_INPUT_FOCUS) != 0 || Keyboardless();
  CoreWindowEvent(focused ? WindowEvent::FocusGained : WindowEvent::FocusLost);
  if ((flags & SDL_WINDOW_MINIMIZED) != 0) CoreWindowEvent(WindowEvent::Minimised);
  return true;
}

// SDL says a Wayland compositor that went away has quit the program: told apart from a user's
// quit by the connection's error.
bool WaylandConnectionLost() {
  if (!Kit().wayland || Kit().window == nullptr) return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(Kit().window, &info) == SDL_FALSE || info.subsystem != SDL_SYSWM_WAYLAND)
    return false;
  return wl_display_get_error(info.info.wl.display) != 0;
}

void HandleEvent(const SDL_Event& event) {
  if (event.type == SDL_QUIT && WaylandConnectionLost())
    CoreDisplayLost("the connection to the Wayland compositor was closed");
  if (event.type == SDL_QUIT) CoreWindowEvent(WindowEvent::Closed);
  if (IsLookAgainEvent(event)) LookWhetherWindowSeen();
  // Without a keyboard, the pointer's focus or a touch makes the window active.
  if (event.type == SDL_FINGERDOWN && Keyboardless()) CoreWindowEvent(WindowEvent::FocusGained);
  if (event.type != SDL_WINDOWEVENT) return;
  switch (event.window.event) {
    case SDL_WINDOWEVENT_ENTER:
      if (Keyboardless()) CoreWindowEvent(WindowEvent::FocusGained);
      break;
    case SDL_WINDOWEVENT_CLOSE:
      CoreWindowEvent(WindowEvent::Closed);
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      CoreWindowEvent(WindowEvent::FocusGained);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      CoreWindowEvent(WindowEvent::FocusLost);
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      CoreWindowEvent(WindowEvent::Minimised);
      break;
    case SDL_WINDOWEVENT_SHOWN:  // all SDL says of a window started minimised, once restored
      if (!Kit().startedIconic) break;
      [[fallthrough]];
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
      // A manager may map a window it starts minimised and unmap it at once (fluxbox does): it
      // is restored once it is no longer iconic.
      if (Kit().startedIconic) {
        if (X11WindowIconic()) break;
        Log("the window manager has shown the window it started minimised");
        Kit().startedIconic = false;
      }
      CoreWindowEvent(WindowEvent::Restored);
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      CoreWindowEvent(WindowEvent::Uncovered);
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      ReportEventSize(event.window.data1, event.window.data2);
      break;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:  // another output, perhaps at another scale
      ReportWindowSize();
      break;
    default:
      break;
  }
  // A change of the window's state comes with a configure SDL has acknowledged and decorations
  // redrawn on subsurfaces: both wait for the window's own surface to be committed, which a
  // skipped frame does not do.
  if (Kit().path == PutPath::WaylandShm) CommitWaylandSurface();
}

}  // namespace

bool SizeAsReported(const ScreenPlace& place, int width, int height) {
  if (width == place.windowWidth && height == place.windowHeight) return true;
  Kit().sizeUnreported = true;
  return false;
}

namespace {

// The window in device pixels and its scale: the output's now where the kit's own buffers take
// the frames (SDL 2.26 keeps the scale an output had when the window entered it), else SDL's.
void DevicePixels(int& width, int& height, int& scale) {
  State& kit = Kit();
  if (kit.path == PutPath::WaylandShm) {
    WindowPixels(width, height, scale);
    return;
  }
  int logicalWidth = 0, logicalHeight = 0;
  SDL_GetWindowSizeInPixels(kit.window, &width, &height);
  SDL_GetWindowSize(kit.window, &logicalWidth, &logicalHeight);
  scale = logicalWidth > 0 ? std::max(1, width / logicalWidth) : 1;
}

}  // namespace

void ReportWindowSize() {
  State& kit = Kit();
  int width = 0, height = 0, scale = 1;
  DevicePixels(width, height, scale);
  kit.sizeUnreported = false;
  CoreWindowSized(width, height);
}

void ReportEventSize(int logicalWidth, int logicalHeight) {
  State& kit = Kit();
  int width = 0, height = 0, scale = 1, nowWidth = 0, nowHeight = 0;
  DevicePixels(width, height, scale);
  SDL_GetWindowSize(kit.window, &nowWidth, &nowHeight);
  // The window's size has moved on since the event: its own, at the output's whole scale (a
  // later event reports the size now).
  if ((logicalWidth != nowWidth || logicalHeight != nowHeight) && logicalWidth > 0 &&
      logicalHeight > 0) {
    width = logicalWidth * scale;
    height = logicalHeight * scale;
  }
  kit.sizeUnreported = false;
  CoreWindowSized(width, height);
}

}  // namespace sdlkit

using sdlkit::Kit;
using sdlkit::State;

void BackendPollEvents() {
  if (Kit().sizeUnreported) sdlkit::ReportWindowSize();
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0)
    sdlkit::HandleEvent(event);
  // An output's new scale gives the window other device pixels; a seat that lost its keyboard
  // leaves the window active.
  if (sdlkit::WaylandCompositorChanged()) {
    sdlkit::ReportWindowSize();
    if (sdlkit::Keyboardless()) CoreWindowEvent(WindowEvent::FocusGained);
  }
  sdlkit::LookWhetherWindowSeen();
}

bool BackendWaitForEvent() {
  SDL_Event event;
  if (SDL_WaitEvent(&event) == 0) return false;
  sdlkit::HandleEvent(event);
  return true;
}

void BackendShutdown() {
  sdlkit::DestroyWindow();
}

void BackendReleaseSingleCopy() {
  ReleaseSingleCopyLock(Kit().lockFd);
  Kit().lockFd = -1;
}

SingleCopy BackendTakeSingleCopy(char* note, std::size_t noteSize) {
  State& kit = Kit();
  kit.lockFd = AcquireSingleCopyLock(Settings().title, note, noteSize);
  if (kit.lockFd == kLockHeldElsewhere) return SingleCopy::Refused;
  return kit.lockFd == kLockUnavailable ? SingleCopy::Unavailable : SingleCopy::Taken;
}

// The SDL the program runs on (another than it was built with where the system's is newer, or
// sdl2-compat over SDL3), and the one it was built with where they differ.
const char* BackendName() {
  static char name[64];
  SDL_version running;
  SDL_GetVersion(&running);
  int length =
      std::snprintf(name, sizeof name, "SDL %d.%d.%d", running.major, running.minor, running.patch);
  if (running.major != SDL_MAJOR_VERSION || running.minor != SDL_MINOR_VERSION ||
      running.patch != SDL_PATCHLEVEL) {
    std::snprintf(name + length, sizeof name - length, ", built with %d.%d.%d", SDL_MAJOR_VERSION,
                  SDL_MINOR_VERSION, SDL_PATCHLEVEL);
  }
  return name;
}

bool BackendOpenWindow(Surface565& back) {
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // The window surface, where the kit uses it, is SDL's plain one (MIT-SHM on X11), not a
  // texture SDL would draw through a renderer of its own.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // A Wayland session gets SDL's Wayland backend, which knows the compositor's focus and scale
  // first-hand; X11 (XWayland) where it cannot start. A driver the user names is taken as named.
  const char* waylandDisplay = SDL_getenv("WAYLAND_DISPLAY");
  bool waylandSession = waylandDisplay != nullptr && *waylandDisplay != '\0' &&
                        SDL_getenv("SDL_VIDEODRIVER") == nullptr;
  if (waylandSession) SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland,x11");
  // sdl2-compat (SDL2 over SDL3, as several systems ship it) tells a window on a scaled Wayland
  // output that it is at 1x, for programs that know nothing of scales, by a hint it sets as SDL
  // starts; this one puts its buffers at the output's scale itself. An SDL2 proper has no such
  // hint. A value the user set in the environment still wins.
  constexpr const char* kScaleToDisplay = "SDL_VIDEO_WAYLAND_SCALE_TO_DISPLAY";
  if (SDL_getenv(kScaleToDisplay) == nullptr)
    SDL_SetHintWithPriority(kScaleToDisplay, "0", SDL_HINT_OVERRIDE);
  // SDL 2 answers a compositor that asks for client-side decorations (cage does) by taking the
  // window's shell surface away to make it again with libdecor: 2.26 never makes it, and 2.32
  // never comes back from SDL_ShowWindow (the start's watch ends the program then, saying so).
  // Either way nothing shows.
  // With libdecor from the start the window shows there as everywhere: libdecor asks for the
  // compositor's own decorations where it draws them (sway, KDE) and draws its own where it
  // does not (GNOME, weston, cage). A value the user set for either hint still wins.
  constexpr const char* kPreferLibdecor = "SDL_VIDEO_WAYLAND_PREFER_LIBDECOR";
  SDL_version running;
  SDL_GetVersion(&running);
  if (running.major == 2 && SDL_getenv(kPreferLibdecor) == nullptr &&
      SDL_getenv("SDL_VIDEO_WAYLAND_ALLOW_LIBDECOR") == nullptr)
    SDL_SetHint(kPreferLibdecor, "1");
  sdlkit::WatchX11ErrorsBeforeSdl();
  // SDL's events first, which cannot hang: SDL puts its handlers of SIGTERM and SIGINT in place
  // there, only where it finds none, and the watch over its start goes in front of them.
  if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
    Log("cannot start SDL: %s", SDL_GetError());
    return false;
  }
  {
    sdlkit::StartCallWatch watch("the display server never answered as SDL started",
                                 "the display server to answer as SDL started");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) {
      Log("cannot start SDL: %s", SDL_GetError());
      return false;
    }
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  Kit().wayland = SDL_strcmp(driver, "wayland") == 0;
  if (SDL_strcmp(driver, "x11") == 0) sdlkit::WatchX11Errors();
  if (waylandSession) {
    Log("video driver: %s (%s)", driver,
        Kit().wayland ? "a Wayland session"
                      : "a Wayland session whose compositor SDL cannot reach");
  } else {
    Log("video driver: %s", driver);
  }
  // SDL falls back to an invisible window when there is no display; only take one on request.
  if (sdlkit::InvisibleDriver() && SDL_getenv("SDL_VIDEODRIVER") == nullptr) {
    Log("no display to open the window on");
    return false;
  }
  sdlkit::StartCallWatch watch(
      Kit().wayland ? "the Wayland compositor never answered as the window was made"
                    : "the X server never answered as the window was made",
      Kit().wayland ? "the Wayland compositor to answer as the window was made"
                    : "the X server to answer as the window was made");
  if (!sdlkit::CreateWindow()) return false;
  if (Kit().wayland && !sdlkit::OpenWaylandCompositor())
    Log("the kit cannot follow the Wayland compositor itself: SDL's view alone");
  if (!sdlkit::CreateDrawingSurface(back)) return false;
  sdlkit::SetIcon();
  return true;
}

void BackendCommandLine(int& count, const char* const*& words) {
  KeptCommandLine(count, words);
}

void BackendWriteOut(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

bool BackendShowWindow() {
  SDL_DisableScreenSaver();
  return sdlkit::ShowAndAskForFocus();
}

KitPointer BackendReadPointer() {
  State& kit = Kit();
  // Wayland tells a client of the pointer only over its window (and while a button pressed there
  // is held), in the window's own coordinates: where it was last seen.
  if (kit.wayland) {
    int x = 0, y = 0, width = 0, height = 0, scale = 1;
    SDL_GetMouseState(&x, &y);
    sdlkit::WindowPixels(width, height, scale);
    return ScreenPixelAt(x * scale, y * scale);
  }
  // The global state is read live from the display and is not clamped to the window.
  int globalX = 0, globalY = 0, windowX = 0, windowY = 0;
  SDL_GetGlobalMouseState(&globalX, &globalY);
  if (kit.window != nullptr) SDL_GetWindowPosition(kit.window, &windowX, &windowY);
  return ScreenPixelAt(globalX - windowX, globalY - windowY);
}

int BackendReadButtons() {
  Uint32 held = Kit().wayland ? SDL_GetMouseState(nullptr, nullptr)
                              : SDL_GetGlobalMouseState(nullptr, nullptr);
  return ((held & SDL_BUTTON_LMASK) != 0 ? kButtonLeft : 0) |
         ((held & SDL_BUTTON_RMASK) != 0 ? kButtonRight : 0) |
         ((held & SDL_BUTTON_MMASK) != 0 ? kButtonMiddle : 0);
}

void BackendExit(int code) {
  std::exit(code);
}
