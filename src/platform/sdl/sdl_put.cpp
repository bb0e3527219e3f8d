// The SDL kit's presentation: how frames reach the window (SDL's renderer, or the window surface
// or on Wayland the kit's own shared-memory buffers, with our own conversion, where the renderer
// would only be a software rasterizer), the present, and the clock the shared pacer keeps.
//
// SDL reports vsync even where it only fakes it (software renderer, virtual X servers, the dummy
// driver), so the core measures presents and waits by its own clock unless they are seen to wait
// for the refresh; the renderer is asked for vsync only while the pacer follows the display.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include "platform/core/draw/convert565.h"
#include "platform/sdl/sdl_kit.h"

namespace sdlkit {
namespace {

using Clock = std::chrono::steady_clock;

const Clock::time_point clockStart = Clock::now();

constexpr unsigned kGlRendererString = 0x1F01;  // GL_RENDERER

// The rasterizer behind SDL's current GL context, as GL names it; "" where there is none.
const char* GlRendererName() {
  using GetString = const unsigned char* (*)(unsigned);
  if (SDL_GL_GetCurrentContext() == nullptr) return "";
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = getString != nullptr ? getString(kGlRendererString) : nullptr;
  return name != nullptr ? reinterpret_cast<const char*>(name) : "";
}

// Mesa's and others' rasterizers that run GL on the CPU.
bool NamesSoftwareRasterizer(const char* name) {
  for (const char* word : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
    if (std::strstr(name, word) != nullptr) return true;
  }
  return false;
}

// Whether the machine has a DRM render node, through which alone a Wayland client's GL reaches
// a GPU.
bool HasRenderNode() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
  }
  return false;
}

// Whether a GL renderer could be drawn by a GPU, told without making one (on a software
// rasterizer that alone takes a quarter of a second, and leaves Mesa's tens of megabytes
// loaded): not where Mesa is told to rasterize on the CPU, nor on an X server that offers no
// direct rendering (Xvfb, Xvnc, most remote desktops), nor on Wayland without a render node,
// where GL can only be Mesa's rasterizer. Elsewhere a renderer is made and asked.
bool GpuMayDraw(char* why, std::size_t size) {
  const char* software = SDL_getenv("LIBGL_ALWAYS_SOFTWARE");
  if (software != nullptr && *software != '\0' && SDL_strcmp(software, "0") != 0) {
    std::snprintf(why, size, "LIBGL_ALWAYS_SOFTWARE=%s", software);
    return false;
  }
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(Kit().window, &info) == SDL_FALSE) return true;
  if (info.subsystem == SDL_SYSWM_WAYLAND && !HasRenderNode()) {
    std::snprintf(why, size, "the machine has no GPU render node (/dev/dri/renderD*)");
    return false;
  }
  if (info.subsystem != SDL_SYSWM_X11) return true;
  int opcode = 0, event = 0, error = 0;
  for (const char* extension : {"DRI3", "DRI2", "NV-GLX"}) {
    if (XQueryExtension(info.info.x11.display, extension, &opcode, &event, &error) != False)
      return true;
  }
  std::snprintf(why, size, "the X server offers no direct rendering (no DRI3, DRI2 or NV-GLX)");
  return false;
}

// Lets go of the window surface, if the window has one (the path was tried, or SDL's software
// renderer made one and failed): SDL 2.28 and later refuse a renderer for a window that has a
// surface until it is destroyed, by a call SDL 2.26 lacks (where a renderer takes the window
// over). Looked up as the program runs: a build against one SDL runs on the other.
void ForgetWindowSurface() {
  using DestroyWindowSurface = int (*)(SDL_Window*);
  static const auto destroy =
      reinterpret_cast<DestroyWindowSurface>(dlsym(RTLD_DEFAULT, "SDL_DestroyWindowSurface"));
  State& kit = Kit();
  if (destroy != nullptr && destroy(kit.window) != 0)
    Log("cannot release the window surface: %s", SDL_GetError());
  kit.surfaceFormat = SDL_PIXELFORMAT_UNKNOWN;
}

// SDL's renderer; `software` says whether it rasterizes on the CPU, `why` what it is.
bool CreateRenderer(bool& software, char* why, std::size_t size) {
  State& kit = Kit();
  ForgetWindowSurface();
  kit.renderer = SDL_CreateRenderer(kit.window, -1, SDL_RENDERER_PRESENTVSYNC);
  if (kit.renderer == nullptr) {
    Log("no renderer with vsync (%s); trying without", SDL_GetError());
    ForgetWindowSurface();
    kit.renderer = SDL_CreateRenderer(kit.window, -1, 0);
  }
  if (kit.renderer == nullptr) {
    Log("cannot create a renderer: %s", SDL_GetError());
    return false;
  }
  SDL_RendererInfo info;
  SDL_GetRendererInfo(kit.renderer, &info);
  kit.vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  bool accelerated = (info.flags & SDL_RENDERER_ACCELERATED) != 0;
  const char* gl = SDL_strncmp(info.name, "opengl", 6) == 0 ? GlRendererName() : "";
  software = !accelerated || NamesSoftwareRasterizer(gl);
  std::snprintf(why, size, "%s renderer%s%s%s%s", info.name, *gl != '\0' ? " on " : "", gl,
                accelerated ? "" : " (not accelerated)", kit.vsync ? ", vsync reported" : "");
  return true;
}

