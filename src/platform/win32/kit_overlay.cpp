// The Win32 kit's message overlay: a Japanese GDI font, white text with a black edge drawn into
// the DIB section, laid out by the shared line breaking.
#include <cstdio>
#include <cstring>

#include "kit_win32.h"
#include "platform/core/message_overlay.h"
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
    if (face[0] == L'\0' || !TryFace(face)) TryFace(L"MS Shell Dlg");
  }
  wchar_t got[LF_FACESIZE] = L"";
  GetTextFaceW(kit.memoryDc, LF_FACESIZE, got);
  char name[LF_FACESIZE * 3] = "";
  WideCharToMultiByte(CP_UTF8, 0, got, -1, name, sizeof name, nullptr, nullptr);
  TEXTMETRICW metrics = {};
  GetTextMetricsW(kit.memoryDc, &metrics);
  Log("font: %s, %ld pixels high", name, static_cast<long>(metrics.tmHeight));
  SetBkMode(kit.memoryDc, TRANSPARENT);
  MessagesStart(Settings().width, Advance, nullptr);
  return true;
}

void CloseOverlayFont() {
  State& kit = Kit();
  if (kit.memoryDc != nullptr && kit.oldFont != nullptr) SelectObject(kit.memoryDc, kit.oldFont);
  if (kit.font != nullptr) DeleteObject(kit.font);
  kit.font = nullptr;
  kit.oldFont = nullptr;
}

}  // namespace winkit

// Each line drawn in black around its place, then in white on it: a one-pixel edge. GDI clips
// each line to its own 16 rows, so that no character of any face reaches another.
void BackendDrawOverlay(const OverlayText& lines) {
  winkit::State& kit = winkit::Kit();
  if (kit.font == nullptr) return;
  wchar_t text[kOverlayLineBytes + 1];
  for (int row = 0; row < lines.count; row++) {
    int length = winkit::Widen(OverlayRow(lines, row).text, text, kOverlayLineBytes + 1);
    int y = row * kOverlayLineHeight;
    RECT band = {0, y, Settings().width, y + kOverlayLineHeight};
    SetTextColor(kit.memoryDc, RGB(0, 0, 0));
    for (int dy = 0; dy <= 2; dy++) {
      for (int dx = 0; dx <= 2; dx++) {
        if (dx != 1 || dy != 1)
          ExtTextOutW(kit.memoryDc, dx, y + dy, ETO_CLIPPED, &band, text, length, nullptr);
      }
    }
    SetTextColor(kit.memoryDc, RGB(255, 255, 255));
    ExtTextOutW(kit.memoryDc, 1, y + 1, ETO_CLIPPED, &band, text, length, nullptr);
  }
}
