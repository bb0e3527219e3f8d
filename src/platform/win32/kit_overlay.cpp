// The Win32 kit's message overlay: a Japanese GDI font, each character drawn once by GDI as white
// text with a black edge and kept as stencils, the lines laid out by the shared line breaking.
#include <cstdio>
#include <cstring>

#include "kit_win32.h"
#include "platform/core/message_overlay.h"
#include "platform/core/overlay_face.h"
#include "platform/kit.h"

namespace winkit {
namespace {

constexpr int kLargestFontPixels = 16;  // as large as the 16-pixel line allows, but no larger
constexpr int kSmallestFontPixels = 8;
constexpr int kEdgePixels = 1;

// A font face that has the Japanese character set, for when MS Gothic is missing.
int CALLBACK NoteJapaneseFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM found) {
  auto* face = reinterpret_cast<wchar_t*>(found);
  if (face[0] == L'\0' && font->lfFaceName[0] != L'@') {  // '@' faces are for vertical text
    wcsncpy(face, font->lfFaceName, LF_FACESIZE - 1);
  }
  return 1;
}

HFONT MakeFont(const wchar_t* face, int pixels) {
  return CreateFontW(-pixels, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY,
                     FIXED_PITCH | FF_MODERN, face);
}

bool FaceIs(HDC dc, const wchar_t* face) {
  wchar_t got[LF_FACESIZE] = L"";
  GetTextFaceW(dc, LF_FACESIZE, got);
  return _wcsicmp(got, face) == 0;
}

int Advance(char32_t codepoint, void*) {
  State& kit = Kit();
  if (codepoint >= 0x10000) return kLargestFontPixels;
  int& width = kit.advances[codepoint];
  if (width == 0) {
    INT measured = 0;
    GetCharWidth32W(kit.memoryDc, static_cast<UINT>(codepoint), static_cast<UINT>(codepoint),
                    &measured);
    width = measured > 0 ? measured : 1;
  }
  return width;
}

// Makes the font of this face current if the system has it: the largest size whose cell, edge
// included, fits one 16-pixel line of the overlay.
bool TryFace(const wchar_t* face, int pixels = kLargestFontPixels) {
  State& kit = Kit();
  HFONT font = MakeFont(face, pixels);
  HGDIOBJ previous = SelectObject(kit.memoryDc, font);
  if (kit.oldFont == nullptr) kit.oldFont = previous;
  if (!FaceIs(kit.memoryDc, face)) {
    SelectObject(kit.memoryDc, kit.font != nullptr ? static_cast<HGDIOBJ>(kit.font) : kit.oldFont);
    DeleteObject(font);
    return false;
  }
  if (kit.font != nullptr) DeleteObject(kit.font);
  kit.font = font;
  TEXTMETRICW metrics;
  bool fits = GetTextMetricsW(kit.memoryDc, &metrics) &&
              metrics.tmHeight + 2 * kEdgePixels <= kOverlayLineHeight;
  if (!fits && pixels > kSmallestFontPixels) return TryFace(face, pixels - 1);
  return true;
}

// The character in black at the eight places around its own, then in white on it: a one-pixel
// edge, in a cell of the line's 16 rows so that nothing reaches another line.
Glyph DrawGlyph(char32_t codepoint) {
  State& kit = Kit();
  Glyph glyph = {codepoint, Advance(codepoint, nullptr), {}, {}};
  if (kit.glyphDc == nullptr) return glyph;
  wchar_t text[2];
  int length = 1;
  if (codepoint >= 0x10000) {
    text[0] = static_cast<wchar_t>(0xD800 + ((codepoint - 0x10000) >> 10));
    text[1] = static_cast<wchar_t>(0xDC00 + ((codepoint - 0x10000) & 0x3FF));
    length = 2;
  } else {
    text[0] = static_cast<wchar_t>(codepoint);
  }
  Surface565& cell = kit.glyphCell;
  constexpr std::uint16_t kNoInk = 0x001F;  // neither the edge's black nor the face's white
  FillRect565(cell, 0, 0, cell.width, cell.height, kNoInk);
  RECT band = {0, 0, cell.width, cell.height};
  SetTextColor(kit.glyphDc, RGB(0, 0, 0));
  for (int dy = 0; dy <= 2; dy++) {
    for (int dx = 0; dx <= 2; dx++) {
      if (dx != 1 || dy != 1)
        ExtTextOutW(kit.glyphDc, kGlyphMargin + dx, dy, ETO_CLIPPED, &band, text, length, nullptr);
    }
  }
  SetTextColor(kit.glyphDc, RGB(255, 255, 255));
  ExtTextOutW(kit.glyphDc, kGlyphMargin + 1, 1, ETO_CLIPPED, &band, text, length, nullptr);
  GdiFlush();  // GDI's pixels are in the cell before they are read
  Rgb565Image edge{cell.width, cell.height, {}}, face{cell.width, cell.height, {}};
  edge.pixels.resize(static_cast<std::size_t>(cell.width) * cell.height);
  face.pixels.resize(edge.pixels.size());
  for (int y = 0; y < cell.height; y++) {
    for (int x = 0; x < cell.width; x++) {
      std::uint16_t pixel = cell.pixels[y * cell.pitch + x];
      std::size_t at = static_cast<std::size_t>(y) * cell.width + x;
      edge.pixels[at] = pixel == 0x0000 ? 0xFFFF : 0;
      face.pixels[at] = pixel == 0xFFFF ? 0xFFFF : 0;
    }
  }
  glyph.edge = MakeSprite565(std::move(edge));
  glyph.face = MakeSprite565(std::move(face));
  return glyph;
}

void ForgetGlyph(Glyph&) {}  // its stencils free themselves

// The kept glyph for a character, drawn on first use.
const Glyph& FindGlyph(char32_t codepoint) {
  return FindKeptGlyph(Kit().glyphs, codepoint, DrawGlyph, ForgetGlyph);
}

// The cell new glyphs are drawn in, with the overlay's font.
bool OpenGlyphCell() {
  State& kit = Kit();
  kit.glyphBitmap = MakeRgb565Bitmap(kGlyphCellWidth, kOverlayLineHeight, kit.glyphCell);
  kit.glyphDc = CreateCompatibleDC(nullptr);
  if (kit.glyphBitmap == nullptr || kit.glyphDc == nullptr) return false;
  kit.oldGlyphBitmap = SelectObject(kit.glyphDc, kit.glyphBitmap);
  kit.oldGlyphFont = SelectObject(kit.glyphDc, kit.font);
  SetBkMode(kit.glyphDc, TRANSPARENT);
  return true;
}

void CloseGlyphCell() {
  State& kit = Kit();
  if (kit.glyphDc != nullptr) {
    SelectObject(kit.glyphDc, kit.oldGlyphFont);
    SelectObject(kit.glyphDc, kit.oldGlyphBitmap);
    DeleteDC(kit.glyphDc);
  }
  if (kit.glyphBitmap != nullptr) DeleteObject(kit.glyphBitmap);
  kit.glyphDc = nullptr;
  kit.glyphBitmap = nullptr;
  kit.glyphCell = {};
}

}  // namespace

