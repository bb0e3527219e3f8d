// The SDL kit's frames on Wayland where no GPU would draw: buffers of the kit's own in shared
// memory (wl_shm) on the window's surface, converted into by the kit, as the window surface is
// on X11 (SDL 2.26 has no window surface for Wayland). The kit's events (buffer releases) come on
// its queue of its own, apart from SDL's (sdl_wayland_compositor.cpp).
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include <SDL_syswm.h>
#include <wayland-client.h>

#include "platform/core/draw/convert565.h"
#include "platform/sdl/sdl_kit.h"

namespace sdlkit {
namespace {

// A buffer is shown up to date: before it is attached again it catches up with every put made
// since it was last attached (its age, in rectangles of the window).
struct ShmBuffer {
  wl_buffer* buffer = nullptr;
  std::uint32_t* pixels = nullptr;
  bool busy = false;  // the compositor holds it until it says it is done
  bool whole = true;  // it is new, or behind by more than it can list: converted whole
  RectList behind;    // the window's rectangles put since it was last attached
};

// Two buffers, and a third for when the compositor holds both (it may keep the one it shows and
// the one it is about to show).
constexpr int kBuffers = 3;

struct WaylandShm {
  wl_display* display = nullptr;
  wl_surface* surface = nullptr;
  wl_shm* shm = nullptr;  // the compositor's, as the kit's view of it holds it
  int fd = -1;
  void* memory = nullptr;
  std::size_t bytes = 0;
  int width = 0, height = 0;  // of the buffers, in device pixels
  int scale = 1;              // of the last buffer attached
  ShmBuffer buffers[kBuffers];
};

WaylandShm wayland;

void Released(void* data, wl_buffer*) {
  static_cast<ShmBuffer*>(data)->busy = false;
}
const wl_buffer_listener kBufferListener = {Released};

void FreeBuffers() {
  for (ShmBuffer& b : wayland.buffers) {
    if (b.buffer != nullptr) wl_buffer_destroy(b.buffer);
    b = ShmBuffer{};
  }
  if (wayland.memory != nullptr) munmap(wayland.memory, wayland.bytes);
  if (wayland.fd >= 0) close(wayland.fd);
  wayland.memory = nullptr;
  wayland.fd = -1;
  wayland.bytes = 0;
  wayland.width = wayland.height = 0;
}

// The frames of the window's size in device pixels, in one pool.
bool MakeBuffers(int width, int height) {
  FreeBuffers();
  wayland.width = width;
  wayland.height = height;
  std::size_t frame = static_cast<std::size_t>(wayland.width) * wayland.height * 4;
  wayland.bytes = kBuffers * frame;
  wayland.fd = memfd_create("quillomarsh-frames", MFD_CLOEXEC);
  if (wayland.fd < 0 || ftruncate(wayland.fd, static_cast<off_t>(wayland.bytes)) != 0) {
    FreeBuffers();
    return false;
  }
  wayland.memory = mmap(nullptr, wayland.bytes, PROT_READ | PROT_WRITE, MAP_SHARED, wayland.fd, 0);
  if (wayland.memory == MAP_FAILED) {
    wayland.memory = nullptr;
    FreeBuffers();
    return false;
  }
  wl_shm_pool* pool = wl_shm_create_pool(wayland.shm, wayland.fd, static_cast<int>(wayland.bytes));
  for (int i = 0; i < kBuffers; i++) {
    ShmBuffer& b = wayland.buffers[i];
    b.buffer = wl_shm_pool_create_buffer(pool, static_cast<int>(i * frame), wayland.width,
                                         wayland.height, wayland.width * 4, WL_SHM_FORMAT_XRGB8888);
    b.pixels = reinterpret_cast<std::uint32_t*>(static_cast<char*>(wayland.memory) + i * frame);
    wl_buffer_add_listener(b.buffer, &kBufferListener, &b);
  }
  wl_shm_pool_destroy(pool);
  return true;
}

// The rectangles a buffer has yet to catch up with: those it lacked and those just put.
void FallBehind(ShmBuffer& b, const RectList& put) {
  if (b.whole) return;
  if (b.behind.count + put.count > kMaxRects) {
    b.whole = true;
    return;
  }
  std::copy(put.rects, put.rects + put.count, b.behind.rects + b.behind.count);
  b.behind.count += put.count;
}

// Damage in the buffer's own pixels where the surface takes it (wl_surface 4), else in the
// surface's coordinates, rounded out.
void DamageSurface(const PixelRect& device, int scale) {
  if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(wayland.surface)) >=
      WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION) {
    wl_surface_damage_buffer(wayland.surface, device.left, device.top, device.width, device.height);
    return;
  }
  int left = device.left / scale, top = device.top / scale;
  wl_surface_damage(wayland.surface, left, top,
                    (device.left + device.width + scale - 1) / scale - left,
                    (device.top + device.height + scale - 1) / scale - top);
}

}  // namespace

