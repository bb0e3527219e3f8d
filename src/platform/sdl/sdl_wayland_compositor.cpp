// The SDL kit's own view of the Wayland compositor, beside SDL's, on an event queue of its own:
// its shared memory, whether its seats have a keyboard, its outputs' scales, and whether it has
// shown the window. SDL 2.26 waits for a keyboard's focus on a seat that has none, keeps the
// scale an output had when the window entered it, and says nothing of a window never shown.
#include <SDL_syswm.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstring>

#include "platform/sdl/sdl_kit.h"

namespace sdlkit {
namespace {

// The most seats and outputs followed: a compositor says how many it has.
constexpr int kMaxSeats = 8;
constexpr int kMaxOutputs = 16;
// How long the window may go unshown after its first frame before the log says so.
constexpr Uint32 kShownWaitMs = 5000;

struct Seat {
  wl_seat* seat = nullptr;
  std::uint32_t name = 0;
  bool keyboard = false;
};

struct Output {
  wl_output* output = nullptr;
  std::uint32_t name = 0;
  int x = 0, y = 0;                 // its place in the compositor's space
  int scale = 1, pendingScale = 1;  // as last made final by its "done", and as told since
};

struct Compositor {
  wl_display* display = nullptr;
  wl_surface* surface = nullptr;  // the window's, SDL's, wrapped: its callbacks come here
  wl_event_queue* queue = nullptr;
  wl_registry* registry = nullptr;
  wl_shm* shm = nullptr;
  Seat seats[kMaxSeats];
  Output outputs[kMaxOutputs];
  bool changed = false;          // a keyboard or a scale, since the kit last looked
  wl_callback* shown = nullptr;  // asked for with the first frame's commit, until it comes
  bool seen = false;             // the compositor has shown a frame of the window
  Uint64 firstCommit = 0;        // SDL's ticks when the first frame was committed
  bool toldUnseen = false;
  SDL_TimerID timer = 0;
};

Compositor compositor;
Uint32 lookAgainEvent = static_cast<Uint32>(-1);  // the timer's, to look again while paused

void Capabilities(void* data, wl_seat*, std::uint32_t capabilities) {
  auto* seat = static_cast<Seat*>(data);
  seat->keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  compositor.changed = true;
}
void SeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener = {Capabilities, SeatName};

void Geometry(void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t,
              std::int32_t, const char*, const char*, std::int32_t) {
  auto* output = static_cast<Output*>(data);
  output->x = x;
  output->y = y;
}
void Mode(void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {}
void Done(void* data, wl_output*) {
  auto* output = static_cast<Output*>(data);
  if (output->pendingScale == output->scale) return;
  output->scale = output->pendingScale;
  compositor.changed = true;
}
void Scale(void* data, wl_output*, std::int32_t factor) {
  static_cast<Output*>(data)->pendingScale = std::clamp<int>(factor, 1, kLargestScale);
}
void OutputName(void*, wl_output*, const char*) {}
void Description(void*, wl_output*, const char*) {}
const wl_output_listener kOutputListener = {Geometry, Mode, Done, Scale, OutputName, Description};

void NoteGlobal(void*, wl_registry* registry, std::uint32_t name, const char* interface,
                std::uint32_t version) {
  if (std::strcmp(interface, wl_shm_interface.name) == 0 && compositor.shm == nullptr) {
    compositor.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (std::strcmp(interface, wl_seat_interface.name) == 0) {
    for (Seat& seat : compositor.seats) {
      if (seat.seat != nullptr) continue;
      seat.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
      seat.name = name;
      wl_seat_add_listener(seat.seat, &kSeatListener, &seat);
      break;
    }
  } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
    for (Output& output : compositor.outputs) {
      if (output.output != nullptr) continue;
      // Version 2 says the scale; 3 lets the kit release it.
      output.output = static_cast<wl_output*>(
          wl_registry_bind(registry, name, &wl_output_interface, std::min(version, 3u)));
      output.name = name;
      wl_output_add_listener(output.output, &kOutputListener, &output);
      break;
    }
  }
}

void ReleaseOutput(wl_output* output) {
  if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(output)) >=
      WL_OUTPUT_RELEASE_SINCE_VERSION) {
    wl_output_release(output);
  } else {
    wl_output_destroy(output);
  }
}

void ForgetGlobal(void*, wl_registry*, std::uint32_t name) {
  for (Seat& seat : compositor.seats) {
    if (seat.seat == nullptr || seat.name != name) continue;
    wl_seat_destroy(seat.seat);
    seat = Seat{};
    compositor.changed = true;
  }
  for (Output& output : compositor.outputs) {
    if (output.output == nullptr || output.name != name) continue;
    ReleaseOutput(output.output);
    output = Output{};
    compositor.changed = true;
  }
}
const wl_registry_listener kRegistryListener = {NoteGlobal, ForgetGlobal};

void FrameShown(void*, wl_callback* callback, std::uint32_t) {
  wl_callback_destroy(callback);
  compositor.shown = nullptr;
  compositor.seen = true;
}
const wl_callback_listener kShownListener = {FrameShown};

// Wakes the main thread, which may be blocked waiting for an event while paused, to look
// whether the window was shown. On SDL's timer thread: it only pushes an event.
Uint32 WakeToLook(Uint32, void*) {
  SDL_Event event = {};
  event.type = lookAgainEvent;
  SDL_PushEvent(&event);
  return 0;
}

// Why a window may not be shown: SDL 2.26 takes the shell surface away to make it again with
// libdecor where the compositor asks for client-side decorations, and never makes it.
void SayWhyUnseen() {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  bool noShellSurface = SDL_GetWindowWMInfo(Kit().window, &info) == SDL_TRUE &&
                        info.subsystem == SDL_SYSWM_WAYLAND && info.info.wl.xdg_surface == nullptr;
  const char* why = noShellSurface
                        ? "SDL took its shell surface away (to draw the decorations the compositor "
                          "asked for with libdecor) and did not make it again; starting with "
                          "SDL_VIDEO_WAYLAND_PREFER_LIBDECOR=1 in the environment shows it"
                        : "it may be on a workspace or an output not shown";
  unsigned seconds = kShownWaitMs / 1000;
  Log("the compositor has not shown the window %u s after its first frame: %s", seconds, why);
  TellUser("the compositor has not shown the window %u s after its first frame: %s", seconds, why);
}

}  // namespace