// MS Gothic as on every Japanese Windows, else a Japanese face that also has Latin letters and
// digits (the messages have both), else whatever face the system lists for Japanese.
bool OpenOverlayFont() {
  State& kit = Kit();
  static const wchar_t* const kFaces[] = {L"MS Gothic",        L"MS UI Gothic", L"IPAGothic",
                                          L"IPAexGothic",      L"Meiryo",       L"Yu Gothic",
                                          L"Noto Sans CJK JP", L"TakaoGothic"};
  bool found = false;
  for (const wchar_t* face : kFaces) {
    if (!found) found = TryFace(face);
  }
  if (!found) {
    LOGFONTW wanted = {};
    wanted.lfCharSet = SHIFTJIS_CHARSET;
    wchar_t face[LF_FACESIZE] = L"";
    EnumFontFamiliesExW(kit.memoryDc, &wanted, NoteJapaneseFace, reinterpret_cast<LPARAM>(face), 0);
    found = face[0] != L'\0' && TryFace(face);
  }
  // No Japanese face on this system (an English Windows without the supplemental fonts): the one
  // the program carries, added for this process alone.
  bool carried = false;
  if (!found) {
    DWORD faces = 0;
    kit.carriedFace = AddFontMemResourceEx(const_cast<unsigned char*>(kOverlayFace),
                                           static_cast<DWORD>(kOverlayFaceSize), nullptr, &faces);
    wchar_t own[LF_FACESIZE];
    Widen(kOverlayFaceName, own, LF_FACESIZE);
    carried = found = kit.carriedFace != nullptr && TryFace(own);
  }
  if (!found) TryFace(L"MS Shell Dlg");
  wchar_t got[LF_FACESIZE] = L"";
  GetTextFaceW(kit.memoryDc, LF_FACESIZE, got);
  char name[LF_FACESIZE * 3] = "";
  WideCharToMultiByte(CP_UTF8, 0, got, -1, name, sizeof name, nullptr, nullptr);
  TEXTMETRICW metrics = {};
  GetTextMetricsW(kit.memoryDc, &metrics);
  Log("font: %s%s, %ld pixels high", carried ? "the program's own " : "", name,
      static_cast<long>(metrics.tmHeight));
  if (carried) Log("font: the system has no Japanese face");
  MessagesStart(Settings().width, Advance, nullptr);
  if (!OpenGlyphCell()) {
    Log("font: cannot make a cell to draw characters in; messages will not be shown");
    CloseGlyphCell();
  }
  return true;
}

void CloseOverlayFont() {
  State& kit = Kit();
  ForgetKeptGlyphs(kit.glyphs, ForgetGlyph);
  CloseGlyphCell();
  if (kit.memoryDc != nullptr && kit.oldFont != nullptr) SelectObject(kit.memoryDc, kit.oldFont);
  if (kit.font != nullptr) DeleteObject(kit.font);
  kit.font = nullptr;
  kit.oldFont = nullptr;
  if (kit.carriedFace != nullptr) RemoveFontMemResourceEx(kit.carriedFace);
  kit.carriedFace = nullptr;
}

}  // namespace winkit

// A line's edges first, then its faces, as if the whole line were drawn in black around its place
// and then in white on it: no character's edge covers its neighbour's face.
void BackendDrawOverlay(const OverlayText& lines) {
  winkit::State& kit = winkit::Kit();
  if (kit.font == nullptr || kit.glyphDc == nullptr) return;
  for (int row = 0; row < lines.count; row++) {
    const char* text = OverlayRow(lines, row).text;
    int y = row * kOverlayLineHeight;
    for (bool face : {false, true}) {
      int x = -winkit::kGlyphMargin;
      char32_t codepoint = 0;
      for (const char* at = text; int length = DecodeUtf8(at, &codepoint); at += length) {
        const winkit::Glyph& glyph = winkit::FindGlyph(codepoint);
        FillSpriteRuns565(Core().back, x, y, face ? glyph.face : glyph.edge,
                          face ? 0xFFFF : 0x0000);
        x += glyph.advance;
      }
    }
  }
}
