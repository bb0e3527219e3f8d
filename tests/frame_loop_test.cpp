// Start-up, the order of one frame, and the pointer sprite, run on the fake kit.
#include "app/frame_loop.h"

#include <gmock/gmock.h>

#include "game_fixture.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// Every start-up test expects these calls first. The list stops at KitInit, so it is also the
// whole record when KitInit fails.
const std::vector<std::string> kStartUp = {"KitSetWindowIcon 1",
                                           "KitSetWindowed 1",
                                           "KitSetWindowScale 1.00 1.00",
                                           "KitSetAlwaysRun 0",
                                           "KitSetWindowTitle Quillomarsh",
                                           "KitSetScreenMode 640 480 16 60",
                                           "KitInit"};
// These loads come after the draw target is set and before the first pump. FrameOrderTest also
// uses the size of this list to find where the first frame begins in the record.
const std::vector<std::string> kLoadSprites = {"KitLoadSprite ubo1.jpg", "KitLoadSprite ubo2.jpg",
                                               "KitLoadSprite ubo3.jpg", "KitLoadSprite ubo4.jpg"};

// Flattens the lists, in the order given, into the single list that ElementsAreArray compares
// element by element.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

class FrameLoopTest : public GameTest {};

// The pump runs once before the first frame, so a window closed by then still has its sprites
// loaded and its kit ended, but there is no clear, draw or present between.
TEST_F(FrameLoopTest, WindowClosedBeforeTheFirstFrameRunsNoFrameAndEndsTheKit) {
  fake::script.closeAfterFrames = 0;
  EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 0);
  EXPECT_THAT(
      fake::calls,
      ElementsAreArray(
          Join({kStartUp, {"KitSetDrawTargetBack"}, kLoadSprites, {"KitPumpMessages", "KitEnd"}})));
}

// The exact match also shows that KitEnd is not called for a kit that never started.
TEST_F(FrameLoopTest, FailedKitInitReturns255AtOnce) {
  fake::script.initResult = -1;
  EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 255);  // not -1: 0xFFFFFFFF on Windows
  EXPECT_THAT(fake::calls, ElementsAreArray(kStartUp));
}

// The failure here is a positive 1, where the KitInit test uses -1. No sprite is loaded after it.
TEST_F(FrameLoopTest, FailedDrawTargetReturns255WithoutEndingTheKit) {
  fake::script.drawTargetResult = 1;
  EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 255);  // not -1: 0xFFFFFFFF on Windows
  EXPECT_THAT(fake::calls, ElementsAreArray(Join({kStartUp, {"KitSetDrawTargetBack"}})));
}

// The fake counts presents and the game counts its own frames, and both must reach 3. The double
// compares exactly because small whole numbers have no rounding error.
TEST_F(FrameLoopTest, NormalRunEndsTheKitAndReturnsZeroAfterThePumpReportsClosed) {
  fake::script.closeAfterFrames = 3;
  EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 0);
  EXPECT_EQ(fake::frame, 3);
  EXPECT_EQ(fake::calls.back(), "KitEnd");
  EXPECT_EQ(frameCounter, 3.0);
}

// The steps every frame shares, before and after what the buttons add.
const std::vector<std::string> kFrameStart = {"KitClearScreen", "KitClearMessages",
                                              "KitDrawRect 0 0 640 480 ffffff filled",
                                              "KitReadPointer 300 200"};
// The pointer at 300, 200 lies outside all three boxes, which end at x 119 and y 39, so no held
// button changes which one is filled.
const std::vector<std::string> kButtonsAndPresent = {
    "KitDrawRect 0 0 39 39 00ff00 filled", "KitDrawRect 40 0 79 39 ff0000 outline",
    "KitDrawRect 80 0 119 39 0000ff outline", "KitPresent", "KitPumpMessages"};

struct FrameCase {
  const char* name;
  int buttons;
  std::vector<std::string> middle;  // from the pointer sprite to the buttons' hit test
};

