// The sprite files in tests/data/jpeg/ and what every kit's decoder must make of them: the same
// table is run on Linux and on the Windows build under Wine.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/core/image/sprite_file.h"

// Every picture is a square of kCaseSide pixels, coloured CaseColour(x, y): a gradient, so that
// its picture data is long enough to cut and to damage.
constexpr int kCaseSide = 128;
struct CaseRgb {
  int r, g, b;
};
constexpr CaseRgb CaseColour(int x, int y) {
  return {x * 2, y * 2, 255 - x - y / 2};
}

struct JpegFileCase {
  const char* file;
  bool loads;          // every pixel decodes, whatever libjpeg warned of on the way
  const char* reason;  // for a refused file: what its log line says after "not a usable JPEG: "
};

constexpr JpegFileCase kJpegFileCases[] = {
    {"plain.jpg", true, ""},
    {"progressive.jpg", true, ""},
    {"restart-markers.jpg", true, ""},    // restart markers where the picture says they are
    {"fill-bytes.jpg", true, ""},         // 0xFF fill before a marker
    {"trailing-bytes.jpg", true, ""},     // data after the end of the picture
    {"extraneous-bytes.jpg", true, ""},   // bytes between segments
    {"jfif-version-2.jpg", true, ""},     // an unknown JFIF version
    {"adobe-transform-7.jpg", true, ""},  // an unknown Adobe colour transform
    {"exif-rotated.jpg", true, ""},       // drawn as stored, not as Exif would turn it
    // Whole but for the end marker: every block's codes are there.
    {"no-end-marker.jpg", true, ""},
    {"progressive-no-end-marker.jpg", true, ""},
    {"restarts-no-end-marker.jpg", true, ""},
    {"one-byte-short.jpg", false, "Premature end of JPEG file"},   // the last codes are cut
    {"first-scan-only.jpg", false, "Premature end of JPEG file"},  // only coarse values came
    {"truncated.jpg", false, "Premature end of JPEG file"},  // pixels past the end are missing
    {"corrupt-scan.jpg", false, "Corrupt JPEG data"},        // pixels after the damage are guessed
};

inline void PrintTo(const JpegFileCase& c, std::ostream* out) {
  *out << c.file;
}

inline std::string JpegCaseName(const ::testing::TestParamInfo<JpegFileCase>& info) {
  std::string name = info.param.file;
  name = name.substr(0, name.find('.'));
  std::erase(name, '-');
  return name;
}

// The case's file through LoadSpriteImage: what loads shows its picture, what is refused says why.
inline void ExpectJpegFileCase(const JpegFileCase& c, const std::string& dir) {
  Rgb565Image image;
  char why[512] = "";
  bool loaded = LoadSpriteImage((dir + "/" + c.file).c_str(), image, why, sizeof why);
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
    std::uint16_t p = image.pixels[at * kCaseSide + at];  // JPEG is lossy: a step off is fine
    EXPECT_NEAR((p >> 11) << 3, want.r, 8) << c.file << " at " << at;
    EXPECT_NEAR(((p >> 5) & 63) << 2, want.g, 4) << c.file << " at " << at;
    EXPECT_NEAR((p & 31) << 3, want.b, 8) << c.file << " at " << at;
  }
}
