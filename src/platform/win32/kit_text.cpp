// The Win32 kit's message overlay: a Japanese GDI font, white text with a black edge drawn into
// the DIB section, laid out by the shared line breaking.
#include <cstdio>
#include <cstring>

#include "../kit.h"
#include "kit_win32.h"

namespace winkit {
namespace {

constexpr int kFontPixels = 16;

// A font face that has the Japanese character set, for when MS Gothic is missing.
int CALLBACK NoteJapaneseFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM found) {
  auto* face = reinterpret_cast<wchar_t*>(found);
  if (face[0] == L'\0' && font->lfFaceName[0] != L'@') {  // '@' faces are for vertical text
    wcsncpy(face, font->lfFaceName, LF_FACESIZE - 1);
  }
  return 1;
}

HFONT MakeFont(const wchar_t* face) {
  return CreateFontW(-kFontPixels, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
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
  if (codepoint >= 0x10000) return kFontPixels;
  int& width = kit.advances[codepoint];
  if (width == 0) {
    INT measured = 0;
    GetCharWidth32W(kit.memoryDc, static_cast<UINT>(codepoint), static_cast<UINT>(codepoint),
                    &measured);
    width = measured > 0 ? measured : 1;
  }
  return width;
}

// Makes the font of this face current if the system has it.
bool TryFace(const wchar_t* face) {
  State& kit = Kit();
  HFONT font = MakeFont(face);
  HGDIOBJ previous = SelectObject(kit.memoryDc, font);
  if (kit.oldFont == nullptr) kit.oldFont = previous;
  if (!FaceIs(kit.memoryDc, face)) {
    SelectObject(kit.memoryDc, kit.font != nullptr ? static_cast<HGDIOBJ>(kit.font) : kit.oldFont);
    DeleteObject(font);
    return false;
  }
  if (kit.font != nullptr) DeleteObject(kit.font);
  kit.font = font;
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
  Log("font: %s", name);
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

// Each line drawn in black around its place, then in white on it: a one-pixel edge.
void DrawOverlay() {
  State& kit = Kit();
  const OverlayText& lines = MessagesToShow();
  if (kit.font == nullptr) return;
  wchar_t text[kOverlayLineBytes + 1];
  for (int row = 0; row < lines.count; row++) {
    int length = Widen(OverlayRow(lines, row).text, text, kOverlayLineBytes + 1);
    int y = row * kOverlayLineHeight;
    SetTextColor(kit.memoryDc, RGB(0, 0, 0));
    for (int dy = 0; dy <= 2; dy++) {
      for (int dx = 0; dx <= 2; dx++) {
        if (dx != 1 || dy != 1) TextOutW(kit.memoryDc, dx, y + dy, text, length);
      }
    }
    SetTextColor(kit.memoryDc, RGB(255, 255, 255));
    TextOutW(kit.memoryDc, 1, y + 1, text, length);
  }
  GdiFlush();  // the next frame writes the pixels directly
}

}  // namespace winkit
