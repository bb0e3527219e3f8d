// The Windows program's sprite loading: files read through the Windows API and decoded by the
// cross-built libjpeg, on the same files and with the same verdicts as on every other kit.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "jpeg_cases.h"
#include "platform/core/image/sprite_file.h"
#include "sprite_file_cases.h"

#include <windows.h>

namespace {

class Win32JpegFileCaseTest : public ::testing::TestWithParam<JpegFileCase> {};

TEST_P(Win32JpegFileCaseTest, LoadsWhenEveryPixelDecodes) {
  ExpectJpegFileCase(GetParam(), JPEG_CASES_DIR);
}

INSTANTIATE_TEST_SUITE_P(Files, Win32JpegFileCaseTest, ::testing::ValuesIn(kJpegFileCases),
                         JpegCaseName);

class Win32SpriteFileCaseTest : public ::testing::TestWithParam<SpriteFileCase> {
 protected:
  void SetUp() override {
    dir = (std::filesystem::temp_directory_path() /
           ("quillomarsh-" + std::to_string(GetCurrentProcessId())))
              .string();
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string dir;
};

TEST_P(Win32SpriteFileCaseTest, LoadsOrSaysWhyNot) {
  ExpectSpriteFileCase(GetParam(), dir, JPEG_CASES_DIR);
}

INSTANTIATE_TEST_SUITE_P(Files, Win32SpriteFileCaseTest, ::testing::ValuesIn(SpriteFileCases()),
                         SpriteFileCaseName);

}  // namespace
