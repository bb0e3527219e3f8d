// The Win32 kit's sprite decoding through the Windows Imaging Component, on the same files and
// with the same verdicts as the libjpeg decoder of the other kits.
#include <gtest/gtest.h>

#include <string>

#include "jpeg_cases.h"
#include "platform/core/sprite_file.h"

#include <objbase.h>

namespace {

class Win32JpegFileCaseTest : public ::testing::TestWithParam<JpegFileCase> {
 protected:
  static void SetUpTestSuite() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  static void TearDownTestSuite() { CoUninitialize(); }
};

TEST_P(Win32JpegFileCaseTest, LoadsWhenEveryPixelDecodes) {
  const JpegFileCase& c = GetParam();
  Rgb565Image image;
  char why[512] = "";
  bool loaded =
      LoadSpriteImage((std::string(JPEG_CASES_DIR) + "/" + c.file).c_str(), image, why, sizeof why);
  ASSERT_EQ(loaded, c.loads) << why;
  if (!c.loads) {
    EXPECT_EQ(std::string(why).rfind("not a usable JPEG: ", 0), 0u) << why;
    EXPECT_NE(std::string(why).find(c.reason), std::string::npos) << why;
    return;
  }
  ASSERT_EQ(image.width, kCaseSide);
  ASSERT_EQ(image.height, kCaseSide);
  for (int at : {5, 64, 120}) {
    CaseRgb want = CaseColour(at, at);
    std::uint16_t p = image.pixels[at * kCaseSide + at];
    EXPECT_NEAR((p >> 11) << 3, want.r, 8) << c.file << " at " << at;
    EXPECT_NEAR(((p >> 5) & 63) << 2, want.g, 4) << c.file << " at " << at;
    EXPECT_NEAR((p & 31) << 3, want.b, 8) << c.file << " at " << at;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, Win32JpegFileCaseTest, ::testing::ValuesIn(kJpegFileCases));

}  // namespace
