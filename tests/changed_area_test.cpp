// Damage between two frames: what the rectangles must cover, how few they are, and the
// rectangles enlarged into the window and converted there alone.
#include "platform/core/changed_area.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Checks the damage search, the copy, the placing in a window and the 565 conversion on plain
// memory, without a window. The search tests change the now half of a Frames pair, let
// FindChangedArea compare it with shown, then check exact rectangles, the general rules in
// ExpectSound, or both. ExpectSound brings shown up to date at its end, so a search for the same
// damage has to run before it. InWindow is tested from a table of places, and the last test holds
// a partial conversion against a whole one.
constexpr int kWidth = 640, kHeight = 480;

// Both frames start equal. The member order matters: shownPixels copies nowPixels, and the
// surfaces point into the two vectors, so a copied Frames would still draw into the original's
// pixels.
struct Frames {
  std::vector<std::uint16_t> nowPixels = std::vector<std::uint16_t>(kWidth * kHeight, 0xFFFF);
  std::vector<std::uint16_t> shownPixels = nowPixels;
  Surface565 now{nowPixels.data(), kWidth, kHeight, kWidth};
  Surface565 shown{shownPixels.data(), kWidth, kHeight, kWidth};

  void Change(int left, int top, int width, int height, std::uint16_t color = 0x1234) {
    FillRect565(now, left, top, left + width, top + height, color);
  }
};

// The right and bottom edges are exclusive: left 10 with width 30 holds x from 10 to 39.
int CoveredTimes(const ChangedArea& area, int x, int y) {
  int times = 0;
  for (int i = 0; i < area.count; i++) {
    const PixelRect& r = area.rects[i];
    times += x >= r.left && x < r.left + r.width && y >= r.top && y < r.top + r.height;
  }
  return times;
}

bool Covered(const ChangedArea& area, int x, int y) {
  return CoveredTimes(area, x, y) > 0;
}

// What every damage must be: at most kMaxChangedRects rectangles on the screen, top to bottom,
// none overlapping another (no pixel is put twice), covering every pixel that differs; and the
// copy brought up to date with them is the frame.
void ExpectSound(Frames& frames, const ChangedArea& area) {
  // Fatal, since the loops below index rects up to count; it leaves only this helper, and the
  // calling test goes on.
  ASSERT_LE(area.count, kMaxChangedRects);
  for (int i = 0; i < area.count; i++) {
    const PixelRect& r = area.rects[i];
    EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.width > 0 && r.height > 0 &&
                r.left + r.width <= kWidth && r.top + r.height <= kHeight)
        << "rectangle " << i << ": " << r.left << "," << r.top << " " << r.width << "x" << r.height;
    if (i > 0) {
      // Equal tops are allowed, because rectangles side by side may start on the same row.
      EXPECT_LE(area.rects[i - 1].top, r.top);
    }
  }
  // Totals are checked after the loops, so a bad result gives one message instead of up to 307200.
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
  // Has to follow the pixel checks: once shown equals now, no pixel differs and uncovered could
  // only be 0.
  CopyChangedArea(frames.now, frames.shown, area);
  EXPECT_TRUE(frames.shownPixels == frames.nowPixels);
}

// Equals the number of pixels covered only while no rectangles overlap, which ExpectSound checks
// separately.
long long Area(const ChangedArea& area) {
  long long sum = 0;
  for (int i = 0; i < area.count; i++)
    sum += static_cast<long long>(area.rects[i].width) * area.rects[i].height;
  return sum;
}

TEST(ChangedAreaTest, NothingChangedIsNoRectangle) {
  Frames frames;
  // Starts from a filled area instead of a fresh one, so the count of 0 has to come from
  // FindChangedArea.
  ChangedArea area = WholeScreen(frames.now);
  FindChangedArea(frames.now, frames.shown, area);
  EXPECT_EQ(area.count, 0);
}

TEST(ChangedAreaTest, OnePixelIsItsOwnRectangleAtEveryCorner) {
  // The corners catch a scan that misses the first or last row or column.
  for (auto [x, y] : {std::pair{0, 0}, {639, 0}, {0, 479}, {639, 479}, {320, 240}}) {
    Frames frames;
    frames.Change(x, y, 1, 1);
    ChangedArea area;
    FindChangedArea(frames.now, frames.shown, area);
    ASSERT_EQ(area.count, 1) << x << "," << y;
    EXPECT_EQ(area.rects[0].left, x);
    EXPECT_EQ(area.rects[0].top, y);
    EXPECT_EQ(area.rects[0].width, 1);
    EXPECT_EQ(area.rects[0].height, 1);
  }
}

