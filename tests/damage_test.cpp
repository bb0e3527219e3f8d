// Damage gathered from what was drawn: what the rectangles must cover, how few they are, and
// rectangles of the window converted there alone.
#include "platform/core/frame/damage.h"
#include "platform/core/draw/convert565.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

constexpr int kWidth = 640, kHeight = 480;

struct Frames {
  std::vector<std::uint16_t> nowPixels = std::vector<std::uint16_t>(kWidth * kHeight, 0xFFFF);
  std::vector<std::uint16_t> shownPixels = nowPixels;
  Surface565 now{nowPixels.data(), kWidth, kHeight, kWidth};
  Surface565 shown{shownPixels.data(), kWidth, kHeight, kWidth};

  Damage damage = Fresh();

  static Damage Fresh() {
    Damage fresh;
    ClearDamage(fresh, kWidth, kHeight);
    return fresh;
  }
  // Draws a rectangle and says so, as the core's drawing calls do.
  void Change(int left, int top, int width, int height, std::uint16_t color = 0x1234) {
    FillRect565(now, {0, 0, now.width, now.height}, left, top, left + width, top + height, color);
    AddDamage(damage, PixelRect{left, top, width, height});
  }
  RectList Rects() const {
    RectList rects;
    DamageRects(damage, rects);
    return rects;
  }
};

int CoveredTimes(const RectList& area, int x, int y) {
  int times = 0;
  for (int i = 0; i < area.count; i++) {
    const PixelRect& r = area.rects[i];
    times += x >= r.left && x < r.left + r.width && y >= r.top && y < r.top + r.height;
  }
  return times;
}

bool Covered(const RectList& area, int x, int y) {
  return CoveredTimes(area, x, y) > 0;
}

// What every damage must be: at most kMaxRects rectangles on the screen, top to bottom,
// none overlapping another (no pixel is put twice), covering every pixel that differs; and the
// copy brought up to date with them is the frame.
void ExpectSound(Frames& frames, const RectList& area) {
  ASSERT_LE(area.count, kMaxRects);
  for (int i = 0; i < area.count; i++) {
    const PixelRect& r = area.rects[i];
    EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.width > 0 && r.height > 0 &&
                r.left + r.width <= kWidth && r.top + r.height <= kHeight)
        << "rectangle " << i << ": " << r.left << "," << r.top << " " << r.width << "x" << r.height;
    if (i > 0) {
      EXPECT_LE(area.rects[i - 1].top, r.top);
    }
  }
  int uncovered = 0, twice = 0;
  for (int y = 0; y < kHeight; y++) {
    for (int x = 0; x < kWidth; x++) {
      if (frames.nowPixels[y * kWidth + x] != frames.shownPixels[y * kWidth + x] &&
          !Covered(area, x, y))
        uncovered++;
      twice += CoveredTimes(area, x, y) > 1;
    }
  }
  EXPECT_EQ(uncovered, 0) << "changed pixels outside the damage";
  EXPECT_EQ(twice, 0) << "pixels in more than one rectangle";
  for (int i = 0; i < area.count; i++) {
    const PixelRect& r = area.rects[i];
    for (int y = r.top; y < r.top + r.height; y++) {
      for (int x = r.left; x < r.left + r.width; x++)
        frames.shownPixels[y * kWidth + x] = frames.nowPixels[y * kWidth + x];
    }
  }
  EXPECT_TRUE(frames.shownPixels == frames.nowPixels);
}

long long Area(const RectList& area) {
  long long sum = 0;
  for (int i = 0; i < area.count; i++)
    sum += static_cast<long long>(area.rects[i].width) * area.rects[i].height;
  return sum;
}

TEST(DamageTest, NothingChangedIsNoRectangle) {
  Frames frames;
  EXPECT_FALSE(HasDamage(frames.damage));
  EXPECT_EQ(frames.Rects().count, 0);
}

TEST(DamageTest, OnePixelIsItsOwnRectangleAtEveryCorner) {
  for (auto [x, y] : {std::pair{0, 0}, {639, 0}, {0, 479}, {639, 479}, {320, 240}}) {
    Frames frames;
    frames.Change(x, y, 1, 1);
    RectList area = frames.Rects();
    ASSERT_EQ(area.count, 1) << x << "," << y;
    EXPECT_EQ(area.rects[0].left, x);
    EXPECT_EQ(area.rects[0].top, y);
    EXPECT_EQ(area.rects[0].width, 1);
    EXPECT_EQ(area.rects[0].height, 1);
  }
}

// Grass pouring: a message line at the top and a column of falling creatures below it are two
// rectangles, each no larger than what changed.
TEST(DamageTest, AMessageLineAndAFallingColumnAreTwoTightRectangles) {
  Frames frames;
  frames.Change(0, 0, 300, 16);
  frames.Change(200, 100, 32, 50);
  frames.Change(204, 180, 32, 50);
  frames.Change(200, 260, 32, 200);
  RectList area = frames.Rects();
  ASSERT_EQ(area.count, 2);
  EXPECT_EQ(area.rects[0].left, 0);
  EXPECT_EQ(area.rects[0].top, 0);
  EXPECT_EQ(area.rects[0].width, 300);
  EXPECT_EQ(area.rects[0].height, 16);
  EXPECT_EQ(area.rects[1].left, 200);
  EXPECT_EQ(area.rects[1].top, 100);
  EXPECT_EQ(area.rects[1].width, 36);
  EXPECT_EQ(area.rects[1].height, 360);
  ExpectSound(frames, area);
}

