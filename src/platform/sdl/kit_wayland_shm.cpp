// The SDL kit's frames on Wayland where no GPU would draw: buffers of the kit's own in shared
// memory (wl_shm) on the window's surface, converted into by the kit, as the window surface is
// on X11 (SDL 2.26 has no window surface for Wayland). The kit's events (buffer releases) come on
// a queue of its own, apart from SDL's.
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include <SDL_syswm.h>
#include <wayland-client.h>

#include "kit_sdl.h"
#include "platform/core/convert565.h"

namespace sdlkit {
namespace {

struct ShmBuffer {
  wl_buffer* buffer = nullptr;
  std::uint32_t* pixels = nullptr;
  bool busy = false;  // the compositor holds it until it says it is done
};

struct WaylandShm {
  wl_display* display = nullptr;
  wl_surface* surface = nullptr;
  wl_event_queue* queue = nullptr;
  wl_registry* registry = nullptr;
  wl_shm* shm = nullptr;
  int fd = -1;
  void* memory = nullptr;
  std::size_t bytes = 0;
  int width = 0, height = 0, scale = 0;
  ShmBuffer buffers[2];
};

WaylandShm wayland;

void NoteGlobal(void*, wl_registry* registry, std::uint32_t name, const char* interface,
                std::uint32_t) {
  if (std::strcmp(interface, wl_shm_interface.name) == 0 && wayland.shm == nullptr) {
    wayland.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  }
}
void ForgetGlobal(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistryListener = {NoteGlobal, ForgetGlobal};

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
  wayland.scale = 0;
}

// Two frames of the screen at `scale` device pixels a pixel, in one pool.
bool MakeBuffers(int scale) {
  FreeBuffers();
  wayland.width = Settings().width * scale;
  wayland.height = Settings().height * scale;
  std::size_t frame = static_cast<std::size_t>(wayland.width) * wayland.height * 4;
  wayland.bytes = 2 * frame;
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
  for (int i = 0; i < 2; i++) {
    ShmBuffer& b = wayland.buffers[i];
    b.buffer = wl_shm_pool_create_buffer(pool, static_cast<int>(i * frame), wayland.width,
                                         wayland.height, wayland.width * 4, WL_SHM_FORMAT_XRGB8888);
    b.pixels = reinterpret_cast<std::uint32_t*>(static_cast<char*>(wayland.memory) + i * frame);
    wl_buffer_add_listener(b.buffer, &kBufferListener, &b);
  }
  wl_shm_pool_destroy(pool);
  wayland.scale = scale;
  return true;
}

// Device pixels per screen pixel: the output's scale, as SDL sizes the window for it.
int OutputScale() {
  int pixels = 0, height = 0;
  SDL_GetWindowSizeInPixels(Kit().window, &pixels, &height);
  int scale = pixels / Settings().width;
  return scale >= 1 ? scale : 1;
}

}  // namespace

bool OpenWaylandShm() {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(Kit().window, &info) == SDL_FALSE ||
      info.subsystem != SDL_SYSWM_WAYLAND) {
    return false;
  }
  wayland.display = info.info.wl.display;
  wayland.surface = info.info.wl.surface;
  wayland.queue = wl_display_create_queue(wayland.display);
  auto* display = static_cast<wl_display*>(wl_proxy_create_wrapper(wayland.display));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(display), wayland.queue);
  wayland.registry = wl_display_get_registry(display);
  wl_proxy_wrapper_destroy(display);
  wl_registry_add_listener(wayland.registry, &kRegistryListener, nullptr);
  wl_display_roundtrip_queue(wayland.display, wayland.queue);
  if (wayland.shm == nullptr || !MakeBuffers(OutputScale())) {
    CloseWaylandShm();
    return false;
  }
  return true;
}

void ShowWaylandShm(const Format32& convert) {
  if (wayland.shm == nullptr) return;
  int scale = OutputScale();
  if (scale != wayland.scale && !MakeBuffers(scale)) return;
  wl_display_dispatch_queue_pending(wayland.display, wayland.queue);  // buffers given back
  ShmBuffer* free = nullptr;
  for (ShmBuffer& b : wayland.buffers) {
    if (!b.busy && free == nullptr) free = &b;
  }
  if (free == nullptr) return;  // the compositor holds both: this frame is not shown
  Convert565Scaled(convert, Core().back, free->pixels, wayland.width, wayland.width, wayland.height,
                   scale);
  wl_surface_set_buffer_scale(wayland.surface, scale);
  wl_surface_attach(wayland.surface, free->buffer, 0, 0);
  wl_surface_damage(wayland.surface, 0, 0, INT_MAX, INT_MAX);
  wl_surface_commit(wayland.surface);
  free->busy = true;
  wl_display_flush(wayland.display);
}

void CloseWaylandShm() {
  FreeBuffers();
  if (wayland.shm != nullptr) wl_shm_destroy(wayland.shm);
  if (wayland.registry != nullptr) wl_registry_destroy(wayland.registry);
  if (wayland.queue != nullptr) wl_event_queue_destroy(wayland.queue);
  wayland = WaylandShm{};
}

}  // namespace sdlkit
