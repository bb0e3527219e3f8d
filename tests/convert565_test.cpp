// The RGB565 to 32-bit conversion every kit shows its frames with: every pixel value in each
// format, a row converted as a whole, and the whole-factor enlargement.
#include "platform/core/draw/convert565.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Channel by channel: the top bits repeated into the low ones.
std::uint32_t Widened(std::uint16_t p, int redShift, int greenShift, int blueShift) {
  std::uint32_t r = p >> 11, g = (p >> 5) & 63, b = p & 31;
  return (((r << 3) | (r >> 2)) << redShift) | (((g << 2) | (g >> 4)) << greenShift) |
         (((b << 3) | (b >> 2)) << blueShift);
}

struct Format {
  const char* name;
  int redShift, greenShift, blueShift;
  std::uint32_t alwaysSet;
};

void PrintTo(const Format& f, std::ostream* out) {
  *out << f.name;
}

class ConvertFormatTest : public ::testing::TestWithParam<Format> {};

// All 65536 values as one picture, so that the row loop (vector code) is what is checked: with
// the baseline's instructions and with the widest the processor has (where they differ), at 1x
// and 2x.
TEST_P(ConvertFormatTest, EveryPixelIsItsChannelsWidened) {
  const Format& f = GetParam();
  std::vector<std::uint16_t> all(0x10000);
  for (std::uint32_t p = 0; p <= 0xFFFF; p++)
    all[p] = static_cast<std::uint16_t>(p);
  Surface565 picture{all.data(), 256, 256, 256};
  for (bool widest : {false, true}) {
    Convert565AllowWidest(widest);
    for (int scale : {1, 2}) {
      std::vector<std::uint32_t> shown(all.size() * scale * scale);
      Convert565Scaled({f.redShift, f.greenShift, f.blueShift, f.alwaysSet}, picture, shown.data(),
                       256 * scale, 256 * scale, 256 * scale, scale);
      for (std::uint32_t p = 0; p <= 0xFFFF; p++) {
        auto pixel = static_cast<std::uint16_t>(p);
        std::size_t at = (p / 256) * scale * 256 * scale + (p % 256) * scale;
        ASSERT_EQ(shown[at + scale - 1],
                  Widened(pixel, f.redShift, f.greenShift, f.blueShift) | f.alwaysSet)
            << std::hex << p << " widest " << widest << " at " << scale << "x";
      }
    }
  }
  Convert565AllowWidest(true);
}

// Rows of every length up to a few vector steps, from every start within one: the pixels the
// vector steps convert and those left over are alike, and nothing past the row is written.
TEST_P(ConvertFormatTest, EveryRowLengthAndStartGivesEachPixelWidened) {
  const Format& f = GetParam();
  std::vector<std::uint16_t> row(64);
  for (std::size_t i = 0; i < row.size(); i++)
    row[i] = static_cast<std::uint16_t>(i * 40503u + 0x1234u);
  constexpr std::uint32_t kUntouched = 0xDEADBEEF;
  for (bool widest : {false, true}) {
    Convert565AllowWidest(widest);
    for (int scale : {1, 2}) {
      for (int start = 0; start < 4; start++) {
        for (int width = 0; width <= 40; width++) {
          Surface565 picture{row.data() + start, width, 1, width};
          std::vector<std::uint32_t> shown(static_cast<std::size_t>(width + 1) * scale, kUntouched);
          Convert565Scaled({f.redShift, f.greenShift, f.blueShift, f.alwaysSet}, picture,
                           shown.data(), width * scale, width * scale, 1, scale);
          for (int x = 0; x < width * scale; x++) {
            std::uint16_t pixel = row[start + x / scale];
            ASSERT_EQ(shown[x], Widened(pixel, f.redShift, f.greenShift, f.blueShift) | f.alwaysSet)
                << "pixel " << x << " of " << width << " from " << start << " widest " << widest
                << " at " << scale << "x";
          }
          for (std::size_t x = static_cast<std::size_t>(width) * scale; x < shown.size(); x++)
            ASSERT_EQ(shown[x], kUntouched) << "written past a row of " << width;
        }
      }
    }
  }
  Convert565AllowWidest(true);
}

