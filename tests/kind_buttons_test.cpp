// The kind buttons on the fake kit: hit areas, what a click does, and how they are drawn.
#include "ui/kind_buttons.h"

#include <gmock/gmock.h>

#include "app/frame_loop.h"
#include "game_fixture.h"

using ::testing::ElementsAre;

namespace {

// The inherited set-up leaves grass selected and blueToggle at -1, and the tests below start from
// that unless they set their own values.
class KindButtonsTest : public GameTest {};

enum class Hit { None, Green, Red, Blue };

struct HitCase {
  int x, y;
  Hit expected;
};

void PrintTo(const HitCase& c, std::ostream* out) {
  *out << "at " << c.x << "," << c.y;
}

// WithParamInterface adds only the parameter; TestWithParam would bring in a second
// ::testing::Test base beside GameTest's.
class HitAreaTest : public KindButtonsTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(HitAreaTest, LeftButtonOverAHitAreaAppliesThatButton) {
  selectedKind = Empty;  // neither button's value, so any change shows
  pointerX = GetParam().x;
  pointerY = GetParam().y;
  fake::script.buttons = [](int) { return kButtonLeft; };
  UpdateKindButtons();
  // The button is inferred from the state it changed. The blue switch starts at -1, so a single
  // flip shows as 1.
  Hit hit = selectedKind == FallingGrass ? Hit::Green
            : selectedKind == Dog        ? Hit::Red
            : blueToggle == 1            ? Hit::Blue
                                         : Hit::None;
  EXPECT_EQ(hit, GetParam().expected);
}

// Columns 40 and 80 belong to no button, although the red and blue rectangles are drawn from those
// very columns. The rows at 38, 39 and 40 each probe a different button.
INSTANTIATE_TEST_SUITE_P(Edges, HitAreaTest,
                         ::testing::Values(HitCase{0, 20, Hit::None}, HitCase{1, 20, Hit::Green},
                                           HitCase{39, 20, Hit::Green}, HitCase{40, 20, Hit::None},
                                           HitCase{41, 20, Hit::Red}, HitCase{79, 20, Hit::Red},
                                           HitCase{80, 20, Hit::None}, HitCase{81, 20, Hit::Blue},
                                           HitCase{119, 20, Hit::Blue}, HitCase{120, 20, Hit::None},
                                           HitCase{20, 0, Hit::None}, HitCase{20, 1, Hit::Green},
                                           HitCase{20, 38, Hit::Green}, HitCase{60, 39, Hit::Red},
                                           HitCase{100, 40, Hit::Blue}, HitCase{20, 41, Hit::None},
                                           HitCase{-5, 20, Hit::None}, HitCase{20, -5, Hit::None}));

// The pointer is inside the red hit area, so only the choice of mouse button can keep the
// selection from becoming Dog.
TEST_F(KindButtonsTest, NothingHappensWithoutTheLeftButton) {
  pointerX = 60;
  pointerY = 20;
  fake::script.buttons = [](int) { return kButtonRight | kButtonMiddle; };
  UpdateKindButtons();
  EXPECT_EQ(selectedKind, FallingGrass);
}

TEST_F(KindButtonsTest, ButtonsAreFilledWhenOnAndOutlinedWhenOff) {
  selectedKind = Dog;
  blueToggle = 1;
  DrawKindButtons();
  // ElementsAre also fixes the order and the number of rectangles: green, red, blue, once each.
  EXPECT_THAT(
      fake::CallsStartingWith("KitDrawRect"),
      ElementsAre("KitDrawRect 0 0 39 39 00ff00 outline", "KitDrawRect 40 0 79 39 ff0000 filled",
                  "KitDrawRect 80 0 119 39 0000ff filled"));
}

// The new creature is still grass although red ends up selected, so the drop uses the selection
// from before the click, while the drawing uses the one after it.
TEST_F(KindButtonsTest, ClickOnTheRedButtonDropsAGrassAndShowsRedSelectedInTheSameFrame) {
  fake::script.pointer = [](int) { return KitPointer{60, 20}; };
  // The button is down in frame 0 alone; the second frame shows that the selection lasts after
  // release.
  fake::script.buttons = [](int frame) { return frame == 0 ? kButtonLeft : 0; };
  RunFramesFor(2);
  EXPECT_EQ(pool[0].kind, FallingGrass);
  EXPECT_EQ(selectedKind, Dog);
  auto rects = fake::CallsStartingWith("KitDrawRect 40 0 79 39");
  EXPECT_THAT(rects, ElementsAre("KitDrawRect 40 0 79 39 ff0000 filled",
                                 "KitDrawRect 40 0 79 39 ff0000 filled"));
  EXPECT_EQ(fake::Printed()[0], "ペムル(0)(タイプ草)が生まれました\n");
}

TEST_F(KindButtonsTest, AfterTheRedButtonNewCreaturesAreDogs) {
  selectedKind = FallingGrass;
  // Frame 0 selects red and fills slot 0 with grass; frame 1, away from the buttons with the left
  // button still held, fills slot 1 with a dog.
  fake::script.pointer = [](int frame) {
    return frame == 0 ? KitPointer{60, 20} : KitPointer{300, 300};
  };
  fake::script.buttons = [](int) { return kButtonLeft; };
  RunFramesFor(2);
  EXPECT_EQ(pool[1].kind, Dog);
  EXPECT_EQ(fake::Printed()[1], "ペムル(1)(タイプ犬)が生まれました\n");
}

TEST_F(KindButtonsTest, HoldingOverTheBlueSwitchFlipsItEveryFrame) {
  fake::script.pointer = [](int) { return KitPointer{100, 20}; };
  fake::script.buttons = [](int) { return kButtonLeft; };
  RunFramesFor(3);
  // Starting from -1, three frames give 1, -1, 1: filled, outline, filled. The switch acts on the
  // held state, not on the moment of pressing.
  EXPECT_THAT(
      fake::CallsStartingWith("KitDrawRect 80"),
      ElementsAre("KitDrawRect 80 0 119 39 0000ff filled", "KitDrawRect 80 0 119 39 0000ff outline",
                  "KitDrawRect 80 0 119 39 0000ff filled"));
  EXPECT_EQ(selectedKind, FallingGrass);  // the switch changes nothing but itself
}

}  // namespace
