// The SDL kit's message overlay: a Japanese font found through fontconfig, glyphs rasterised
// once by SDL2_ttf and kept, and the lines blitted over every presented frame.
#include <fontconfig/fontconfig.h>

#include <cstdio>

#include "../kit.h"
#include "kit_sdl.h"

namespace sdlkit {
namespace {

constexpr int kFontPixels = 16;
constexpr int kEdgePixels = 1;
constexpr int kFallbackAdvance = 8;  // measures text when no font could be opened
constexpr char32_t kJapaneseProbe[] = {U'ペ', U'草', U'犬', U'攻'};

struct FontFile {
  char path[1024];
  int index;
};

bool CoversJapanese(FcPattern* font) {
  FcCharSet* characters = nullptr;
  if (FcPatternGetCharSet(font, FC_CHARSET, 0, &characters) != FcResultMatch) return false;
  for (char32_t c : kJapaneseProbe) {
    if (FcCharSetHasChar(characters, c) == FcFalse) return false;
  }
  return true;
}

// The best match for a Japanese sans-serif face; false if fontconfig knows no font at all.
bool FindJapaneseFont(FontFile& found, bool& coversJapanese) {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) return false;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=ja"));
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* font = FcFontMatch(config, pattern, &result);
  FcChar8* file = nullptr;
  bool ok = font != nullptr && FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch;
  if (ok) {
    std::snprintf(found.path, sizeof found.path, "%s", reinterpret_cast<const char*>(file));
    if (FcPatternGetInteger(font, FC_INDEX, 0, &found.index) != FcResultMatch) found.index = 0;
    coversJapanese = CoversJapanese(font);
  }
  if (font != nullptr) FcPatternDestroy(font);
  FcPatternDestroy(pattern);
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

void FlushGlyphs() {
  State& kit = Kit();
  for (Glyph& glyph : kit.glyphs) {
    if (glyph.image != nullptr) SDL_FreeSurface(glyph.image);
    glyph = Glyph{};
  }
  kit.glyphCount = 0;
}

// The cached glyph for a character, rasterised on first use. Any text may be printed, so the
// cache starts over when three quarters full rather than grow.
const Glyph& FindGlyph(char32_t codepoint) {
  State& kit = Kit();
  std::size_t slot = (codepoint * 2654435761u) % kGlyphSlots;
  while (kit.glyphs[slot].codepoint != 0 && kit.glyphs[slot].codepoint != codepoint) {
    slot = (slot + 1) % kGlyphSlots;
  }
  Glyph& glyph = kit.glyphs[slot];
  if (glyph.codepoint == codepoint) return glyph;
  if (kit.glyphCount >= kGlyphSlots * 3 / 4) {
    FlushGlyphs();
    return FindGlyph(codepoint);
  }
  int minX, maxX, minY, maxY, advance = 0;
  if (TTF_GlyphMetrics32(kit.font, codepoint, &minX, &maxX, &minY, &maxY, &advance) != 0) {
    advance = 0;
  }
  glyph = {codepoint, advance, RenderGlyph(codepoint)};
  kit.glyphCount++;
  return glyph;
}

int GlyphAdvance(char32_t codepoint, void*) {
  if (Kit().font == nullptr) return kFallbackAdvance;
  return FindGlyph(codepoint).advance;
}

}  // namespace

bool OpenOverlayFont() {
  State& kit = Kit();
  MessagesStart(Settings().width, GlyphAdvance, nullptr);
  FontFile file;
  bool coversJapanese = false;
  if (!FindJapaneseFont(file, coversJapanese)) {
    Log("font: fontconfig found none; messages will not be shown");
    return false;
  }
  if (TTF_Init() != 0) {
    Log("font: cannot start SDL_ttf: %s", TTF_GetError());
    return false;
  }
  kit.font = TTF_OpenFontIndex(file.path, kFontPixels, file.index);
  kit.edgeFont = TTF_OpenFontIndex(file.path, kFontPixels, file.index);
  if (kit.font == nullptr || kit.edgeFont == nullptr) {
    Log("font: cannot open %s: %s", file.path, TTF_GetError());
    CloseOverlayFont();
    return false;
  }
  TTF_SetFontOutline(kit.edgeFont, kEdgePixels);
  Log("font: %s (%s %s)%s", file.path, TTF_FontFaceFamilyName(kit.font),
      TTF_FontFaceStyleName(kit.font),
      coversJapanese ? "" : "; it lacks Japanese characters, messages will show boxes");
  return true;
}

void CloseOverlayFont() {
  State& kit = Kit();
  FlushGlyphs();
  if (kit.font != nullptr) TTF_CloseFont(kit.font);
  if (kit.edgeFont != nullptr) TTF_CloseFont(kit.edgeFont);
  kit.font = nullptr;
  kit.edgeFont = nullptr;
  if (TTF_WasInit() != 0) TTF_Quit();
}

void DrawOverlay() {
  State& kit = Kit();
  const OverlayText& lines = MessagesToShow();
  if (kit.font == nullptr) return;
  for (int row = 0; row < lines.count; row++) {
    const OverlayLine& line = OverlayRow(lines, row);
    int x = 0;
    char32_t codepoint = 0;
    for (const char* at = line.text; int length = DecodeUtf8(at, &codepoint); at += length) {
      const Glyph& glyph = FindGlyph(codepoint);
      if (glyph.image != nullptr) {
        SDL_Rect where = {x, row * kOverlayLineHeight, glyph.image->w, glyph.image->h};
        SDL_BlitSurface(glyph.image, nullptr, kit.back, &where);
      }
      x += glyph.advance;
    }
  }
}

}  // namespace sdlkit