void DestroyRenderer() {
  State& kit = Kit();
  if (kit.screenTexture != nullptr) SDL_DestroyTexture(kit.screenTexture);
  if (kit.renderer != nullptr) SDL_DestroyRenderer(kit.renderer);
  kit.screenTexture = nullptr;
  kit.renderer = nullptr;
}

bool CreateScreenTexture() {
  State& kit = Kit();
  // 32-bit texels the kit converts itself, as for the window surface: a renderer widening RGB565
  // its own way (llvmpipe gives 254 for full green) would show other pixels than the surface.
  kit.screenTexture =
      SDL_CreateTexture(kit.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                        Settings().width, Settings().height);
  if (kit.screenTexture == nullptr) {
    Log("cannot create the screen texture: %s", SDL_GetError());
    return false;
  }
  kit.convert = {16, 8, 0, 0};
  // Enlarged by whole factors only, and crisp: each pixel a square, never blurred.
  SDL_SetTextureScaleMode(kit.screenTexture, SDL_ScaleModeNearest);
  return true;
}

// The window's surface, with the conversion set for its format; null (with a log line) where
// SDL gives none or one whose pixels are not 32-bit with 8-bit channels.
SDL_Surface* WindowSurface() {
  State& kit = Kit();
  SDL_Surface* surface = SDL_GetWindowSurface(kit.window);
  if (surface == nullptr) {
    Log("no window surface: %s", SDL_GetError());
    return nullptr;
  }
  const SDL_PixelFormat* f = surface->format;
  if (f->format == kit.surfaceFormat) return surface;
  if (f->BytesPerPixel != 4 || f->Rloss != 0 || f->Gloss != 0 || f->Bloss != 0) {
    Log("the window surface is %s, which the kit does not write",
        SDL_GetPixelFormatName(f->format));
    return nullptr;
  }
  kit.convert = {f->Rshift, f->Gshift, f->Bshift, f->Amask};
  kit.surfaceFormat = f->format;
  return surface;
}

// An explicit SDL_FRAMEBUFFER_ACCELERATION decides the path: "0", "false" or "software" (SDL's
// words for no acceleration) the window surface, anything else SDL's renderer.
const char* AskedForPath(bool& surface) {
  const char* asked = SDL_getenv("SDL_FRAMEBUFFER_ACCELERATION");
  if (asked == nullptr) return nullptr;
  surface = SDL_strcmp(asked, "0") == 0 || SDL_strcasecmp(asked, "false") == 0 ||
            SDL_strcasecmp(asked, "software") == 0;
  return asked;
}

}  // namespace

bool ChoosePutPath() {
  State& kit = Kit();
  char renderer[256] = "";
  bool surface = false;
  const char* asked = AskedForPath(surface);
  if (asked == nullptr) {
    // SDL's pick, or the one SDL_RENDER_DRIVER names; only what a GPU draws is worth its cost.
    if (SDL_getenv("SDL_RENDER_DRIVER") == nullptr && !GpuMayDraw(renderer, sizeof renderer)) {
      surface = true;
    } else {
      if (!CreateRenderer(surface, renderer, sizeof renderer)) return false;
      if (surface) DestroyRenderer();
    }
  }
  if (surface && kit.wayland) {
    // SDL has no window surface for Wayland: the kit's own shared-memory buffers take its place.
    if (OpenWaylandShm()) {
      kit.path = PutPath::WaylandShm;
      // SDL's Wayland windows always load EGL and make an EGL surface nothing here draws on:
      // releasing it unloads Mesa's EGL and DRI driver (LLVM stays: it is never unloaded).
      SDL_GL_UnloadLibrary();
      kit.convert = {16, 8, 0, 0};
      Log("putting through wl_shm buffers of the kit's own, converted by the kit: %s%s",
          asked != nullptr ? "SDL_FRAMEBUFFER_ACCELERATION=" : "no GPU would draw: ",
          asked != nullptr ? asked : renderer);
      return true;
    }
    Log("no wl_shm buffers; falling back to SDL's renderer");
  } else if (surface) {
    if (WindowSurface() != nullptr) {
      kit.path = PutPath::WindowSurface;
      Log("putting through the window surface (%s), converted by the kit: %s%s",
          SDL_GetPixelFormatName(kit.surfaceFormat),
          asked != nullptr ? "SDL_FRAMEBUFFER_ACCELERATION=" : "no GPU would draw: ",
          asked != nullptr ? asked : renderer);
      return true;
    }
    Log("falling back to SDL's renderer");
  }
  bool software = false;
  if (kit.renderer == nullptr && !CreateRenderer(software, renderer, sizeof renderer)) return false;
  if (!CreateScreenTexture()) return false;
  kit.path = PutPath::Renderer;
  Log("putting through SDL's renderer: %s%s%s", renderer,
      asked != nullptr ? ", SDL_FRAMEBUFFER_ACCELERATION=" : "", asked != nullptr ? asked : "");
  return true;
}