INSTANTIATE_TEST_SUITE_P(Formats, ConvertFormatTest,
                         ::testing::Values(Format{"XRGB8888", 16, 8, 0, 0},
                                           Format{"ARGB8888", 16, 8, 0, 0xFF000000},
                                           Format{"RGBA_in_memory", 0, 8, 16, 0xFF000000},
                                           Format{"XBGR8888", 0, 8, 16, 0},
                                           Format{"HalfAlpha", 16, 8, 0, 0x80000000},
                                           Format{"BGRX8888", 8, 16, 24, 0},
                                           Format{"AlphaInTheThirdByte", 0, 8, 24, 0x00FF0000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Convert565, KnownColoursOfTheScreen) {
  const Format32 format = {16, 8, 0, 0};
  EXPECT_EQ(Convert565(format, ToRgb565(255, 255, 255)), 0xFFFFFFu);
  EXPECT_EQ(Convert565(format, ToRgb565(0, 127, 0)), 0x007D00u);   // a young stem
  EXPECT_EQ(Convert565(format, ToRgb565(127, 63, 0)), 0x7B3C00u);  // a brown one
  EXPECT_EQ(Convert565(format, 0), 0u);
}

// A 3 x 2 source into a target with a marker colour around what should be written.
struct ScaleCase {
  const char* name;
  int scale, targetWidth, targetHeight;
  std::vector<const char*>
      expected;  // one letter a target pixel: source pixels a..f, '.' untouched
};

void PrintTo(const ScaleCase& c, std::ostream* out) {
  *out << c.name;
}

class ConvertScaleTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ConvertScaleTest, EachPixelIsASquareOfTheFactorAndNothingSpills) {
  const ScaleCase& c = GetParam();
  const Format32 format = {16, 8, 0, 0};
  // Source pixels a..f get distinct colours whose conversion names them.
  std::uint16_t source[2 * 4] = {};  // pitch 4: a spare column that must not be shown
  for (int i = 0; i < 6; i++)
    source[(i / 3) * 4 + i % 3] = static_cast<std::uint16_t>(i + 1);
  source[3] = source[7] = 0xFFFF;
  Surface565 in{source, 3, 2, 4};
  constexpr std::uint32_t kUntouched = 0xDEADBEEF;
  int pitch = c.targetWidth + 2;
  std::vector<std::uint32_t> target(static_cast<std::size_t>(pitch) * (c.targetHeight + 1),
                                    kUntouched);
  Convert565Scaled(format, in, target.data(), pitch, c.targetWidth, c.targetHeight, c.scale);
  for (int y = 0; y <= c.targetHeight; y++) {
    for (int x = 0; x < pitch; x++) {
      char want = y < c.targetHeight && x < c.targetWidth ? c.expected[y][x] : '.';
      std::uint32_t got = target[static_cast<std::size_t>(y) * pitch + x];
      std::uint32_t expect = want == '.' ? kUntouched : Convert565(format, want - 'a' + 1);
      EXPECT_EQ(got, expect) << "target pixel " << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scales, ConvertScaleTest,
    ::testing::Values(ScaleCase{"OneToOne", 1, 3, 2, {"abc", "def"}},
                      ScaleCase{"Doubled", 2, 6, 4, {"aabbcc", "aabbcc", "ddeeff", "ddeeff"}},
                      ScaleCase{"WiderTargetKeepsItsRest", 1, 5, 3, {"abc..", "def..", "....."}},
                      ScaleCase{"TargetCutsAPartSquare", 2, 5, 3, {"aabbc", "aabbc", "ddeef"}},
                      ScaleCase{"SmallerTarget", 1, 2, 1, {"ab"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The same source placed in a window of any size: letters as above, '#' black, '.' untouched.
struct PlaceCase {
  const char* name;
  int windowWidth, windowHeight;
  std::vector<const char*> expected;
};

void PrintTo(const PlaceCase& c, std::ostream* out) {
  *out << c.name;
}

class ConvertPlaceTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(ConvertPlaceTest, TheScreenIsCentredAtTheLargestWholeFactorWithBlackAround) {
  const PlaceCase& c = GetParam();
  const Format32 format = {16, 8, 0, 0xFF000000};  // black keeps the alpha set
  std::uint16_t source[6] = {1, 2, 3, 4, 5, 6};
  Surface565 in{source, 3, 2, 3};
  constexpr std::uint32_t kUntouched = 0xDEADBEEF;
  int pitch = c.windowWidth + 1;
  std::vector<std::uint32_t> target(static_cast<std::size_t>(pitch) * c.windowHeight, kUntouched);
  ScreenPlace place = PlaceScreen(3, 2, c.windowWidth, c.windowHeight);
  ConvertWindowRect(format, in, place, WholeWindow(place), target.data(), pitch);
  for (int y = 0; y < c.windowHeight; y++) {
    for (int x = 0; x < pitch; x++) {
      char want = x < c.windowWidth ? c.expected[y][x] : '.';
      std::uint32_t expect = want == '.'   ? kUntouched
                             : want == '#' ? 0xFF000000u
                                           : Convert565(format, want - 'a' + 1);
      EXPECT_EQ(target[static_cast<std::size_t>(y) * pitch + x], expect) << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, ConvertPlaceTest,
    ::testing::Values(PlaceCase{"TheScreensOwnSize", 3, 2, {"abc", "def"}},
                      PlaceCase{"Centred", 5, 4, {"#####", "#abc#", "#def#", "#####"}},
                      PlaceCase{"LargestWholeFactor",
                                7,
                                5,
                                {"aabbcc#", "aabbcc#", "ddeeff#", "ddeeff#", "#######"}},
                      PlaceCase{"OneAndAHalfStaysAtOne", 4, 3, {"abc#", "def#", "####"}},
                      PlaceCase{"TallWindow",
                                6,
                                9,
                                {"######", "######", "aabbcc", "aabbcc", "ddeeff", "ddeeff",
                                 "######", "######", "######"}},
                      PlaceCase{"SmallerThanTheScreen", 2, 1, {"ab"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