// GoogleTest finds this by argument-dependent lookup. Without it, a failing case would be shown as
// the raw bytes of the struct.
void PrintTo(const FrameCase& c, std::ostream* out) {
  *out << c.name;
}

class FrameOrderTest : public GameTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(FrameOrderTest, OneFrameCallsTheKitInExactlyThisOrder) {
  // The pointer sprite is drawn 148 left of and 145 above the pointer, so 300, 200 gives the 152,
  // 55 in each case below.
  fake::script.pointer = [](int) { return KitPointer{300, 200}; };
  fake::script.buttons = [](int) { return GetParam().buttons; };
  // Used up only when something is born: 1 answers KitRandom(1), then 250 answers KitRandom(400).
  fake::script.randomValues = {1, 250};
  Place(5, RootedGrass, 600, 450);  // a grass on its stem, drawn after any newborn in slot 0
  RunFramesFor(1);
  // The order of the steps, not how their colours are made: those show in what is drawn.
  std::vector<std::string> frame;
  // Skips the four sprite loads and the one pump that comes before the first frame, leaving just
  // the calls of that frame.
  for (auto call = fake::calls.begin() + kLoadSprites.size() + 1; call != fake::calls.end();
       ++call) {
    if (call->rfind("KitMakeColor", 0) != 0) frame.push_back(*call);
  }
  EXPECT_THAT(frame, ElementsAreArray(Join({kFrameStart, GetParam().middle, kButtonsAndPresent})));
}