TEST(DamageTest, EveryPixelChangedIsTheWholeScreen) {
  Frames frames;
  frames.Change(0, 0, kWidth, kHeight);
  RectList area = frames.Rects();
  ASSERT_EQ(area.count, 1);
  EXPECT_EQ(Area(area), static_cast<long long>(kWidth) * kHeight);
  ExpectSound(frames, area);
}

// A field of scattered creatures: more separate changes than rectangles are merged down to the
// limit, and still cover them all.
TEST(DamageTest, ScatteredChangesAreCoveredByAtMostTheLimit) {
  std::mt19937 random(20261217);
  for (int round = 0; round < 40; round++) {
    Frames frames;
    int changes = std::uniform_int_distribution<int>(1, 300)(random);
    for (int i = 0; i < changes; i++) {
      int width = std::uniform_int_distribution<int>(1, 40)(random);
      int height = std::uniform_int_distribution<int>(1, 60)(random);
      int left = std::uniform_int_distribution<int>(0, kWidth - width)(random);
      int top = std::uniform_int_distribution<int>(0, kHeight - height)(random);
      frames.Change(left, top, width, height, static_cast<std::uint16_t>(random()));
    }
    RectList area = frames.Rects();
    SCOPED_TRACE(round);
    ExpectSound(frames, area);
  }
}

// Changes on separate rows far apart stay apart while there are rectangles to spare.
TEST(DamageTest, DistantChangesOnOtherRowsAreNotMerged) {
  Frames frames;
  for (int i = 0; i < kMaxRects; i++)
    frames.Change((i % 2) * 600, i * 30, 8, 8);
  RectList area = frames.Rects();
  EXPECT_EQ(area.count, kMaxRects);
  EXPECT_EQ(Area(area), kMaxRects * 64);
  ExpectSound(frames, area);
}

struct WindowCase {
  const char* name;
  ScreenPlace place;
  PixelRect screen;
  PixelRect expected;
};

void PrintTo(const WindowCase& c, std::ostream* out) {
  *out << c.name;
}

class InWindowTest : public ::testing::TestWithParam<WindowCase> {};

TEST_P(InWindowTest, IsTheScreenRectangleEnlargedPlacedAndCut) {
  const WindowCase& c = GetParam();
  PixelRect device = InWindow(c.place, c.screen);
  EXPECT_EQ(device.left, c.expected.left);
  EXPECT_EQ(device.top, c.expected.top);
  EXPECT_EQ(device.width, c.expected.width);
  EXPECT_EQ(device.height, c.expected.height);
}

INSTANTIATE_TEST_SUITE_P(
    Places, InWindowTest,
    ::testing::Values(
        WindowCase{"AtOneToOne", {1, 0, 0, 640, 480}, {10, 20, 30, 40}, {10, 20, 30, 40}},
        WindowCase{
            "EnlargedAndCentred", {2, 20, 12, 1320, 984}, {10, 20, 30, 40}, {40, 52, 60, 80}},
        WindowCase{"TheLastPixelOfAnEnlargedScreen",
                   {3, 0, 0, 1920, 1440},
                   {639, 479, 1, 1},
                   {1917, 1437, 3, 3}},
        WindowCase{"CutByAWindowSmallerThanTheScreen",
                   {1, 0, 0, 600, 400},
                   {590, 390, 40, 40},
                   {590, 390, 10, 10}},
        WindowCase{"WhollyOutsideAWindowSmallerThanTheScreen",
                   {1, 0, 0, 600, 400},
                   {620, 10, 10, 10},
                   {600, 10, 0, 10}}),
    [](const auto& info) { return std::string(info.param.name); });

// Converting a rectangle of the window writes exactly it, as converting the whole window would:
// the screen's pixels enlarged in their place and the black border beside them.
TEST(DamageTest, AWindowRectangleIsConvertedThereAndNowhereElse) {
  Frames frames;
  for (int i = 0; i < kWidth * kHeight; i++)
    frames.nowPixels[i] = static_cast<std::uint16_t>(i * 2654435761u >> 16);
  const Format32 format = {16, 8, 0, 0xFF000000u};
  const ScreenPlace place = {2, 20, 12, 1320, 984};
  std::vector<std::uint32_t> whole(1320 * 984, 0x12345678);
  ConvertWindowRect(format, frames.now, place, WholeWindow(place), whole.data(), 1320);
  EXPECT_EQ(whole[0], 0xFF000000u) << "the border is black";
  EXPECT_EQ(whole[983 * 1320 + 1319], 0xFF000000u);
  for (PixelRect rect : {InWindow(place, {101, 57, 33, 21}), PixelRect{0, 0, 100, 50},
                         PixelRect{1290, 900, 30, 84}}) {
    std::vector<std::uint32_t> part(1320 * 984, 0xDEADBEEF);
    ConvertWindowRect(format, frames.now, place, rect, part.data(), 1320);
    int wrong = 0, touched = 0;
    for (int y = 0; y < 984; y++) {
      for (int x = 0; x < 1320; x++) {
        bool inside = x >= rect.left && x < rect.left + rect.width && y >= rect.top &&
                      y < rect.top + rect.height;
        std::uint32_t got = part[y * 1320 + x];
        if (inside && got != whole[y * 1320 + x]) wrong++;
        if (!inside && got != 0xDEADBEEF) touched++;
      }
    }
    EXPECT_EQ(wrong, 0) << rect.left << "," << rect.top;
    EXPECT_EQ(touched, 0) << rect.left << "," << rect.top;
  }
}

}  // namespace
