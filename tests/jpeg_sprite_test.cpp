// Sprite decoding: the kinds of JPEG a user may have, and every file that must be refused.
#include "platform/core/image/jpeg_decode.h"
#include "platform/core/image/sprite_file.h"

#include <sys/stat.h>
#include <unistd.h>  // symlink

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "jpeg_cases.h"
#include "sprite_file_cases.h"
#include "test_jpeg.h"

namespace {

// The low bits lost in packing come back as zeros, so full white, 0xFFFF, unpacks to {248, 252,
// 248} and not to 255s.
TestRgb Unpack(std::uint16_t p) {
  return {(p >> 11) << 3, ((p >> 5) & 63) << 2, (p & 31) << 3};
}

// JPEG is lossy: a channel may land one 16-bit step away.
void ExpectNear(std::uint16_t pixel, TestRgb want, const char* where) {
  TestRgb got = Unpack(pixel);
  // The tolerances are one step of each channel: 8 for the 5-bit red and blue, 4 for the 6-bit
  // green. A wanted red of 200 accepts 192 to 208, but 255 accepts only 248, since the next step
  // down, 240, is 15 away.
  EXPECT_NEAR(got.r, want.r, 8) << where;
  EXPECT_NEAR(got.g, want.g, 4) << where;
  EXPECT_NEAR(got.b, want.b, 8) << where;
}

struct KindCase {
  const char* name;
  JpegKind kind;
  TestRgb left, right;  // the picture's two halves
};

// GoogleTest finds this by argument lookup and prints the case's name where it would otherwise
// dump the struct's bytes.
void PrintTo(const KindCase& c, std::ostream* out) {
  *out << c.name;
}

class JpegKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(JpegKindTest, DecodesToRgb565) {
  const KindCase& c = GetParam();
  // The colours meet at x = 16, an edge of both 8 and 16 pixel blocks, so no block mixes the two
  // halves even where colour is stored at half resolution.
  auto bytes = MakeJpeg(32, 16, c.kind, [&](int x, int) { return x < 16 ? c.left : c.right; });
  Rgb565Image image;
  char why[256] = "";
  ASSERT_TRUE(DecodeJpegBytes(bytes.data(), bytes.size(), image, why, sizeof why)) << why;
  ASSERT_EQ(image.width, 32);
  ASSERT_EQ(image.height, 16);
  ASSERT_EQ(image.pixels.size(), 32u * 16u);
  // Row 8, columns 4 and 28: both lie 12 columns from the seam, away from any bleeding between the
  // halves.
  ExpectNear(image.pixels[8 * 32 + 4], c.left, "left");
  ExpectNear(image.pixels[8 * 32 + 28], c.right, "right");
}

// Each name becomes the end of a test's name, so it must be unique here and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Kinds, JpegKindTest,
    ::testing::Values(KindCase{"Rgb", JpegKind::Rgb, {255, 0, 0}, {0, 0, 255}},
                      KindCase{"Progressive", JpegKind::Progressive, {0, 200, 0}, {250, 250, 250}},
                      KindCase{"Grayscale", JpegKind::Grayscale, {200, 200, 200}, {40, 40, 40}},
                      KindCase{"AdobeCmyk", JpegKind::AdobeCmyk, {255, 0, 0}, {0, 128, 255}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JpegSprite, BlackStaysExactlyZeroSoTheColourKeyTakesIt) {
  auto bytes = MakeJpeg(16, 16, JpegKind::Rgb, [](int x, int) {
    return x < 8 ? TestRgb{0, 0, 0} : TestRgb{255, 255, 255};
  });
  Rgb565Image image;
  char why[256];
  ASSERT_TRUE(DecodeJpegBytes(bytes.data(), bytes.size(), image, why, sizeof why));
  // Column 2 is inside the all-black 8-pixel block. The comparison is exact, with no tolerance as
  // in ExpectNear, because a colour key matches one value: a pixel one step off black would be
  // drawn.
  for (int y = 0; y < 16; y++)
    EXPECT_EQ(image.pixels[y * 16 + 2], 0) << y;
}

TEST(JpegSprite, EmptyAndTinyInputIsRefusedNotFatal) {
  Rgb565Image image;
  char why[256] = "";
  const unsigned char soi[] = {0xFF, 0xD8};
  // The pointer is valid but the length is 0, so the refusal must come from the size alone. The
  // second call passes a start-of-image marker with nothing after it.
  EXPECT_FALSE(DecodeJpegBytes(soi, 0, image, why, sizeof why));
  EXPECT_NE(std::string(why).find("Empty input file"), std::string::npos) << why;
  EXPECT_FALSE(DecodeJpegBytes(soi, sizeof soi, image, why, sizeof why));
  EXPECT_TRUE(image.pixels.empty());
}

TEST(JpegSprite, QuantisesEachChannelToItsTopBits) {
  EXPECT_EQ(ToRgb565(255, 255, 255), 0xFFFF);
  EXPECT_EQ(ToRgb565(7, 3, 7), 0x0000);
  // 8 >> 3, 4 >> 2 and 8 >> 3 are each 1, the lowest bit of their fields: 0x0800 + 0x0020 +
  // 0x0001. One less in each channel, as in the line above, gives 0.
  EXPECT_EQ(ToRgb565(8, 4, 8), 0x0821);
  EXPECT_EQ(ToRgb565(0, 127, 0), 0x03E0);
  EXPECT_EQ(ToRgb565(127, 63, 0), 0x79E0);
}

// A sequential picture whose channels come in scans of their own, its data ending after
// `scans` of them (3: all, the end marker alone missing): only a whole one loads.
struct ScanCutCase {
  const char* name;
  int scans;
  bool loads;
};

void PrintTo(const ScanCutCase& c, std::ostream* out) {
  *out << c.name;
}

class ScanPerChannelTest : public ::testing::TestWithParam<ScanCutCase> {};

TEST_P(ScanPerChannelTest, LoadsOnlyWithEveryChannel) {
  auto bytes = MakeJpeg(32, 16, JpegKind::ScanPerChannel, [](int x, int) {
    // Red climbs from 0 to 248 over the 32 columns, while green and blue stay flat.
    return TestRgb{x * 8, 90, 200};
  });
  std::vector<std::size_t> scanStarts;
  for (std::size_t i = 0; i + 1 < bytes.size(); i++) {
    // 0xFF 0xDA opens a scan. Inside coded data a 0xFF byte is followed by a stuffed zero or a
    // restart marker, so the pair cannot turn up there by chance.
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xDA) scanStarts.push_back(i);
  }
  // This must stop the test on a mismatch, because the count is what makes the index in the next
  // line valid.
  ASSERT_EQ(scanStarts.size(), 3u);
  // With scans = 1 the data ends where the second scan's header begins, leaving the first scan
  // whole. With 3, only the last two bytes go, which are the end marker.
  std::size_t end = GetParam().scans < 3 ? scanStarts[GetParam().scans] : bytes.size() - 2;
  bytes.resize(end);
  Rgb565Image image;
  char why[256] = "";
  EXPECT_EQ(DecodeJpegBytes(bytes.data(), bytes.size(), image, why, sizeof why), GetParam().loads)
      << why;
  if (!GetParam().loads) {
    EXPECT_STREQ(why, "not a usable JPEG: Premature end of JPEG file");
  }
}

INSTANTIATE_TEST_SUITE_P(Cuts, ScanPerChannelTest,
                         ::testing::Values(ScanCutCase{"AfterTheFirstScan", 1, false},
                                           ScanCutCase{"AfterTheSecondScan", 2, false},
                                           ScanCutCase{"WithoutItsEndMarker", 3, true}),
                         [](const auto& info) { return std::string(info.param.name); });

class JpegFileCaseTest : public ::testing::TestWithParam<JpegFileCase> {};

// The files every kit's decoder is run on: what loads shows its picture, what is refused says
// why.
TEST_P(JpegFileCaseTest, LoadsWhenEveryPixelDecodes) {
  ExpectJpegFileCase(GetParam(), JPEG_CASES_DIR);
}

// JpegCaseName drops the extension and the hyphens, which test names may not contain:
// "one-byte-short.jpg" runs as "onebyteshort".
INSTANTIATE_TEST_SUITE_P(Files, JpegFileCaseTest, ::testing::ValuesIn(kJpegFileCases),
                         JpegCaseName);

// Each case gets a new folder, so a file, pipe or link made by one case cannot meet another's.
// TearDown also runs after a failed assertion in the test body.
class SpriteFileCaseTest : public ::testing::TestWithParam<SpriteFileCase> {
 protected:
  void SetUp() override { dir = MakeTempDir(); }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
  std::string dir;
};

TEST_P(SpriteFileCaseTest, LoadsOrSaysWhyNot) {
  ExpectSpriteFileCase(GetParam(), dir, JPEG_CASES_DIR);
}

INSTANTIATE_TEST_SUITE_P(Files, SpriteFileCaseTest, ::testing::ValuesIn(SpriteFileCases()),
                         SpriteFileCaseName);

// What only POSIX systems put under a name: a pipe, which would block a plain open, and links.
INSTANTIATE_TEST_SUITE_P(
    PosixFiles, SpriteFileCaseTest,
    ::testing::Values(SpriteFileCase{"Fifo",
                                     [](const std::string& path, const std::string&) {
                                       // ASSERT_EQ returns from the enclosing function on failure,
                                       // so it can be used here only because the lambda returns
                                       // void.
                                       ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
                                     },
                                     "not a regular file", kQuickSeconds, kSmallMiB},
                      SpriteFileCase{"LinkToADirectory",
                                     [](const std::string& path, const std::string&) {
                                       // The link itself is made without trouble; the expected
                                       // refusal depends on what it leads to, so the file check
                                       // has to follow links.
                                       ASSERT_EQ(symlink("/", path.c_str()), 0);
                                     },
                                     "not a regular file", kQuickSeconds, kSmallMiB},
                      SpriteFileCase{"LinkToDevZero",
                                     [](const std::string& path, const std::string&) {
                                       // Reading /dev/zero never reaches an end, so a loader that
                                       // read first and checked the kind of file later would not
                                       // finish.
                                       ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0);
                                     },
                                     "not a regular file", kQuickSeconds, kSmallMiB},
                      SpriteFileCase{"DanglingLink",
                                     [](const std::string& path, const std::string&) {
                                       // symlink does not check that its target exists, so making
                                       // the link succeeds and the error appears only when the
                                       // path is opened.
                                       ASSERT_EQ(symlink("/nowhere/at/all", path.c_str()), 0);
                                     },
                                     "cannot open: No such file or directory", kQuickSeconds,
                                     kSmallMiB}),
    SpriteFileCaseName);

}  // namespace
