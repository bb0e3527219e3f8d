// Sprite decoding: the kinds of JPEG a user may have, and every file that must be refused.
#include "platform/posix/jpeg_sprite.h"
#include "platform/core/sprite_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "jpeg_cases.h"
#include "sprite_file_cases.h"
#include "test_jpeg.h"

namespace {

TestRgb Unpack(std::uint16_t p) {
  return {(p >> 11) << 3, ((p >> 5) & 63) << 2, (p & 31) << 3};
}

// JPEG is lossy: a channel may land one 16-bit step away.
void ExpectNear(std::uint16_t pixel, TestRgb want, const char* where) {
  TestRgb got = Unpack(pixel);
  EXPECT_NEAR(got.r, want.r, 8) << where;
  EXPECT_NEAR(got.g, want.g, 4) << where;
  EXPECT_NEAR(got.b, want.b, 8) << where;
}

struct KindCase {
  const char* name;
  JpegKind kind;
  TestRgb left, right;  // the picture's two halves
};

void PrintTo(const KindCase& c, std::ostream* out) {
  *out << c.name;
}

class JpegKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(JpegKindTest, DecodesToRgb565) {
  const KindCase& c = GetParam();
  auto bytes = MakeJpeg(32, 16, c.kind, [&](int x, int) { return x < 16 ? c.left : c.right; });
  Rgb565Image image;
  char why[256] = "";
  ASSERT_TRUE(DecodeJpegBytes(bytes.data(), bytes.size(), image, why, sizeof why)) << why;
  ASSERT_EQ(image.width, 32);
  ASSERT_EQ(image.height, 16);
  ASSERT_EQ(image.pixels.size(), 32u * 16u);
  ExpectNear(image.pixels[8 * 32 + 4], c.left, "left");
  ExpectNear(image.pixels[8 * 32 + 28], c.right, "right");
}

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
  for (int y = 0; y < 16; y++)
    EXPECT_EQ(image.pixels[y * 16 + 2], 0) << y;
}

TEST(JpegSprite, EmptyAndTinyInputIsRefusedNotFatal) {
  Rgb565Image image;
  char why[256] = "";
  const unsigned char soi[] = {0xFF, 0xD8};
  EXPECT_FALSE(DecodeJpegBytes(soi, 0, image, why, sizeof why));
  EXPECT_NE(std::string(why).find("Empty input file"), std::string::npos) << why;
  EXPECT_FALSE(DecodeJpegBytes(soi, sizeof soi, image, why, sizeof why));
  EXPECT_TRUE(image.pixels.empty());
}

TEST(JpegSprite, QuantisesEachChannelToItsTopBits) {
  EXPECT_EQ(ToRgb565(255, 255, 255), 0xFFFF);
  EXPECT_EQ(ToRgb565(7, 3, 7), 0x0000);
  EXPECT_EQ(ToRgb565(8, 4, 8), 0x0821);
  EXPECT_EQ(ToRgb565(0, 127, 0), 0x03E0);
  EXPECT_EQ(ToRgb565(127, 63, 0), 0x79E0);
}

class JpegFileCaseTest : public ::testing::TestWithParam<JpegFileCase> {};

// The files every kit's decoder is run on: what loads shows its picture, what is refused says
// why.
TEST_P(JpegFileCaseTest, LoadsWhenEveryPixelDecodes) {
  ExpectJpegFileCase(GetParam(), JPEG_CASES_DIR);
}

INSTANTIATE_TEST_SUITE_P(Files, JpegFileCaseTest, ::testing::ValuesIn(kJpegFileCases),
                         JpegCaseName);

class SpriteFileCaseTest : public ::testing::TestWithParam<SpriteFileCase> {
 protected:
  void SetUp() override { dir = MakeTempDir(); }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
  std::string dir;
};

TEST_P(SpriteFileCaseTest, LoadsOrSaysWhyNot) {
  ExpectSpriteFileCase(GetParam(), dir, std::string(JPEG_CASES_DIR) + "/plain.jpg");
}

INSTANTIATE_TEST_SUITE_P(Files, SpriteFileCaseTest, ::testing::ValuesIn(SpriteFileCases()),
                         SpriteFileCaseName);

class RefusedFileTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = MakeTempDir(); }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

  // Decodes the file and returns the reason it was refused ("" if it was taken).
  std::string Refusal(const std::string& name) {
    Rgb565Image image;
    char why[512] = "";
    bool ok = LoadSpriteImage((dir + "/" + name).c_str(), image, why, sizeof why);
    if (!ok) {
      EXPECT_TRUE(image.pixels.empty());
    }
    return ok ? "" : why;
  }

  std::vector<unsigned char> Good() {
    return MakeJpeg(64, 64, JpegKind::Rgb, [](int x, int y) { return TestRgb{x * 4, y * 4, 90}; });
  }

  std::string dir;
};

TEST_F(RefusedFileTest, AGoodFileIsTaken) {
  WriteFile(dir + "/good.jpg", Good());
  EXPECT_EQ(Refusal("good.jpg"), "");
}

TEST_F(RefusedFileTest, MissingFile) {
  EXPECT_NE(Refusal("ubo1.jpg").find("No such file"), std::string::npos);
}

TEST_F(RefusedFileTest, EmptyFile) {
  WriteFile(dir + "/empty.jpg", {});
  EXPECT_NE(Refusal("empty.jpg").find("empty"), std::string::npos);
}

TEST_F(RefusedFileTest, GarbageBytes) {
  std::vector<unsigned char> garbage(5000);
  for (std::size_t i = 0; i < garbage.size(); i++)
    garbage[i] = static_cast<unsigned char>(i * 7);
  WriteFile(dir + "/garbage.jpg", garbage);
  EXPECT_NE(Refusal("garbage.jpg").find("not a usable JPEG"), std::string::npos);
}

TEST_F(RefusedFileTest, TruncatedFile) {
  auto bytes = Good();
  bytes.resize(bytes.size() / 2);
  WriteFile(dir + "/half.jpg", bytes);
  EXPECT_NE(Refusal("half.jpg").find("not a usable JPEG"), std::string::npos);
}

TEST_F(RefusedFileTest, PictureLargerThanASprite) {
  WriteFile(dir + "/wide.jpg", MakeJpeg(kSpriteMaxSide + 8, 8, JpegKind::Rgb, [](int, int) {
              return TestRgb{9, 9, 9};
            }));
  EXPECT_NE(Refusal("wide.jpg").find("is over"), std::string::npos);
}

TEST_F(RefusedFileTest, FileLargerThanTheLimitIsNotRead) {
  int fd = open((dir + "/huge.jpg").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_EQ(ftruncate(fd, kSpriteMaxFileBytes + 1), 0);  // sparse: no disk is used
  close(fd);
  EXPECT_NE(Refusal("huge.jpg").find("over the limit"), std::string::npos);
}

TEST_F(RefusedFileTest, DirectoryFifoAndLinkToADirectory) {
  ASSERT_EQ(mkdir((dir + "/folder.jpg").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo((dir + "/pipe.jpg").c_str(), 0644), 0);  // would block a plain open
  ASSERT_EQ(symlink("/", (dir + "/root.jpg").c_str()), 0);
  EXPECT_NE(Refusal("folder.jpg").find("not a regular file"), std::string::npos);
  EXPECT_NE(Refusal("pipe.jpg").find("not a regular file"), std::string::npos);
  EXPECT_NE(Refusal("root.jpg").find("not a regular file"), std::string::npos);
}

}  // namespace
