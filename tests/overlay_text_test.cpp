// Breaking overlay text into lines: line breaks, the right edge, 254 bytes, tabs, 30 lines.
#include "platform/core/text/overlay_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using ::testing::ElementsAreArray;

namespace {

// ASCII is 8 pixels wide, everything else 16, like a half- and full-width font.
int TestAdvance(char32_t codepoint) {
  // Fixed widths let break positions be worked out without a font: an edge at 640 holds 80 ASCII
  // characters or 40 wide ones.
  return codepoint < 0x80 ? 8 : 16;
}

// Copies the rows from the top down. An unfinished last line counts as a row, but a final line
// break opens no new one: "a\n\nb\n" gives three rows, not four.
std::vector<std::string> Lines(const OverlayText& overlay) {
  std::vector<std::string> lines;
  for (int row = 0; row < overlay.count; row++)
    lines.emplace_back(OverlayRow(overlay, row).text);
  return lines;
}

std::string Repeat(const std::string& piece, int times) {
  std::string all;
  for (int i = 0; i < times; i++)
    all += piece;
  return all;
}

struct LayoutCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits or
  // underscores.
  const char* name;
  int rightEdge;
  std::vector<std::string> prints;  // one KitPrint each
  std::vector<std::string> expected;
};

void PrintTo(const LayoutCase& c, std::ostream* out) {
  *out << c.name;
}

class OverlayLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(OverlayLayoutTest, BreaksLinesAsTheScreenShowsThem) {
  // This object outlives each case, so the reset must come first or rows of the case before would
  // remain.
  static OverlayText overlay;
  OverlayReset(overlay, GetParam().rightEdge, TestAdvance);
  for (const std::string& text : GetParam().prints)
    OverlayAppend(overlay, text.c_str());
  EXPECT_THAT(Lines(overlay), ElementsAreArray(GetParam().expected));
}

const std::string k80 = Repeat("x", 80);
// At 8 pixels each these reach 2032 pixels, so the byte-limit cases put the edge at 100000 to keep
// it from breaking the line first.
const std::string k254 = Repeat("a", 254);
const std::string kGrass84 = Repeat("草", 84);  // 252 bytes

INSTANTIATE_TEST_SUITE_P(
    Cases, OverlayLayoutTest,
    ::testing::Values(
        LayoutCase{"OneMessage", 640, {"草ペムル(3)は死にました…\n"}, {"草ペムル(3)は死にました…"}},
        LayoutCase{"UnfinishedLineContinues", 640, {"ab", "c\n", "d"}, {"abc", "d"}},
        LayoutCase{"EmptyLinesCount", 640, {"a\n\nb\n"}, {"a", "", "b"}},
        LayoutCase{"NothingPrinted", 640, {}, {}},
        LayoutCase{"TabIsFourSpaces", 640, {"a\tb\n"}, {"a    b"}},
        LayoutCase{"ExactlyToTheRightEdge", 640, {k80 + "\n"}, {k80}},
        LayoutCase{"PastTheRightEdge", 640, {k80 + "yz\n"}, {k80, "yz"}},
        LayoutCase{"WideCharactersAtTheEdge", 640, {Repeat("草", 41)}, {Repeat("草", 40), "草"}},
        LayoutCase{"TabPastTheEdge", 640, {Repeat("x", 78) + "\t!"}, {Repeat("x", 78), "    !"}},
        LayoutCase{"After254Bytes", 100000, {k254 + "bc\n"}, {k254, "bc"}},
        LayoutCase{"NeverInsideACharacter", 100000, {kGrass84 + "犬犬"}, {kGrass84, "犬犬"}},
        LayoutCase{"InvalidBytesShowAsQuestionMarks",
                   640,
                   {"a\xff\xc3(b\n"},
                   {"a?"
                    "?(b"}},
        LayoutCase{"OtherControlsAreDropped", 640, {"a\rb\x01\n"}, {"ab"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OverlayText, HoldsThirtyLinesAndPushesTheOldestOffTheTop) {
  static OverlayText overlay;
  OverlayReset(overlay, 640, TestAdvance);
  std::vector<std::string> expected;
  for (int i = 0; i < 100; i++) {
    std::string line = "line " + std::to_string(i);
    OverlayAppend(overlay, (line + "\n").c_str());
    if (i >= 70) expected.push_back(line);
  }
  EXPECT_THAT(Lines(overlay), ElementsAreArray(expected));
}

TEST(OverlayText, ClearEmptiesIt) {
  static OverlayText overlay;
  OverlayReset(overlay, 640, TestAdvance);
  // Leaves "two" open: if the clear kept that line, the next print would give "twothree".
  OverlayAppend(overlay, "one\ntwo");
  OverlayClear(overlay);
  OverlayAppend(overlay, "three\n");
  EXPECT_THAT(Lines(overlay), ElementsAreArray({"three"}));
}

// Printed text laid out in one go, skipping what cannot show, gives the lines of laying it all
// out: many short lines, wrapped ones near the cut, exactly thirty, and no line break at all.
TEST(OverlayText, SkippingWhatCannotShowGivesTheSameLines) {
  // Each text continues the open line printed before it. With exactly thirty short lines, that
  // joined line is the oldest row still shown, so skipping must not lose its beginning. The 300
  // letters wrap into four rows, which the thirty after them just push off.
  std::vector<std::string> texts = {
      Repeat("犬ペムル(12)は草ペムル(3)に攻撃！\n", 500),
      Repeat("w", 300) + "\n" + Repeat("line\n", 29) + "open",
      Repeat("x\n", 30),
      Repeat("x\n", 31) + Repeat("草", 200),
      Repeat("no breaks at all ", 400),
  };
  for (const std::string& text : texts) {
    static OverlayText whole, shown;
    OverlayReset(whole, 640, TestAdvance);
    OverlayReset(shown, 640, TestAdvance);
    OverlayAppend(whole, "an earlier line\nand an open one ");
    OverlayAppend(shown, "an earlier line\nand an open one ");
    OverlayAppend(whole, text.c_str());
    OverlayAppendShown(shown, text.c_str(), text.size());
    EXPECT_EQ(Lines(shown), Lines(whole)) << text.substr(0, 40);
  }
}

TEST(OverlayText, LineWidthIsTheSumOfItsCharacters) {
  static OverlayText overlay;
  OverlayReset(overlay, 640, TestAdvance);
  OverlayAppend(overlay, "犬ab\t\n");
  // The tab counts as four spaces of 8 pixels, and the line break adds nothing.
  EXPECT_EQ(OverlayRow(overlay, 0).width, 16 + 8 + 8 + 32);
}

}  // namespace
