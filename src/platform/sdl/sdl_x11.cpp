// The SDL kit on X11: the server's refusals and a lost connection, and a window shown within a
// bound or a reason why not.
#include <cstdio>

#include "platform/sdl/sdl_kit.h"

// After SDL and the kit: Xlib names macros (None, Status) that would otherwise clash.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>

namespace sdlkit {

namespace {

// Xlib's own handler, which ends the process; SDL's, which puts the desktop's display mode back
// and hands the refusal to the handler it found (ours, taken before SDL starts, so that ours is
// the one SDL puts back as it ends: a refusal of a request of SDL's own, such as the message that
// wakes a wait sent to a window just closed, comes as SDL closes its connections).
XErrorHandler xlibErrorHandler = nullptr;
XErrorHandler sdlErrorHandler = nullptr;
bool handingOn = false;  // a refusal is with SDL's handler, which hands it back to ours
// The requests whose refusal the log has told of, by major opcode: each is told once.
bool toldRefusal[256] = {};

// Requests whose refusal changes nothing the program needs: the focus (refused while a window
// manager's frame around the window is not mapped yet), the stacking and the place, the hints and
// messages to the window manager, the pointer's warp.
bool Harmless(unsigned char request) {
  switch (request) {
    case X_SetInputFocus:
    case X_ConfigureWindow:
    case X_ChangeProperty:
    case X_DeleteProperty:
    case X_SendEvent:
    case X_WarpPointer:
      return true;
    default:
      return false;
  }
}

int OnXError(Display* display, XErrorEvent* error) {
  if (handingOn) return xlibErrorHandler != nullptr ? xlibErrorHandler(display, error) : 0;
  char what[128] = "";
  char request[64] = "";
  char number[16];
  XGetErrorText(display, error->error_code, what, sizeof what);
  std::snprintf(number, sizeof number, "%d", error->request_code);
  XGetErrorDatabaseText(display, "XRequest", number, number, request, sizeof request);
  if (!Harmless(error->request_code)) {
    Log("the X server refused %s (%s), a request the program needs", request, what);
    XErrorHandler next = sdlErrorHandler != nullptr ? sdlErrorHandler : xlibErrorHandler;
    handingOn = true;
    int result = next != nullptr ? next(display, error) : 0;
    handingOn = false;
    return result;
  }
  if (!toldRefusal[error->request_code]) {
    toldRefusal[error->request_code] = true;
    Log("the X server refused %s (%s): going on without it", request, what);
  }
  return 0;
}

// Xlib's way of saying the connection to the X server is gone; it ends the process once this
// returns, so this ends it first, as the core says.
int OnXConnectionLost(Display*) {
  CoreDisplayLost("the connection to the X server was closed");
}

bool X11Window(Display*& display, Window& window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (Kit().window == nullptr || SDL_GetWindowWMInfo(Kit().window, &info) == SDL_FALSE ||
      info.subsystem != SDL_SYSWM_X11) {
    return false;
  }
  display = info.info.x11.display;
  window = info.info.x11.window;
  return true;
}

// Whether a window manager runs: it alone may redirect the root window's children.
bool WindowManagerRuns(Display* display) {
  XWindowAttributes root;
  return XGetWindowAttributes(display, DefaultRootWindow(display), &root) != 0 &&
         (root.all_event_masks & SubstructureRedirectMask) != 0;
}

// How long a window manager is given to show the window, each time it is asked, in ms.
constexpr Uint64 kMapWait = 10000;

// Whether the window manager has put the window in the iconic state (its WM_STATE property, which
// the manager alone sets): the window stays unmapped until the user restores it.
bool Iconic(Display* display, Window window) {
  Atom wmState = XInternAtom(display, "WM_STATE", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* value = nullptr;
  if (XGetWindowProperty(display, window, wmState, 0, 2, False, wmState, &type, &format, &count,
                         &after, &value) != Success) {
    return false;
  }
  bool iconic = value != nullptr && type == wmState && format == 32 && count >= 1 &&
                reinterpret_cast<const long*>(value)[0] == IconicState;
  if (value != nullptr) XFree(value);
  return iconic;
}

// How long a window mapped inside a frame that is not shown must stay so to count as shown, in
// ms: fluxbox maps a window it starts minimised in its hidden frame for a moment before it unmaps
// it and says it is iconic. A frame shown late, or a window put on another workspace, counts as
// shown after that.
constexpr Uint64 kSettleWait = 500;

// Asks for the window to be mapped and waits until the window manager has handled the request,
// for kMapWait at most: the window mapped (whether or not its frame shows yet), or started
// iconic, as a manager's rule for the program may say (openbox's <iconic>, fluxbox's
// [Minimized]).
WindowMapped MapAndWait(Display* display, Window window) {
  XMapRaised(display, window);
  XFlush(display);
  Uint64 now = SDL_GetTicks64(), deadline = now + kMapWait, settled = 0;
  for (;;) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0) return WindowMapped::Never;
    // Iconic first: a manager may map the window inside a frame it leaves unmapped.
    if (Iconic(display, window)) return WindowMapped::Minimised;
    if (attributes.map_state == IsViewable) return WindowMapped::Shown;
    if (attributes.map_state == IsUnviewable && settled == 0) settled = now + kSettleWait;
    if (attributes.map_state == IsUnmapped) settled = 0;
    if (settled != 0 && now >= settled) return WindowMapped::Shown;
    if (now >= deadline) return settled != 0 ? WindowMapped::Shown : WindowMapped::Never;
    SDL_Delay(10);
    now = SDL_GetTicks64();
  }
}

// Says in the log that the window manager started the window minimised.
WindowMapped Told(WindowMapped mapped) {
  if (mapped == WindowMapped::Minimised) {
    Log("the window manager started the window minimised: paused until it is restored");
    Kit().startedIconic = true;
  }
  return mapped;
}

}  // namespace