namespace {

// The window surface: the rectangles converted into it and put. A surface of another size than
// the place was made for is one SDL made for a new window size not yet reported: nothing is put.
bool PutOnWindowSurface(const Surface565& back, const ScreenPlace& place, const RectList& rects) {
  State& kit = Kit();
  SDL_Surface* surface = WindowSurface();
  if (surface == nullptr) return false;
  if (!SizeAsReported(place, surface->w, surface->h)) return false;
  auto* pixels = static_cast<std::uint32_t*>(surface->pixels);
  SDL_Rect put[kMaxRects];
  int count = 0;
  for (int i = 0; i < rects.count; i++) {
    const PixelRect& r = rects.rects[i];
    if (r.width <= 0 || r.height <= 0) continue;
    ConvertWindowRect(kit.convert, back, place, r, pixels, surface->pitch / 4);
    put[count++] = {r.left, r.top, r.width, r.height};
  }
  return count == 0 || SDL_UpdateWindowSurfaceRects(kit.window, put, count) == 0;
}

// SDL's renderer: the screen pixels under the rectangles brought up to date in the screen's
// texture, then the texture drawn in its place on black.
bool PutThroughRenderer(const Surface565& back, const ScreenPlace& place, const RectList& rects) {
  State& kit = Kit();
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(kit.renderer, &width, &height);
  if (!SizeAsReported(place, width, height)) return false;
  for (int i = 0; i < rects.count; i++) {
    PixelRect r = PartsOf(place, back.width, back.height, rects.rects[i]).screen;
    if (r.width <= 0 || r.height <= 0) continue;
    SDL_Rect rect = {r.left, r.top, r.width, r.height};
    void* texels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(kit.screenTexture, &rect, &texels, &pitch) != 0) return false;
    Convert565Scaled(kit.convert, PartOf(back, r), static_cast<std::uint32_t*>(texels), pitch / 4,
                     r.width, r.height, 1);
    SDL_UnlockTexture(kit.screenTexture);
  }
  PixelRect shown = InWindow(place, {0, 0, back.width, back.height});
  SDL_Rect screen = {shown.left, shown.top, back.width * place.scale, back.height * place.scale};
  SDL_SetRenderDrawColor(kit.renderer, 0, 0, 0, 255);
  SDL_RenderClear(kit.renderer);
  SDL_RenderCopy(kit.renderer, kit.screenTexture, nullptr, &screen);
  SDL_RenderPresent(kit.renderer);  // waits for the refresh where vsync is real and asked for
  return true;
}

}  // namespace

}  // namespace sdlkit

double BackendNow() {
  return std::chrono::duration<double>(sdlkit::Clock::now() - sdlkit::clockStart).count();
}

void BackendSleepUntil(double seconds) {
  // An absolute deadline: the timer wakes the thread within a fraction of a millisecond of it.
  std::this_thread::sleep_until(
      sdlkit::clockStart +
      std::chrono::duration_cast<sdlkit::Clock::duration>(std::chrono::duration<double>(seconds)));
}

bool BackendPut(const Surface565& back, const ScreenPlace& place, const RectList& rects,
                bool followDisplay) {
  sdlkit::State& kit = sdlkit::Kit();
  switch (kit.path) {
    case sdlkit::PutPath::WaylandShm:
      return sdlkit::PutWaylandShm(kit.convert, back, place, rects);
    case sdlkit::PutPath::WindowSurface:
      return sdlkit::PutOnWindowSurface(back, place, rects);
    case sdlkit::PutPath::Renderer:
      break;
  }
  // Vsync only while the display paces: elsewhere a present that waits for a 50 Hz refresh would
  // hold the simulation below the pacer's 60 Hz.
  if (kit.vsync != followDisplay && SDL_RenderSetVSync(kit.renderer, followDisplay ? 1 : 0) == 0) {
    kit.vsync = followDisplay;
    Log("vsync %s", followDisplay ? "on" : "off: the kit's own clock paces");
  }
  return sdlkit::PutThroughRenderer(back, place, rects);
}