// Grass pouring: a message line at the top and a column of falling creatures below it are two
// rectangles, each no larger than what changed.
TEST(ChangedAreaTest, AMessageLineAndAFallingColumnAreTwoTightRectangles) {
  Frames frames;
  frames.Change(0, 0, 300, 16);
  // The three pieces span x 200 to 235 and y 100 to 459, hence 36 x 360. The 30-row gaps between
  // them are bridged, while the 84 rows below the message line keep it apart.
  frames.Change(200, 100, 32, 50);
  frames.Change(204, 180, 32, 50);
  frames.Change(200, 260, 32, 200);
  ChangedArea area;
  FindChangedArea(frames.now, frames.shown, area);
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

TEST(ChangedAreaTest, EveryPixelChangedIsTheWholeScreen) {
  Frames frames;
  frames.Change(0, 0, kWidth, kHeight);
  ChangedArea area;
  FindChangedArea(frames.now, frames.shown, area);
  ASSERT_EQ(area.count, 1);
  EXPECT_EQ(Area(area), static_cast<long long>(kWidth) * kHeight);
  ExpectSound(frames, area);
}

// A field of scattered creatures: more separate changes than rectangles are merged down to the
// limit, and still cover them all.
TEST(ChangedAreaTest, ScatteredChangesAreCoveredByAtMostTheLimit) {
  // The fixed seed makes a failing round repeatable with the same standard library.
  std::mt19937 random(20261217);
  for (int round = 0; round < 40; round++) {
    Frames frames;
    int changes = std::uniform_int_distribution<int>(1, 300)(random);
    for (int i = 0; i < changes; i++) {
      int width = std::uniform_int_distribution<int>(1, 40)(random);
      int height = std::uniform_int_distribution<int>(1, 60)(random);
      // The upper bound is inclusive: a width of 40 allows left up to 600, which ends exactly at
      // the screen's edge.
      int left = std::uniform_int_distribution<int>(0, kWidth - width)(random);
      int top = std::uniform_int_distribution<int>(0, kHeight - height)(random);
      // A random colour may match what is already shown; that does no harm, as ExpectSound
      // compares pixels and not the rectangles drawn.
      frames.Change(left, top, width, height, static_cast<std::uint16_t>(random()));
    }
    ChangedArea area;
    FindChangedArea(frames.now, frames.shown, area);
    SCOPED_TRACE(round);
    ExpectSound(frames, area);
  }
}

// Changes on separate rows far apart stay apart while there are rectangles to spare.
TEST(ChangedAreaTest, DistantChangesOnOtherRowsAreNotMerged) {
  Frames frames;
  // Lefts alternate between 0 and 600, and 22 unchanged rows separate one change from the next.
  // The pattern stays on the screen for a limit of up to 16, where the last change ends at row
  // 458.
  for (int i = 0; i < kMaxChangedRects; i++)
    frames.Change((i % 2) * 600, i * 30, 8, 8);
  ChangedArea area;
  FindChangedArea(frames.now, frames.shown, area);
  EXPECT_EQ(area.count, kMaxChangedRects);
  // Each change is 8 x 8, so the sum matches only if no unchanged pixel was taken in.
  EXPECT_EQ(Area(area), kMaxChangedRects * 64);
  ExpectSound(frames, area);
}

// place lists the scale, the screen's left and top in the window, then the window's width and
// height. screen is in screen pixels, expected in window pixels.
struct WindowCase {
  const char* name;
  ScreenPlace place;
  PixelRect screen;
  PixelRect expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// WindowCase.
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

// Enlarged: 10 * 2 + 20 = 40 and 20 * 2 + 12 = 52, with the size doubled. Cut: 590 + 40 passes the
// window's 600, leaving a width of 10. Wholly outside: left is held at 600 and width becomes 0,
// while the height stays 10. The case names become test names, so they keep to letters and digits.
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

// Converting a rectangle writes exactly its place in the window, as the whole conversion would,
// and nothing around it.
TEST(ChangedAreaTest, ARectangleIsConvertedIntoItsPlaceAndNowhereElse) {
  Frames frames;
  for (int i = 0; i < kWidth * kHeight; i++)
    frames.nowPixels[i] = static_cast<std::uint16_t>(i * 2654435761u >> 16);
  const Format32 format = {16, 8, 0, 0};
  const ScreenPlace place = {2, 20, 12, 1320, 984};
  // The marker fills part beforehand, so a write outside the rectangle shows, and so does a pixel
  // inside it that was never written.
  std::vector<std::uint32_t> whole(1320 * 984, 0), part(1320 * 984, 0xDEADBEEF);
  Convert565Placed(format, frames.now, whole.data(), 1320, place, true);
  const PixelRect screen = {101, 57, 33, 21};
  Convert565Rect(format, frames.now, part.data(), 1320, place, screen);
  // With scale 2 and offset 20, 12 this is left 222, top 126, size 66 x 42.
  PixelRect device = InWindow(place, screen);
  int wrong = 0, touched = 0;
  for (int y = 0; y < 984; y++) {
    for (int x = 0; x < 1320; x++) {
      bool inside = x >= device.left && x < device.left + device.width && y >= device.top &&
                    y < device.top + device.height;
      std::uint32_t got = part[y * 1320 + x];
      if (inside && got != whole[y * 1320 + x]) wrong++;
      if (!inside && got != 0xDEADBEEF) touched++;
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(touched, 0);
}

}  // namespace