bool OpenWaylandCompositor() {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(Kit().window, &info) == SDL_FALSE ||
      info.subsystem != SDL_SYSWM_WAYLAND) {
    return false;
  }
  compositor.display = info.info.wl.display;
  compositor.queue = wl_display_create_queue(compositor.display);
  auto* display = static_cast<wl_display*>(wl_proxy_create_wrapper(compositor.display));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(display), compositor.queue);
  compositor.registry = wl_display_get_registry(display);
  wl_proxy_wrapper_destroy(display);
  wl_registry_add_listener(compositor.registry, &kRegistryListener, nullptr);
  compositor.surface = static_cast<wl_surface*>(wl_proxy_create_wrapper(info.info.wl.surface));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(compositor.surface), compositor.queue);
  // The globals, then what each bound one says of itself.
  wl_display_roundtrip_queue(compositor.display, compositor.queue);
  wl_display_roundtrip_queue(compositor.display, compositor.queue);
  compositor.changed = false;
  if (lookAgainEvent == static_cast<Uint32>(-1)) lookAgainEvent = SDL_RegisterEvents(1);
  return true;
}

void CloseWaylandCompositor() {
  if (compositor.timer != 0) SDL_RemoveTimer(compositor.timer);
  if (compositor.shown != nullptr) wl_callback_destroy(compositor.shown);
  for (Seat& seat : compositor.seats) {
    if (seat.seat != nullptr) wl_seat_destroy(seat.seat);
  }
  for (Output& output : compositor.outputs) {
    if (output.output != nullptr) ReleaseOutput(output.output);
  }
  if (compositor.shm != nullptr) wl_shm_destroy(compositor.shm);
  if (compositor.surface != nullptr)
    wl_proxy_wrapper_destroy(reinterpret_cast<wl_proxy*>(compositor.surface));
  if (compositor.registry != nullptr) wl_registry_destroy(compositor.registry);
  if (compositor.queue != nullptr) wl_event_queue_destroy(compositor.queue);
  compositor = Compositor{};
}

wl_shm* WaylandSharedMemory() {
  return compositor.shm;
}

wl_event_queue* WaylandQueue() {
  return compositor.queue;
}

void DispatchWaylandEvents() {
  if (compositor.queue != nullptr)
    wl_display_dispatch_queue_pending(compositor.display, compositor.queue);
}

bool WaylandCompositorChanged() {
  DispatchWaylandEvents();
  bool changed = compositor.changed;
  compositor.changed = false;
  return changed;
}

bool WaylandKeyboardless() {
  if (compositor.queue == nullptr) return false;
  return std::none_of(std::begin(compositor.seats), std::end(compositor.seats),
                      [](const Seat& seat) { return seat.seat != nullptr && seat.keyboard; });
}

int WaylandOutputScale(int sdlScale) {
  // The output SDL places the window on, known by its place; the only one where there is one.
  SDL_Rect bounds = {};
  int display = SDL_GetWindowDisplayIndex(Kit().window);
  bool placed = display >= 0 && SDL_GetDisplayBounds(display, &bounds) == 0;
  const Output* only = nullptr;
  int count = 0;
  for (const Output& output : compositor.outputs) {
    if (output.output == nullptr) continue;
    if (placed && output.x == bounds.x && output.y == bounds.y) return output.scale;
    only = &output;
    count++;
  }
  return count == 1 ? only->scale : sdlScale;
}

bool WaylandFrameAwaited() {
  return compositor.queue != nullptr && !compositor.seen && compositor.shown != nullptr;
}

bool WaylandWindowSeen() {
  return compositor.queue == nullptr || compositor.seen;
}

void WatchForWindowSeen() {
  if (compositor.queue == nullptr || compositor.seen || compositor.shown != nullptr) return;
  compositor.shown = wl_surface_frame(compositor.surface);
  wl_callback_add_listener(compositor.shown, &kShownListener, nullptr);
  if (compositor.firstCommit == 0) {
    compositor.firstCommit = SDL_GetTicks64();
    compositor.timer = SDL_AddTimer(kShownWaitMs + 100, WakeToLook, nullptr);
  }
}

void LookWhetherWindowSeen() {
  DispatchWaylandEvents();
  if (compositor.queue == nullptr || compositor.seen || compositor.toldUnseen ||
      compositor.firstCommit == 0 || SDL_GetTicks64() - compositor.firstCommit < kShownWaitMs)
    return;
  compositor.toldUnseen = true;
  SayWhyUnseen();
}

bool IsLookAgainEvent(const SDL_Event& event) {
  return event.type == lookAgainEvent;
}

}  // namespace sdlkit
