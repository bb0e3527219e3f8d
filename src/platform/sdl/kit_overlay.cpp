// The SDL kit's message overlay: a Japanese font found through fontconfig (or, on a machine
// without one, the face the program carries), glyphs rasterised once by SDL2_ttf and kept, and
// the lines blitted over every presented frame.
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <climits>
#include <cstdio>

#include "kit_sdl.h"
#include "platform/core/message_overlay.h"
#include "platform/core/overlay_face.h"
#include "platform/kit.h"

namespace sdlkit {
namespace {

constexpr char kPreferredFamily[] = "IPAGothic";
constexpr int kLargestFontPixels = 16;  // as large as the 16-pixel line allows, but no larger
constexpr int kSmallestFontPixels = 8;
constexpr int kEdgePixels = 1;
constexpr int kFallbackAdvance = 8;  // measures text when no font could be opened
constexpr char32_t kJapaneseProbe[] = {U'ペ', U'草', U'犬', U'攻'};

// A face in a file, or (an empty path) the one the program carries.
struct FontFile {
  char path[1024];
  int index;
};

TTF_Font* OpenFace(const FontFile& file, int pixels) {
  if (file.path[0] == '\0') {
    SDL_RWops* memory = SDL_RWFromConstMem(kOverlayFace, static_cast<int>(kOverlayFaceSize));
    return memory != nullptr ? TTF_OpenFontIndexRW(memory, 1, pixels, 0) : nullptr;
  }
  return TTF_OpenFontIndex(file.path, pixels, file.index);
}

bool CoversJapanese(FcPattern* font) {
  FcCharSet* characters = nullptr;
  if (FcPatternGetCharSet(font, FC_CHARSET, 0, &characters) != FcResultMatch) return false;
  for (char32_t c : kJapaneseProbe) {
    if (FcCharSetHasChar(characters, c) == FcFalse) return false;
  }
  return true;
}

// The file of the first face fontconfig matches for `pattern`; `family`, when given, must be the
// face's own family name (fontconfig always answers with some face).
bool MatchFont(FcConfig* config, const char* pattern, const char* family, FontFile& found,
               bool& coversJapanese) {
  FcPattern* wanted = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
  if (wanted == nullptr) return false;
  FcConfigSubstitute(config, wanted, FcMatchPattern);
  FcDefaultSubstitute(wanted);
  FcResult result = FcResultNoMatch;
  FcPattern* font = FcFontMatch(config, wanted, &result);
  FcChar8* file = nullptr;
  FcChar8* gotFamily = nullptr;
  bool ok = font != nullptr && FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch;
  if (ok && family != nullptr) {
    ok = FcPatternGetString(font, FC_FAMILY, 0, &gotFamily) == FcResultMatch &&
         FcStrCmpIgnoreCase(gotFamily, reinterpret_cast<const FcChar8*>(family)) == 0;
  }
  if (ok) {
    std::snprintf(found.path, sizeof found.path, "%s", reinterpret_cast<const char*>(file));
    if (FcPatternGetInteger(font, FC_INDEX, 0, &found.index) != FcResultMatch) found.index = 0;
    coversJapanese = CoversJapanese(font);
  }
  if (font != nullptr) FcPatternDestroy(font);
  FcPatternDestroy(wanted);
  return ok;
}

// IPAGothic, the face the package depends on, when the system has it; otherwise fontconfig's
// best Japanese sans-serif. False if fontconfig knows no font at all.
bool FindJapaneseFont(FontFile& found, bool& coversJapanese) {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) return false;
  bool ok = MatchFont(config, kPreferredFamily, kPreferredFamily, found, coversJapanese) ||
            MatchFont(config, "sans-serif:lang=ja", nullptr, found, coversJapanese);
  FcConfigDestroy(config);
  return ok;
}

// The white glyph composed over its outlined twin, so one alpha blit draws text and edge.
SDL_Surface* RenderGlyph(char32_t codepoint) {
  State& kit = Kit();
  const SDL_Color white = {255, 255, 255, 255}, black = {0, 0, 0, 255};
  SDL_Surface* edge = TTF_RenderGlyph32_Blended(kit.edgeFont, codepoint, black);
  SDL_Surface* face = TTF_RenderGlyph32_Blended(kit.font, codepoint, white);
  SDL_Surface* glyph = nullptr;
  if (edge != nullptr && face != nullptr && edge->w > 0 && edge->h > 0) {
    glyph = SDL_ConvertSurfaceFormat(edge, SDL_PIXELFORMAT_ARGB8888, 0);
  }
  if (glyph != nullptr) {
    SDL_Rect inner = {kEdgePixels, kEdgePixels, face->w, face->h};
    SDL_SetSurfaceBlendMode(face, SDL_BLENDMODE_BLEND);
    SDL_BlitSurface(face, nullptr, glyph, &inner);
    SDL_SetSurfaceBlendMode(glyph, SDL_BLENDMODE_BLEND);
    SDL_SetSurfaceRLE(glyph, 1);
  }
  SDL_FreeSurface(edge);
  SDL_FreeSurface(face);
  return glyph;
}

// The first and last rows of ink in the images of the sample's glyphs at the fonts' size.
void MeasureSampleInk(int& top, int& bottom) {
  top = INT_MAX;
  bottom = INT_MIN;
  char32_t codepoint = 0;
  for (const char* at = kOverlaySizingSample; int length = DecodeUtf8(at, &codepoint);
       at += length) {
    SDL_Surface* glyph = RenderGlyph(codepoint);
    if (glyph == nullptr) continue;
    for (int y = 0; y < glyph->h; y++) {
      const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(glyph->pixels) +
                                                        y * glyph->pitch);
      for (int x = 0; x < glyph->w; x++) {
        if ((row[x] >> 24) != 0) {
          top = std::min(top, y);
          bottom = std::max(bottom, y);
          break;
        }
      }
    }
    SDL_FreeSurface(glyph);
  }
}

