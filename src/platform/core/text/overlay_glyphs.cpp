// The overlay's glyphs: FreeType rasterises each character once, hinted, with a one-pixel black
// edge stroked around its outline; the kept images are blended into the back buffer, the same
// pixels on every kit.
#include "platform/core/text/overlay_glyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>
#include <cstdint>

#include "platform/core/draw/rgb565.h"
#include "platform/core/log.h"
#include "platform/core/text/glyph_table.h"
#include "platform/core/text/overlay_face.h"

namespace {

constexpr int kLargestPixels = 16;  // as large as the 16-pixel line allows, but no larger
constexpr int kSmallestPixels = 8;
constexpr FT_Fixed kEdgeRadius = 64;  // one pixel, in 26.6 fixed point
constexpr int kFallbackAdvance = 8;   // measures text when no face could be opened
constexpr int kGlyphSide = 24;        // a kept image's largest side: a 16-pixel glyph and its edge

// A character's images: the edge's and the text's coverage in the same box, which starts
// `left` pixels right of the pen and `top` rows below the line's top.
struct Glyph {
  char32_t codepoint;
  int advance;
  int left, top, width, height;
  std::uint8_t edge[kGlyphSide * kGlyphSide];
  std::uint8_t text[kGlyphSide * kGlyphSide];
  std::uint16_t overWhite[kGlyphSide * kGlyphSide];  // each pixel drawn over white, the field's
  std::uint8_t spanStart[kGlyphSide];  // each row's pixels of any coverage lie in spanStart ..
  std::uint8_t spanEnd[kGlyphSide];    // spanEnd - 1 (none where they are equal)
};

struct Face {
  FT_Library library;
  FT_Face face;
  FT_Stroker stroker;
  int baseline;  // rows from a line's top to its baseline
};

Face current;            // the face the overlay draws with; null members when none opened
GlyphTable<Glyph> kept;  // the characters rasterised so far
Glyph none;              // what a character is without a face: its width alone

inline void Blend(std::uint16_t& pixel, int value, int alpha) {
  if (alpha == 0) return;
  auto mix = [&](std::uint32_t under) {
    return (value * alpha + static_cast<int>(under) * (255 - alpha) + 127) / 255;
  };
  pixel =
      ToRgb565(mix(Widen5(pixel >> 11)), mix(Widen6((pixel >> 5) & 63)), mix(Widen5(pixel & 31)));
}

// One pixel of a glyph over `pixel`: whole coverage needs no blend (the text's white hides all,
// the edge's black all beneath the text; the blend gives exactly these).
inline void DrawGlyphPixel(std::uint16_t& pixel, int edge, int text) {
  if (text == 255) {
    pixel = 0xFFFF;
    return;
  }
  if (edge == 255) pixel = 0;
  if (edge != 255) Blend(pixel, 0, edge);
  Blend(pixel, 255, text);
}

// Copies a rendered glyph's coverage into `plane` at its place in the box, combining by maximum.
void Stamp(const FT_BitmapGlyph bitmap, int boxLeft, int boxTop, std::uint8_t* plane) {
  const FT_Bitmap& b = bitmap->bitmap;
  for (unsigned row = 0; row < b.rows; row++) {
    int y = boxTop - bitmap->top + static_cast<int>(row);
    if (y < 0 || y >= kGlyphSide) continue;
    for (unsigned column = 0; column < b.width; column++) {
      int x = bitmap->left - boxLeft + static_cast<int>(column);
      if (x < 0 || x >= kGlyphSide) continue;
      std::uint8_t& at = plane[y * kGlyphSide + x];
      at = std::max(at, b.buffer[row * b.pitch + column]);
    }
  }
}

// The character's images and advance at the face's size; a character the face lacks gets its
// missing-glyph box, as any text program shows it.
Glyph Rasterise(char32_t codepoint) {
  Glyph glyph{};
  glyph.codepoint = codepoint;
  FT_UInt index = FT_Get_Char_Index(current.face, codepoint);
  if (FT_Load_Glyph(current.face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return glyph;
  glyph.advance = static_cast<int>((current.face->glyph->advance.x + 32) >> 6);
  FT_Glyph text = nullptr, edge = nullptr;
  if (FT_Get_Glyph(current.face->glyph, &text) != 0) return glyph;
  bool made = FT_Glyph_Copy(text, &edge) == 0 && FT_Glyph_Stroke(&edge, current.stroker, 1) == 0 &&
              FT_Glyph_To_Bitmap(&edge, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0 &&
              FT_Glyph_To_Bitmap(&text, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0;
  if (made) {
    auto* edgeBitmap = reinterpret_cast<FT_BitmapGlyph>(edge);
    auto* textBitmap = reinterpret_cast<FT_BitmapGlyph>(text);
    // The box is the edge's, which holds the text; the edge is black under the text too.
    glyph.left = edgeBitmap->left;
    glyph.top = current.baseline - edgeBitmap->top;
    glyph.width = std::min(static_cast<int>(edgeBitmap->bitmap.width), kGlyphSide);
    glyph.height = std::min(static_cast<int>(edgeBitmap->bitmap.rows), kGlyphSide);
    Stamp(edgeBitmap, glyph.left, edgeBitmap->top, glyph.edge);
    Stamp(textBitmap, glyph.left, edgeBitmap->top, glyph.edge);
    Stamp(textBitmap, glyph.left, edgeBitmap->top, glyph.text);
  }
  FT_Done_Glyph(text);
  if (edge != nullptr) FT_Done_Glyph(edge);
  for (int i = 0; i < kGlyphSide * kGlyphSide; i++) {
    glyph.overWhite[i] = 0xFFFF;
    DrawGlyphPixel(glyph.overWhite[i], glyph.edge[i], glyph.text[i]);
  }
  // The edge covers the text, so a pixel without edge coverage is left as it is.
  for (int y = 0; y < kGlyphSide; y++) {
    const std::uint8_t* edgeRow = glyph.edge + y * kGlyphSide;
    int start = 0, end = glyph.width;
    while (start < end && edgeRow[start] == 0)
      start++;
    while (end > start && edgeRow[end - 1] == 0)
      end--;
    glyph.spanStart[y] = static_cast<std::uint8_t>(start);
    glyph.spanEnd[y] = static_cast<std::uint8_t>(end);
  }
  return glyph;
}

const Glyph& FindGlyph(char32_t codepoint) {
  if (current.face == nullptr) return none;
  return FindKeptGlyph(kept, codepoint, Rasterise);
}

// The largest size at which the sample's characters fit one line, with the baseline where the
// tallest of them then starts at the line's top; their edge is cut where it would reach into the
// next line, as a 16-pixel face's is. Faces differ in how tall their line box is, so this is
// measured, not assumed.
// Walks a line's characters with their glyphs: `each(glyph, pen, byte)` gets the pen's place
// before the glyph and the character's first byte in the line, and stops the walk by returning
// false.
template <typename Each>
void EachGlyph(const OverlayLine& line, Each each) {
  int pen = 0;
  char32_t codepoint = 0;
  for (const char* at = line.text; int length = DecodeUtf8(at, &codepoint); at += length) {
    const Glyph& glyph = FindGlyph(codepoint);
    if (!each(glyph, pen, static_cast<int>(at - line.text))) return;
    pen += glyph.advance;
  }
}

void SizeToTheLine() {
  for (int pixels = kLargestPixels; pixels >= kSmallestPixels; pixels--) {
    FT_Set_Pixel_Sizes(current.face, 0, static_cast<FT_UInt>(pixels));
    current.baseline = 0;
    int above = 0, below = 0;
    char32_t codepoint = 0;
    for (const char* at = kOverlaySizingSample; int length = DecodeUtf8(at, &codepoint);
         at += length) {
      Glyph glyph = Rasterise(codepoint);
      for (int y = 0; y < glyph.height; y++) {
        for (int x = 0; x < glyph.width; x++) {
          if (glyph.text[y * kGlyphSide + x] == 0) continue;
          above = std::max(above, -(glyph.top + y));  // rows above the baseline
          below = std::max(below, glyph.top + y + 1);
        }
      }
    }
    current.baseline = above;
    if (above + below <= kOverlayLineHeight) return;
  }
}

// Whether the face has every character of the sample: a face without Japanese is no use here.
bool CoversTheMessages(FT_Face face) {
  char32_t codepoint = 0;
  for (const char* at = kOverlaySizingSample; int length = DecodeUtf8(at, &codepoint);
       at += length) {
    if (FT_Get_Char_Index(face, codepoint) == 0) return false;
  }
  return true;
}

// Opens the system's face at path where it is usable, logging why not where it is not.
bool OpenSystemFace(const char* path) {
  if (path == nullptr || path[0] == '\0') return false;
  FT_Error error = FT_New_Face(current.library, path, 0, &current.face);
  if (error == 0 && CoversTheMessages(current.face)) return true;
  Log("font: %s %s: taking the program's own", path,
      error != 0 ? "cannot be read as a face" : "lacks characters of the messages");
  if (current.face != nullptr) FT_Done_Face(current.face);
  current.face = nullptr;
  return false;
}

}  // namespace

int OverlayAdvance(char32_t codepoint) {
  return FindGlyph(codepoint).advance;
}

bool OverlayGlyphsOpen(const char* systemFace) {
  OverlayGlyphsClose();
  none = Glyph{};
  none.advance = kFallbackAdvance;
  if (FT_Init_FreeType(&current.library) != 0) {
    current.library = nullptr;
    Log("font: FreeType cannot start: the messages are not shown");
    return false;
  }
  bool system = OpenSystemFace(systemFace);
  if (!system &&
      FT_New_Memory_Face(current.library, kOverlayFace, static_cast<FT_Long>(kOverlayFaceSize), 0,
                         &current.face) != 0) {
    current.face = nullptr;
    Log("font: the program's own %s cannot be opened: the messages are not shown",
        kOverlayFaceName);
    OverlayGlyphsClose();
    return false;
  }
  FT_Stroker_New(current.library, &current.stroker);
  FT_Stroker_Set(current.stroker, kEdgeRadius, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND,
                 0);
  SizeToTheLine();
  if (system) {
    Log("font: %s (%s %s) at %d pixels", systemFace, current.face->family_name,
        current.face->style_name, current.face->size->metrics.y_ppem);
  } else {
    Log("font: the program's own %s (%s) at %d pixels", kOverlayFaceName, current.face->style_name,
        current.face->size->metrics.y_ppem);
  }
  return true;
}

void OverlayGlyphsClose() {
  ForgetKeptGlyphs(kept);
  if (current.stroker != nullptr) FT_Stroker_Done(current.stroker);
  if (current.face != nullptr) FT_Done_Face(current.face);
  if (current.library != nullptr) FT_Done_FreeType(current.library);
  current = Face{};
}

PixelRect OverlayLineExtent(const OverlayText& lines, int row, int fromByte, int screenWidth,
                            int screenHeight) {
  if (current.face == nullptr || row >= lines.count) return {0, 0, 0, 0};
  const OverlayLine& line = OverlayRow(lines, row);
  int left = screenWidth, right = 0;
  EachGlyph(line, [&](const Glyph& glyph, int pen, int byte) {
    if (glyph.width > 0 && glyph.height > 0 && byte >= fromByte) {
      left = std::min(left, pen + glyph.left);
      right = std::max(right, pen + glyph.left + glyph.width);
    }
    return true;
  });
  left = std::max(left, 0);
  right = std::min(right, screenWidth);
  int top = std::min(row * kOverlayLineHeight, screenHeight);
  int bottom = std::min(top + kOverlayLineHeight, screenHeight);
  if (left >= right) return {0, 0, 0, 0};
  return {left, top, right - left, bottom - top};
}

void DrawOverlayLines(const OverlayText& lines, Surface565& back, const PixelRect& clip) {
  if (current.face == nullptr) return;
  PixelRect area = Within(back, clip);
  if (IsEmpty(area)) return;
  int clipLeft = area.left, clipRight = area.left + area.width;
  int clipBottom = area.top + area.height;
  int firstRow = area.top / kOverlayLineHeight;
  for (int row = firstRow; row < lines.count; row++) {
    const OverlayLine& line = OverlayRow(lines, row);
    int lineTop = row * kOverlayLineHeight;
    if (lineTop >= clipBottom) break;
    int bandTop = std::max(lineTop, area.top);
    int bandEnd = std::min(lineTop + kOverlayLineHeight, clipBottom);
    EachGlyph(line, [&](const Glyph& glyph, int pen, int) {
      if (pen - kGlyphSide >= clipRight) return false;  // the rest lies right of the clip
      int glyphLeft = pen + glyph.left;
      if (glyphLeft >= clipRight || glyphLeft + glyph.width <= clipLeft) return true;
      int fromX = std::max(0, clipLeft - glyphLeft);
      int toX = std::min(glyph.width, clipRight - glyphLeft);
      int fromY = std::max(0, bandTop - lineTop - glyph.top);
      int toY = std::min(glyph.height, bandEnd - lineTop - glyph.top);
      for (int y = fromY; y < toY; y++) {
        std::uint16_t* out = back.pixels +
                             static_cast<std::ptrdiff_t>(lineTop + glyph.top + y) * back.pitch +
                             glyphLeft;
        const std::uint16_t* overWhite = glyph.overWhite + y * kGlyphSide;
        const std::uint8_t* edge = glyph.edge + y * kGlyphSide;
        const std::uint8_t* text = glyph.text + y * kGlyphSide;
        int end = std::min<int>(toX, glyph.spanEnd[y]);
        for (int x = std::max<int>(fromX, glyph.spanStart[y]); x < end; x++) {
          if (out[x] == 0xFFFF)
            out[x] = overWhite[x];
          else
            DrawGlyphPixel(out[x], edge[x], text[x]);
        }
      }
      return true;
    });
  }
}