void WatchX11ErrorsBeforeSdl() {
  XErrorHandler previous = XSetErrorHandler(OnXError);
  if (previous != OnXError) xlibErrorHandler = previous;
}

void WatchX11Errors() {
  XErrorHandler previous = XSetErrorHandler(OnXError);
  sdlErrorHandler = previous != OnXError ? previous : nullptr;
  XSetIOErrorHandler(OnXConnectionLost);
}

WindowMapped MapX11Window() {
  Display* display = nullptr;
  Window window = 0;
  if (!X11Window(display, window)) return WindowMapped::Shown;  // SDL shows it its own way
  // SDL would map the window and wait for its MapNotify for ever: a window manager that drops
  // the request (openbox between taking the display and handling its events) would hang the
  // program before its first frame, and so would one that starts it iconic. Mapped here, SDL
  // finds it so and does not wait.
  WindowMapped mapped = MapAndWait(display, window);
  if (mapped != WindowMapped::Never) return Told(mapped);
  Log("the window manager has not shown the window in %d s: asking again",
      static_cast<int>(kMapWait / 1000));
  mapped = MapAndWait(display, window);
  if (mapped == WindowMapped::Shown) Log("the window manager showed the window when asked again");
  if (mapped != WindowMapped::Never) return Told(mapped);
  Log("the window manager never showed the window (asked twice, %d s each)",
      static_cast<int>(kMapWait / 1000));
  return WindowMapped::Never;
}

bool X11WindowIconic() {
  Display* display = nullptr;
  Window window = 0;
  if (!X11Window(display, window)) return false;
  XWindowAttributes attributes;
  return XGetWindowAttributes(display, window, &attributes) != 0 &&
         (attributes.map_state == IsUnmapped || Iconic(display, window));
}

bool X11MayAskForFocus() {
  Display* display = nullptr;
  Window window = 0;
  if (!X11Window(display, window)) return true;
  // A window manager gives the focus itself (SDL_RaiseWindow asks it to, the way it expects),
  // and the server refuses the request for a window whose frame is not mapped yet.
  XWindowAttributes attributes;
  return !WindowManagerRuns(display) && XGetWindowAttributes(display, window, &attributes) != 0 &&
         attributes.map_state == IsViewable;
}

}  // namespace sdlkit