// Each case reads the buttons four times: for the pointer sprite, for a birth, for a removal and
// for the hit test on the boxes. A birth reads the pointer again. The grass placed at y 450 is
// drawn at 449, having moved within the frame, and in RightHeld it is removed before drawing, so
// its stem and sprite are missing.
INSTANTIATE_TEST_SUITE_P(
    Buttons, FrameOrderTest,
    ::testing::Values(
        FrameCase{"NoButton",
                  0,
                  {"KitReadButtons 0", "KitDrawSprite 152 55 14 1", "KitReadButtons 0",
                   "KitReadButtons 0", "KitDrawLine 616 480 616 449 007f00 1",
                   "KitDrawSprite 600 449 11 1", "KitReadButtons 0"}},
        FrameCase{"LeftHeld",
                  kButtonLeft,
                  {"KitReadButtons 1", "KitDrawSprite 152 55 12 1", "KitReadButtons 1",
                   "KitReadPointer 300 200", "KitRandom 1 -> 1", "KitRandom 400 -> 250",
                   "KitPrint ペムル(0)(タイプ草)が生まれました\n", "KitReadButtons 1",
                   "KitDrawSprite 300 200 11 1", "KitDrawLine 616 480 616 449 007f00 1",
                   "KitDrawSprite 600 449 11 1", "KitReadButtons 1"}},
        FrameCase{"RightHeld",
                  kButtonRight,
                  {"KitReadButtons 2", "KitDrawSprite 152 55 14 1", "KitReadButtons 2",
                   "KitReadButtons 2", "KitPrint 草ペムル(5)を殺しました\n", "KitReadButtons 2"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameLoopTest, EachButtonTestReadsTheButtonsAnew) {
  // Left is released after the pointer sprite is chosen: the grab sprite shows, nothing is born.
  fake::script.buttonCalls = {kButtonLeft, 0, 0, 0};
  RunFramesFor(1);
  // Exactly four reads, so the scripted queue is used up and the fallback script never answers.
  EXPECT_EQ(fake::CallsStartingWith("KitReadButtons").size(), 4u);
  // The default pointer 320, 240 less the offsets 148 and 145 gives 172, 95.
  EXPECT_EQ(fake::CallsStartingWith("KitDrawSprite")[0], "KitDrawSprite 172 95 12 1");
  EXPECT_EQ(pool[0].kind, Empty);
}

struct CursorCase {
  double counter;
  int buttons;
  SpriteHandle expected;
};

void PrintTo(const CursorCase& c, std::ostream* out) {
  *out << "counter " << c.counter << " buttons " << c.buttons;
}

class CursorSpriteTest : public GameTest, public ::testing::WithParamInterface<CursorCase> {};

TEST_P(CursorSpriteTest, BlinksOnMultiplesOf59And60AndGrabsWhileLeftIsHeld) {
  // Set by hand so that a late counter such as 181 needs no frames run before it.
  frameCounter = GetParam().counter;
  fake::script.buttons = [](int) { return GetParam().buttons; };
  EXPECT_EQ(ChooseCursorSprite(), GetParam().expected);
}

// 118 is twice 59 and 120 twice 60, so both blink, while 119 between them does not; 0 counts as a
// multiple of both. Left wins when both buttons are held, and right alone changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Counters, CursorSpriteTest,
    ::testing::Values(CursorCase{0, 0, fake::kSprite4}, CursorCase{59, 0, fake::kSprite4},
                      CursorCase{60, 0, fake::kSprite4}, CursorCase{61, 0, fake::kSprite3},
                      CursorCase{118, 0, fake::kSprite4}, CursorCase{119, 0, fake::kSprite3},
                      CursorCase{120, 0, fake::kSprite4}, CursorCase{177, 0, fake::kSprite4},
                      CursorCase{180, 0, fake::kSprite4}, CursorCase{181, 0, fake::kSprite3},
                      CursorCase{0, kButtonLeft, fake::kSprite2},
                      CursorCase{61, kButtonLeft | kButtonRight, fake::kSprite2},
                      CursorCase{61, kButtonRight, fake::kSprite3}));

TEST_F(FrameLoopTest, PointerSpriteFollowsAnUnclampedPointerOffTheWindow) {
  fake::script.pointer = [](int) { return KitPointer{-20, 700}; };
  RunFramesFor(1);
  // -20 - 148 = -168 and 700 - 145 = 555.
  EXPECT_EQ(fake::CallsStartingWith("KitDrawSprite")[0], "KitDrawSprite -168 555 14 1");
}

// At the ends of int the sprite is held there rather than wrapped round onto the other side.
TEST_F(FrameLoopTest, PointerSpriteAtTheEndsOfIntIsHeldThere) {
  // INT32_MIN - 148 and INT32_MIN + 100 - 145 both fall below int and stay at INT32_MIN. INT32_MAX
  // - 148 = 2147483499 fits and is drawn as it is.
  for (const auto& [pointer, drawn] : std::vector<std::pair<KitPointer, std::string>>{
           {{INT32_MIN, 0}, "KitDrawSprite -2147483648 -145 14 1"},
           {{INT32_MAX, INT32_MIN + 100}, "KitDrawSprite 2147483499 -2147483648 14 1"}}) {
    // Both resets are needed on each pass: the check takes the first sprite in the record, which
    // would otherwise be the one from the pass before.
    ResetProgramState();
    fake::Reset();
    // The capture makes its own copy because a C++17 lambda cannot capture a structured binding
    // directly.
    fake::script.pointer = [pointer = pointer](int) { return pointer; };
    RunFramesFor(1);
    EXPECT_EQ(fake::CallsStartingWith("KitDrawSprite")[0], drawn);
  }
}

TEST_F(FrameLoopTest, MessagesAreClearedAtTheStartOfEveryFrame) {
  // Left is held in frames 0 and 1 only, so the third frame shows that the clear happens even when
  // nothing is printed.
  fake::script.buttons = [](int frame) { return frame < 2 ? kButtonLeft : 0; };
  RunFramesFor(3);
  std::vector<std::string> events;
  for (const std::string& call : fake::calls) {
    if (call == "KitClearMessages" || call == "KitPresent" || call.rfind("KitPrint", 0) == 0) {
      events.push_back(call);
    }
  }
  EXPECT_THAT(
      events,
      ElementsAre("KitClearMessages", "KitPrint ペムル(0)(タイプ草)が生まれました\n", "KitPresent",
                  "KitClearMessages", "KitPrint ペムル(1)(タイプ草)が生まれました\n", "KitPresent",
                  "KitClearMessages", "KitPresent"));
}

}  // namespace
