// The SDL kit's drawing into the 16-bit back buffer, and its sprites.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "../jpeg_sprite.h"
#include "../kit.h"
#include "../raster565.h"
#include "kit_sdl.h"

namespace sdlkit {
namespace {

// Fills x1 .. x2-1, y1 .. y2-1 cut to the back buffer; 64-bit so that far-off corners cannot wrap.
void FillClipped(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                 ColorValue color) {
  SDL_Surface* back = Kit().back;
  x1 = std::max<std::int64_t>(x1, 0);
  y1 = std::max<std::int64_t>(y1, 0);
  x2 = std::min<std::int64_t>(x2, back->w);
  y2 = std::min<std::int64_t>(y2, back->h);
  if (x1 >= x2 || y1 >= y2) return;
  SDL_Rect area = {static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2 - x1),
                   static_cast<int>(y2 - y1)};
  SDL_FillRect(back, &area, color);
}

// The same for narrow upright areas such as stems, written straight into the pixels:
// SDL_FillRect's set-up per row costs twice as much as the pixel itself there.
void FillColumns(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                 ColorValue color) {
  SDL_Surface* back = Kit().back;
  Surface565 pixels = {static_cast<std::uint16_t*>(back->pixels), back->w, back->h,
                       back->pitch / 2};
  FillRect565(pixels, x1, y1, x2, y2, static_cast<std::uint16_t>(color));
}

SDL_Surface* MakeSpriteSurface(const Rgb565Image& image) {
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, image.width, image.height, 16, SDL_PIXELFORMAT_RGB565);
  if (surface == nullptr) return nullptr;
  for (int y = 0; y < image.height; y++) {
    auto* row = reinterpret_cast<std::uint8_t*>(surface->pixels) + y * surface->pitch;
    std::copy_n(image.pixels.data() + static_cast<std::size_t>(y) * image.width, image.width,
                reinterpret_cast<std::uint16_t*>(row));
  }
  return surface;
}

}  // namespace

void FreeSprites() {
  for (Sprite& sprite : Kit().sprites) {
    SDL_FreeSurface(sprite.plain);
    SDL_FreeSurface(sprite.keyed);
  }
  Kit().sprites.clear();
}

}  // namespace sdlkit

using sdlkit::Kit;

int KitClearScreen() {
  if (Kit().back != nullptr) SDL_FillRect(Kit().back, nullptr, 0);
  return 0;
}

ColorValue KitMakeColor(int red, int green, int blue) {
  return ToRgb565(std::clamp(red, 0, 255), std::clamp(green, 0, 255), std::clamp(blue, 0, 255));
}

void KitDrawRect(int x1, int y1, int x2, int y2, ColorValue color, bool filled) {
  if (Kit().back == nullptr || x2 <= x1 || y2 <= y1) return;
  if (filled) {
    sdlkit::FillClipped(x1, y1, x2, y2, color);
    return;
  }
  sdlkit::FillClipped(x1, y1, x2, std::int64_t{y1} + 1, color);
  sdlkit::FillClipped(x1, std::int64_t{y2} - 1, x2, y2, color);
  sdlkit::FillClipped(x1, y1, std::int64_t{x1} + 1, y2, color);
  sdlkit::FillClipped(std::int64_t{x2} - 1, y1, x2, y2, color);
}

void KitDrawLine(int x1, int y1, int x2, int y2, ColorValue color, int thickness) {
  sdlkit::State& kit = Kit();
  if (kit.back == nullptr || thickness < 1) return;
  // Upright and level lines (every stem) are rectangles: the same pixels, far cheaper.
  std::int64_t spread = (thickness - 1) / 2;
  if (x1 == x2) {
    sdlkit::FillColumns(x1 - spread, std::min(y1, y2), x1 - spread + thickness,
                        std::int64_t{std::max(y1, y2)} + 1, color);
    return;
  }
  if (y1 == y2) {
    sdlkit::FillClipped(std::min(x1, x2), y1 - spread, std::int64_t{std::max(x1, x2)} + 1,
                        y1 - spread + thickness, color);
    return;
  }
  double ax = x1, ay = y1, bx = x2, by = y2;
  double margin = thickness;
  if (!ClipLine(ax, ay, bx, by, -margin, -margin, kit.back->w - 1 + margin,
                kit.back->h - 1 + margin)) {
    return;
  }
  Uint8 red, green, blue;
  SDL_GetRGB(color, kit.back->format, &red, &green, &blue);
  SDL_SetRenderDrawColor(kit.lineRenderer, red, green, blue, 255);
  // A thick line is the thin one repeated across its minor axis, centred on the true line.
  bool steep = std::abs(y2 - y1) > std::abs(x2 - x1);
  for (int i = 0; i < thickness; i++) {
    int offset = i - (thickness - 1) / 2;
    int ox = steep ? offset : 0, oy = steep ? 0 : offset;
    SDL_RenderDrawLine(kit.lineRenderer, static_cast<int>(std::lround(ax)) + ox,
                       static_cast<int>(std::lround(ay)) + oy,
                       static_cast<int>(std::lround(bx)) + ox,
                       static_cast<int>(std::lround(by)) + oy);
  }
}

void KitDrawSprite(int x, int y, SpriteHandle sprite, bool colorKey) {
  sdlkit::State& kit = Kit();
  if (kit.back == nullptr || sprite < 0 || sprite >= static_cast<int>(kit.sprites.size())) return;
  SDL_Surface* image = colorKey ? kit.sprites[sprite].keyed : kit.sprites[sprite].plain;
  // Positions far outside cannot overlap the screen; SDL's own clipping takes the rest.
  if (x <= -image->w || y <= -image->h || x >= kit.back->w || y >= kit.back->h) return;
  SDL_Rect where = {x, y, image->w, image->h};
  SDL_BlitSurface(image, nullptr, kit.back, &where);
}

SpriteHandle KitLoadSprite(const char* fileName) {
  sdlkit::State& kit = Kit();
  Rgb565Image image;
  char why[256];
  if (!DecodeJpegFile(fileName, image, why, sizeof why)) {
    sdlkit::Log("sprite \"%s\" refused: %s", fileName, why);
    return kNoSprite;
  }
  sdlkit::Sprite sprite = {sdlkit::MakeSpriteSurface(image), sdlkit::MakeSpriteSurface(image)};
  if (sprite.plain == nullptr || sprite.keyed == nullptr) {
    sdlkit::Log("sprite \"%s\" refused: %s", fileName, SDL_GetError());
    SDL_FreeSurface(sprite.plain);
    SDL_FreeSurface(sprite.keyed);
    return kNoSprite;
  }
  // The key is tested on the 16-bit pixels, so the near-black noise JPEG leaves around a
  // figure on black becomes 0 and disappears with the background.
  SDL_SetColorKey(sprite.keyed, SDL_TRUE | SDL_RLEACCEL, 0);
  kit.sprites.push_back(sprite);
  sdlkit::Log("sprite \"%s\" loaded: %dx%d", fileName, image.width, image.height);
  return static_cast<SpriteHandle>(kit.sprites.size() - 1);
}
