// The Win32 kit's messages against GDI's own drawing of each line in the same font: characters
// drawn once and kept give exactly the pixels of the line drawn whole, edge and all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/core/message_overlay.h"
#include "platform/win32/kit_win32.h"

namespace {

constexpr std::uint16_t kBackground = 0x1234;

// The line drawn whole by GDI: in black at the eight places around its own, then in white on it,
// clipped to its 16 rows.
void DrawLineWhole(HDC dc, const char* utf8, int row) {
  wchar_t text[kOverlayLineBytes + 1];
  int length = winkit::Widen(utf8, text, kOverlayLineBytes + 1);
  int y = row * kOverlayLineHeight;
  RECT band = {0, y, 640, y + kOverlayLineHeight};
  SetTextColor(dc, RGB(0, 0, 0));
  for (int dy = 0; dy <= 2; dy++) {
    for (int dx = 0; dx <= 2; dx++) {
      if (dx != 1 || dy != 1)
        ExtTextOutW(dc, dx, y + dy, ETO_CLIPPED, &band, text, length, nullptr);
    }
  }
  SetTextColor(dc, RGB(255, 255, 255));
  ExtTextOutW(dc, 1, y + 1, ETO_CLIPPED, &band, text, length, nullptr);
}

void Fill(Surface565& surface, std::uint16_t color) {
  FillRect565(surface, 0, 0, surface.width, surface.height, color);
}

int Count(const Surface565& surface, std::uint16_t color) {
  int n = 0;
  for (int y = 0; y < surface.height; y++) {
    for (int x = 0; x < surface.width; x++)
      n += surface.pixels[y * surface.pitch + x] == color;
  }
  return n;
}

TEST(Win32Overlay, EveryLineIsThePixelsOfGdiDrawingItWhole) {
  winkit::State& kit = winkit::Kit();
  HBITMAP back = winkit::MakeRgb565Bitmap(640, 480, Core().back);
  kit.memoryDc = CreateCompatibleDC(nullptr);
  ASSERT_NE(back, nullptr);
  SelectObject(kit.memoryDc, back);
  ASSERT_TRUE(winkit::OpenOverlayFont());
  // The face the system offers, or, on one with no Japanese face, the program's own: the test
  // run says which it set up.
  wchar_t got[LF_FACESIZE] = L"";
  GetTextFaceW(kit.memoryDc, LF_FACESIZE, got);
  char face[LF_FACESIZE * 3] = "";
  WideCharToMultiByte(CP_UTF8, 0, got, -1, face, sizeof face, nullptr, nullptr);
  const char* expected = std::getenv("QUILLOMARSH_EXPECTED_FACE");
  ASSERT_NE(expected, nullptr) << "the test run names the face it expects";
  EXPECT_STREQ(face, expected);

  // Kana and kanji, digits and brackets, Latin letters with descenders, a tab, a line the right
  // edge breaks, and the last characters before the edge.
  KitClearMessages();
  KitPrint("ペムル(12)タイプの草が生まれました…攻撃！\n");
  KitPrint("Wj|gy_ ABCxyz\t0123456789 !?()[]{}\n");
  for (int i = 0; i < 12; i++)
    KitPrint("犬が草を攻撃しました。");
  const OverlayText& lines = MessagesToShow();
  ASSERT_GE(lines.count, 4);
  Fill(Core().back, kBackground);
  BackendDrawOverlay(lines);

  Surface565 whole;
  HBITMAP wholeBitmap = winkit::MakeRgb565Bitmap(640, 480, whole);
  HDC wholeDc = CreateCompatibleDC(nullptr);
  ASSERT_NE(wholeBitmap, nullptr);
  SelectObject(wholeDc, wholeBitmap);
  SelectObject(wholeDc, kit.font);
  SetBkMode(wholeDc, TRANSPARENT);
  Fill(whole, kBackground);
  for (int row = 0; row < lines.count; row++)
    DrawLineWhole(wholeDc, OverlayRow(lines, row).text, row);
  GdiFlush();

  int different = 0;
  for (int y = 0; y < 480; y++) {
    for (int x = 0; x < 640; x++)
      different +=
          Core().back.pixels[y * Core().back.pitch + x] != whole.pixels[y * whole.pitch + x];
  }
  EXPECT_EQ(different, 0);
  EXPECT_GT(Count(Core().back, 0xFFFF), 1000) << "the lines' white text";
  EXPECT_GT(Count(Core().back, 0x0000), 1000) << "and its black edge";

  winkit::CloseOverlayFont();
  DeleteDC(wholeDc);
  DeleteObject(wholeBitmap);
  DeleteDC(kit.memoryDc);
  kit.memoryDc = nullptr;
  DeleteObject(back);
  Core().back = {};
}

}  // namespace