// The window in device pixels, and the output's scale: device pixels per logical pixel, as the
// compositor says it now (SDL 2.26 keeps the scale an output had when the window entered it).
void WindowPixels(int& width, int& height, int& scale) {
  int logicalWidth = 0, logicalHeight = 0;
  SDL_GetWindowSizeInPixels(Kit().window, &width, &height);
  SDL_GetWindowSize(Kit().window, &logicalWidth, &logicalHeight);
  int sdlScale = logicalWidth > 0 ? std::max(1, width / logicalWidth) : 1;
  scale = WaylandOutputScale(sdlScale);
  if (scale == sdlScale) return;
  width = logicalWidth * scale;
  height = logicalHeight * scale;
}

bool OpenWaylandShm() {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(Kit().window, &info) == SDL_FALSE ||
      info.subsystem != SDL_SYSWM_WAYLAND) {
    return false;
  }
  wayland.display = info.info.wl.display;
  wayland.surface = info.info.wl.surface;
  wayland.shm = WaylandSharedMemory();
  int width = 0, height = 0, scale = 1;
  WindowPixels(width, height, scale);
  if (wayland.shm == nullptr || !MakeBuffers(width, height)) {
    CloseWaylandShm();
    return false;
  }
  return true;
}

bool PutWaylandShm(const Format32& convert, const Surface565& back, const ScreenPlace& place,
                   const RectList& rects) {
  if (wayland.shm == nullptr) return false;
  int width = 0, height = 0, scale = 1;
  WindowPixels(width, height, scale);
  if (!SizeAsReported(place, width, height)) return false;
  if ((width != wayland.width || height != wayland.height) && !MakeBuffers(width, height))
    return false;
  DispatchWaylandEvents();  // buffers given back, a frame shown
  // Until the compositor shows the window, the first frame committed stands alone: a window it
  // never shows costs no more, and the core is told nothing reached it.
  if (WaylandFrameAwaited()) return false;
  ShmBuffer* free = nullptr;
  for (ShmBuffer& b : wayland.buffers) {
    if (!b.busy && free == nullptr) free = &b;
  }
  if (free == nullptr) return false;  // the compositor holds them all: this put waits
  // Every buffer falls behind by this put, the one about to be attached too; it then catches up
  // with all it lacks.
  for (ShmBuffer& b : wayland.buffers)
    FallBehind(b, rects);
  if (free->whole) {
    ConvertWindowRect(convert, back, place, WholeWindow(place), free->pixels, wayland.width);
  } else {
    for (int i = 0; i < free->behind.count; i++)
      ConvertWindowRect(convert, back, place, free->behind.rects[i], free->pixels, wayland.width);
  }
  free->whole = false;
  free->behind.count = 0;
  wayland.scale = scale;
  wl_surface_set_buffer_scale(wayland.surface, scale);
  wl_surface_attach(wayland.surface, free->buffer, 0, 0);
  // The compositor's picture is the last buffer attached, which was up to date then: this put is
  // the damage.
  for (int i = 0; i < rects.count; i++) {
    const PixelRect& r = rects.rects[i];
    if (r.width > 0 && r.height > 0) DamageSurface(r, scale);
  }
  WatchForWindowSeen();
  wl_surface_commit(wayland.surface);
  free->busy = true;
  wl_display_flush(wayland.display);
  return WaylandWindowSeen();
}

void CommitWaylandSurface() {
  if (wayland.surface == nullptr) return;
  // SDL sets the scale it knows, which may be an output's old one, with each configure.
  if (wayland.width > 0) wl_surface_set_buffer_scale(wayland.surface, wayland.scale);
  wl_surface_commit(wayland.surface);
  wl_display_flush(wayland.display);
}

void CloseWaylandShm() {
  FreeBuffers();
  wayland = WaylandShm{};
}

}  // namespace sdlkit