void CloseFonts() {
  State& kit = Kit();
  if (kit.font != nullptr) TTF_CloseFont(kit.font);
  if (kit.edgeFont != nullptr) TTF_CloseFont(kit.edgeFont);
  kit.font = nullptr;
  kit.edgeFont = nullptr;
}

bool OpenFontsAt(const FontFile& file, int pixels) {
  State& kit = Kit();
  CloseFonts();
  kit.font = OpenFace(file, pixels);
  kit.edgeFont = OpenFace(file, pixels);
  if (kit.font == nullptr || kit.edgeFont == nullptr) return false;
  TTF_SetFontOutline(kit.edgeFont, kEdgePixels);
  return true;
}

// The largest size at which the sample's ink, edge included, fits one overlay line, and how far
// above its line's top a glyph's image then starts. Faces differ in how tall their line box is,
// so this is measured, not assumed.
bool OpenFontsSizedToTheLine(const FontFile& file) {
  State& kit = Kit();
  for (int pixels = kLargestFontPixels; pixels >= kSmallestFontPixels; pixels--) {
    if (!OpenFontsAt(file, pixels)) return false;
    int top = 0, bottom = 0;
    MeasureSampleInk(top, bottom);
    if (top > bottom) top = bottom = 0;  // a face without these characters: nothing to place
    kit.fontPixels = pixels;
    kit.glyphShift = top;
    if (bottom - top + 1 <= kOverlayLineHeight) return true;
  }
  return true;  // the smallest size, clipped to its line
}

void FreeGlyphImage(Glyph& glyph) {
  if (glyph.image != nullptr) SDL_FreeSurface(glyph.image);
}

Glyph RasteriseGlyph(char32_t codepoint) {
  int minX, maxX, minY, maxY, advance = 0;
  if (TTF_GlyphMetrics32(Kit().font, codepoint, &minX, &maxX, &minY, &maxY, &advance) != 0) {
    advance = 0;
  }
  return {codepoint, advance, RenderGlyph(codepoint)};
}

// The kept glyph for a character, rasterised on first use.
const Glyph& FindGlyph(char32_t codepoint) {
  return FindKeptGlyph(Kit().glyphs, codepoint, RasteriseGlyph, FreeGlyphImage);
}

int GlyphAdvance(char32_t codepoint, void*) {
  if (Kit().font == nullptr) return kFallbackAdvance;
  return FindGlyph(codepoint).advance;
}

}  // namespace

bool OpenOverlayFont() {
  State& kit = Kit();
  MessagesStart(Settings().width, GlyphAdvance, nullptr);
  FontFile file = {};
  bool coversJapanese = false;
  // Without a Japanese face of the system's, the messages are drawn in the one the program
  // carries (a minimal install, a container): it has every character they use.
  const char* whyCarried = nullptr;
  if (!FindJapaneseFont(file, coversJapanese))
    whyCarried = "fontconfig knows no face";
  else if (!coversJapanese)
    whyCarried = "the system has no Japanese face";
  if (whyCarried != nullptr) file = {};
  if (TTF_Init() != 0) {
    Log("font: cannot start SDL_ttf: %s", TTF_GetError());
    return false;
  }
  if (!OpenFontsSizedToTheLine(file)) {
    Log("font: cannot open %s: %s", file.path[0] != '\0' ? file.path : kOverlayFaceName,
        TTF_GetError());
    CloseOverlayFont();
    return false;
  }
  if (whyCarried != nullptr) {
    Log("font: the program's own %s (%s) at %d pixels: %s", kOverlayFaceName,
        TTF_FontFaceStyleName(kit.font), kit.fontPixels, whyCarried);
  } else {
    Log("font: %s (%s %s) at %d pixels", file.path, TTF_FontFaceFamilyName(kit.font),
        TTF_FontFaceStyleName(kit.font), kit.fontPixels);
  }
  return true;
}

void CloseOverlayFont() {
  ForgetKeptGlyphs(Kit().glyphs, FreeGlyphImage);
  CloseFonts();
  if (TTF_WasInit() != 0) TTF_Quit();
}

}  // namespace sdlkit

void BackendDrawOverlay(const OverlayText& lines) {
  sdlkit::State& kit = sdlkit::Kit();
  if (kit.font == nullptr) return;
  // Each line is clipped to its own 16 rows, so that no character of any face reaches another.
  for (int row = 0; row < lines.count; row++) {
    const OverlayLine& line = OverlayRow(lines, row);
    SDL_Rect band = {0, row * kOverlayLineHeight, kit.back->w, kOverlayLineHeight};
    SDL_SetClipRect(kit.back, &band);
    int x = 0;
    char32_t codepoint = 0;
    for (const char* at = line.text; int length = DecodeUtf8(at, &codepoint); at += length) {
      const sdlkit::Glyph& glyph = sdlkit::FindGlyph(codepoint);
      if (glyph.image != nullptr) {
        SDL_Rect where = {x, band.y - kit.glyphShift, glyph.image->w, glyph.image->h};
        SDL_BlitSurface(glyph.image, nullptr, kit.back, &where);
      }
      x += glyph.advance;
    }
  }
  SDL_SetClipRect(kit.back, nullptr);
}
