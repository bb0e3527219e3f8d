// The creature pool's rules, run on the fake kit: births, the fall, a grass's life, dogs, removal.
#include "creatures/creature.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "app/frame_loop.h"
#include "game_fixture.h"

using ::testing::ElementsAre;

namespace {

// Calls the pool's functions directly, so a test decides when a birth or an update happens and can
// look at the slots between them. The two tests that hold a button go through RunFramesFor
// instead.
class CreaturesTest : public GameTest {
 protected:
  // One frame of the pool alone: update with this frame's counter, then advance it.
  static void Step(int frames = 1) {
    // The counter moves on after the update, so the first step after a birth sees an age of 0 and
    // the step number n an age of n - 1.
    for (int i = 0; i < frames; i++) {
      UpdateCreatures();
      frameCounter += 1.0;
    }
  }

  static void SpawnAt(int x, int y) {
    // x and y are captured by value because the script outlives this call: the pointer stays here
    // for later reads until a test sets it again.
    fake::script.pointer = [x, y](int) { return KitPointer{x, y}; };
    SpawnCreature();
  }
};

TEST_F(CreaturesTest, BirthFillsTheSlotFromThePointerAndTheTwoRandomDrawsInOrder) {
  frameCounter = 7.0;
  selectedKind = Dog;
  // The order matters: the first draw becomes the direction, the second the stem top. Swapped,
  // they would give direction 2 * 321 - 1 = 641 and stem top 0.
  fake::script.randomValues = {0, 321};
  SpawnAt(123, 45);
  const Creature& born = pool[0];
  EXPECT_EQ(born.kind, Dog);
  EXPECT_EQ(born.life, 500);
  EXPECT_EQ(born.sprite, fake::kSprite1);
  EXPECT_EQ(born.x, 123);
  EXPECT_EQ(born.y, 45);
  EXPECT_EQ(born.startY, 45);
  EXPECT_EQ(born.birthFrame, 7);
  EXPECT_EQ(born.direction, -1);  // 2 * 0 - 1
  EXPECT_EQ(born.stemTop, 321);
  EXPECT_EQ(born.stemColor, 0x007f00);
  EXPECT_EQ(pointerX, 123);
  EXPECT_EQ(pointerY, 45);
  EXPECT_THAT(fake::Printed(), ElementsAre("ペムル(0)(タイプ犬)が生まれました\n"));
}

// Slots 0 and 2 are taken, so the births must fill the gap at 1 and then go to 3. The number in
// the message is the slot, and the word after it follows the selected kind.
TEST_F(CreaturesTest, BirthTakesTheLowestFreeSlotAndNamesTheKind) {
  Place(0, Dog, 0, 430);
  Place(2, RootedGrass, 0, 450);
  SpawnAt(10, 10);
  selectedKind = Dog;
  SpawnAt(10, 10);
  EXPECT_EQ(pool[1].kind, FallingGrass);
  EXPECT_EQ(pool[3].kind, Dog);
  EXPECT_THAT(fake::Printed(), ElementsAre("ペムル(1)(タイプ草)が生まれました\n",
                                           "ペムル(3)(タイプ犬)が生まれました\n"));
}

// Rounding to the nearest frame would give 42 here.
TEST_F(CreaturesTest, BirthTruncatesTheCounter) {
  frameCounter = 41.75;
  SpawnAt(0, 0);
  EXPECT_EQ(pool[0].birthFrame, 41);
}

TEST_F(CreaturesTest, FullPoolRefusesBirthsWithoutAWord) {
  for (int i = 0; i < kPoolSize; i++)
    Place(i, Dog, 0, 430);
  fake::calls.clear();
  SpawnAt(5, 5);
  // No recorded kit call at all is allowed, not just no message, so a refused birth must not use
  // up random draws either.
  EXPECT_TRUE(fake::calls.empty());
}

class FallTest : public CreaturesTest, public ::testing::WithParamInterface<double> {};

// The frame of birth: at the start, and after 2^31 and 2^32 frames (over a year and two years
// at 60 a second), where a counter of 32 bits would have run out.
TEST_P(FallTest, GrassFallsByTheSquareOfItsAgeThenRootsAndRisesInTheSameFrame) {
  frameCounter = GetParam();
  SpawnAt(200, 100);
  EXPECT_EQ(pool[0].birthFrame, static_cast<std::int64_t>(GetParam()));
  Step(1);
  EXPECT_EQ(pool[0].y, 100);  // the frame of birth: no fall yet
  Step(39);
  // 39 * 39 / 5 is 304, giving y 404. The fall is worked out from the birth height and the age,
  // not added up frame by frame, so 39 steps can be checked at once.
  EXPECT_EQ(pool[0].y, 100 + 39 * 39 / 5);
  Step(1);
  EXPECT_EQ(pool[0].y, 420);  // 40 frames after birth
  Step(1);
  // The line is tested before the move: 420 is still above it, so the grass takes a whole further
  // step, 41 * 41 / 5 = 336, and passes it.
  EXPECT_EQ(pool[0].y, 436);  // 41 frames: past 430, no clamping
  EXPECT_EQ(pool[0].kind, FallingGrass);
  Step(1);
  EXPECT_EQ(pool[0].kind, RootedGrass);
  // Rooting and the first pixel of rising belong to one update, hence 435 and not 436.
  EXPECT_EQ(pool[0].y, 435);
}

// The second value passes 2^31 while the grass is falling, at age 18. The last is 2^32 + 5, which
// cut to 32 bits would be 5 and give a wrong age.
INSTANTIATE_TEST_SUITE_P(Births, FallTest,
                         ::testing::Values(0.0, 2147483630.0, 2147483648.0, 4294967301.0));

// PlainUpdate below shows the form: the quotient is negative and is subtracted, so -2.45 cut to -2
// gives y 2, where rounding down to -3 would give 3.
TEST_F(CreaturesTest, FallIsTruncatedTowardsZeroFromAFractionalCounter) {
  SpawnAt(0, 0);
  frameCounter = 3.5;  // (3.5)^2 / 5 = 2.45
  Step(1);
  EXPECT_EQ(pool[0].y, 2);
}

TEST_F(CreaturesTest, CreatureBornBelowTheLandingLineDoesNotFall) {
  // The first value makes the direction 2 * 1 - 1 = 1, the second puts the stem top at 0, so the
  // grass has room to rise.
  fake::script.randomValues = {1, 0};
  SpawnAt(100, 440);
  selectedKind = Dog;
  fake::script.randomValues = {1, 0};
  SpawnAt(300, 440);
  fake::script.randomValues = {4};  // the dog's first step
  Step(1);
  EXPECT_EQ(pool[0].kind, RootedGrass);
  EXPECT_EQ(pool[0].y, 439);
  EXPECT_EQ(pool[1].kind, Dog);
  EXPECT_EQ(pool[1].y, 440);
  EXPECT_EQ(pool[1].x, 304);
}

// A creature born where the pointer is at the ends of int (a window system's far corner, a
// stranger's replay) lives by the same rules, its sums made without overflowing.
TEST_F(CreaturesTest, GrassBornFarAboveTheScreenFallsAllTheWayAndRoots) {
  SpawnAt(0, INT32_MIN);
  // The loop has no end condition of its own: it leaves on rooting, and the assertion stops it if
  // the grass never lands.
  for (int f = 0;; f++) {
    ASSERT_LT(f, 110000) << "still falling";
    std::int64_t age = f == 0 ? 0 : f - 1;  // the last update was at frame f - 1
    // The sum is made in 64 bits because age * age / 5 goes past the range of int before the grass
    // lands.
    std::int64_t expected = std::int64_t{INT32_MIN} + age * age / 5;
    if (pool[0].kind == RootedGrass) {
      EXPECT_GT(f, 100000);
      // Only a lower bound is checked because the last steps are huge: at age 103621 y is -21320,
      // and one frame later it is 20128.
      EXPECT_GT(pool[0].y, 400);
      break;
    }
    ASSERT_EQ(pool[0].y, expected) << "at frame " << f;
    Step(1);
  }
}

TEST_F(CreaturesTest, GrassBornFarBelowTheScreenRootsAtOnce) {
  fake::script.randomValues = {1, 0};
  SpawnAt(0, INT32_MAX - 10);
  Step(1);
  EXPECT_EQ(pool[0].kind, RootedGrass);
  EXPECT_EQ(pool[0].y, INT32_MAX - 11);  // rising to its stem top
}

TEST_F(CreaturesTest, AStemAtTheEndOfIntIsDrawnThereNotWrappedRound) {
  // The stem stands 16 pixels right of the creature's x, as the drawing test below shows with 10
  // and 26. Here that sum would pass the largest int, so the line is expected at 2147483647.
  Place(0, RootedGrass, INT32_MAX - 5, 450);
  DrawCreatures();
  EXPECT_THAT(fake::CallsStartingWith("KitDrawLine"),
              ElementsAre("KitDrawLine 2147483647 480 2147483647 450 007f00 1"));
}

// Each case is one step of 5 pixels: x and direction before it, and x after it.
struct DogAtTheEnd {
  int x;
  int direction;
  int expected;
};

class DogAtTheEndTest : public CreaturesTest, public ::testing::WithParamInterface<DogAtTheEnd> {};

// A dog that walks into the end of int stops there, and turns round as outside the screen.
TEST_P(DogAtTheEndTest, StopsThereAndTurnsRound) {
  // The reference is to the pool's own slot, so the checks after the step read the updated dog.
  Creature& dog = Place(0, Dog, GetParam().x, 430);
  dog.direction = GetParam().direction;
  fake::script.randomValues = {5};
  Step(1);
  EXPECT_EQ(dog.x, GetParam().expected);
  EXPECT_EQ(dog.direction, -GetParam().direction);
}

// The last two cases mark the limit: from INT32_MAX - 5 the step lands exactly on the end, from
// INT32_MAX - 6 it falls one short and must not be moved to the end.
INSTANTIATE_TEST_SUITE_P(Ends, DogAtTheEndTest,
                         ::testing::Values(DogAtTheEnd{INT32_MAX - 2, 1, INT32_MAX},
                                           DogAtTheEnd{INT32_MIN + 2, -1, INT32_MIN},
                                           DogAtTheEnd{INT32_MAX - 5, 1, INT32_MAX},
                                           DogAtTheEnd{INT32_MAX - 6, 1, INT32_MAX - 1}));

TEST_F(CreaturesTest, GrassLivesFiveHundredFramesFromItsStemTopOnABrowningStem) {
  fake::script.randomValues = {1, 460};  // stem top 460: it roots at 470 and rises ten pixels
  SpawnAt(50, 470);
  fake::calls.clear();  // only the death is looked for
  int deathFrame = -1;
  // The birth message was cleared, so the first message to appear marks the death. The bound of
  // 600 only keeps a grass that never dies from looping for ever.
  for (int frame = 0; frame < 600 && deathFrame < 0; frame++) {
    Step(1);
    if (!fake::Printed().empty()) deathFrame = frame;
    if (frame == 8) {  // still rising, still green
      EXPECT_EQ(pool[0].y, 461);
      EXPECT_EQ(pool[0].stemColor, 0x007f00);
      EXPECT_EQ(pool[0].life, 500);
    }
    if (frame == 9) {  // at the top: brown, and the first life is gone
      EXPECT_EQ(pool[0].y, 460);
      EXPECT_EQ(pool[0].stemColor, 0x7f3f00);
      EXPECT_EQ(pool[0].life, 499);
    }
  }
  // Frame 9 takes the first of 500 lives and each later frame one more, so the last goes at frame
  // 9 + 499 = 508.
  EXPECT_EQ(deathFrame, 9 + 499);
  EXPECT_EQ(pool[0].kind, Empty);
  EXPECT_THAT(fake::Printed(), ElementsAre("草ペムル(0)は死にました…\n"));
}

// The stem comes before its own sprite, so the sprite covers it. It runs from the ground at 480 up
// to the creature's y. Falling grass and dogs have no stem, and the empty slot draws nothing.
TEST_F(CreaturesTest, DrawingPutsEachStemUnderItsOwnSpriteInSlotOrder) {
  Place(0, RootedGrass, 10, 300).stemColor = 0x7f3f00;
  Place(1, FallingGrass, 20, 30);
  Place(2, Empty, 90, 90);
  Place(3, Dog, 40, 430);
  DrawCreatures();
  EXPECT_THAT(fake::calls,
              ElementsAre("KitDrawLine 26 480 26 300 7f3f00 1", "KitDrawSprite 10 300 11 1",
                          "KitDrawSprite 20 30 11 1", "KitDrawSprite 40 430 11 1"));
}

// step is the value the random draw returns, so the move is step * direction.
struct WalkCase {
  int x, direction, step;
  int expectedX, expectedDirection;
};

void PrintTo(const WalkCase& c, std::ostream* out) {
  *out << "x " << c.x << " direction " << c.direction << " step " << c.step;
}

class DogWalkTest : public CreaturesTest, public ::testing::WithParamInterface<WalkCase> {};

// The turn is decided after the move and does not pull the dog back: from 2 a step of 3 leaves it
// at -1, now facing right.
TEST_P(DogWalkTest, StepsAndTurnsRoundOnlyOnceOutsideTheScreen) {
  Place(0, Dog, GetParam().x, 430).direction = GetParam().direction;
  fake::script.randomValues = {GetParam().step};
  Step(1);
  EXPECT_EQ(pool[0].x, GetParam().expectedX);
  EXPECT_EQ(pool[0].direction, GetParam().expectedDirection);
  // Asking for 5 must stay the dog's first draw, or the scripted step would go to something else.
  EXPECT_EQ(fake::CallsStartingWith("KitRandom")[0],
            "KitRandom 5 -> " + std::to_string(GetParam().step));
}

INSTANTIATE_TEST_SUITE_P(Steps, DogWalkTest,
                         ::testing::Values(WalkCase{100, 1, 5, 105, 1},
                                           WalkCase{100, -1, 3, 97, -1},
                                           WalkCase{2, -1, 3, -1, 1},   // leaves on the left
                                           WalkCase{-1, 1, 0, -1, -1},  // still out: turns again
                                           WalkCase{0, -1, 0, 0, -1},   // the edge itself is in
                                           WalkCase{637, 1, 2, 639, 1},
                                           WalkCase{637, 1, 3, 640, -1}));

struct BiteCase {
  const char* name;
  int dogY;
  CreatureKind prey;
  int preyX;
  bool bites;
};

void PrintTo(const BiteCase& c, std::ostream* out) {
  *out << c.name;
}

class DogBiteTest : public CreaturesTest, public ::testing::WithParamInterface<BiteCase> {};

// Reach is measured along x alone: the grass at 300 is far above the dog and is still bitten. It
// is still rising, so it loses no life of its own and a drop to 499 can only be the bite.
TEST_P(DogBiteTest, GroundedDogsBiteRootedGrassCloserThanFifty) {
  Place(0, Dog, 200, GetParam().dogY);
  Place(1, GetParam().prey, GetParam().preyX, 300);
  Step(1);  // random steps are 0: the dog stays at 200
  EXPECT_EQ(pool[1].life, GetParam().bites ? 499 : 500);
  EXPECT_EQ(fake::Printed().size(), GetParam().bites ? 1u : 0u);
  if (GetParam().bites) {
    EXPECT_EQ(fake::Printed()[0], "犬ペムル(0)は草ペムル(1)に攻撃！\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Reach, DogBiteTest,
                         ::testing::Values(BiteCase{"OnTheGround", 430, RootedGrass, 200, true},
                                           BiteCase{"BelowTheGround", 460, RootedGrass, 200, true},
                                           BiteCase{"OnePixelUp", 429, RootedGrass, 200, false},
                                           BiteCase{"FortyNineRight", 430, RootedGrass, 249, true},
                                           BiteCase{"FiftyRight", 430, RootedGrass, 250, false},
                                           BiteCase{"FortyNineLeft", 430, RootedGrass, 151, true},
                                           BiteCase{"FiftyLeft", 430, RootedGrass, 150, false},
                                           BiteCase{"FallingGrassIsSafe", 430, FallingGrass, 200,
                                                    false},
                                           BiteCase{"DogsDoNotBiteDogs", 430, Dog, 200, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Slot 5 stands right at the dog and slot 3 is 30 away, yet slot 3 is bitten: the slot order
// decides, not the distance.
TEST_F(CreaturesTest, DogBitesOnlyTheLowestIndexedGrassWithinReach) {
  Place(0, Dog, 200, 430);
  Place(3, RootedGrass, 230, 300);
  Place(5, RootedGrass, 200, 300);
  Step(1);
  EXPECT_EQ(pool[3].life, 499);
  EXPECT_EQ(pool[5].life, 500);
  EXPECT_THAT(fake::Printed(), ElementsAre("犬ペムル(0)は草ペムル(3)に攻撃！\n"));
}

// Before its step the dog is 52 away, so a bite tried before the move would miss.
TEST_F(CreaturesTest, DogBitesAfterItsStepFromItsNewPosition) {
  Place(0, Dog, 200, 430);
  Place(1, RootedGrass, 252, 300);
  fake::script.randomValues = {3};  // 203: now within 49 of 252
  Step(1);
  EXPECT_EQ(pool[1].life, 499);
}

// A slot is updated completely before the next one. Dog 0 walks before either grass has rooted,
// and dog 3 sees slot 2 rooted but slot 5 still falling.
TEST_F(CreaturesTest, GrassThatRootsThisFrameIsBittenOnlyByDogsInLaterSlots) {
  Place(0, Dog, 200, 430);
  Place(2, FallingGrass, 220, 440);  // roots in its own update this frame
  Place(3, Dog, 240, 430);
  Place(5, FallingGrass, 180, 440);
  Step(1);
  EXPECT_EQ(pool[2].kind, RootedGrass);
  EXPECT_EQ(pool[5].kind, RootedGrass);
  EXPECT_THAT(fake::Printed(), ElementsAre("犬ペムル(3)は草ペムル(2)に攻撃！\n"));
  fake::calls.clear();
  Step(1);  // next frame both dogs find slot 2 first
  EXPECT_THAT(fake::Printed(), ElementsAre("犬ペムル(0)は草ペムル(2)に攻撃！\n",
                                           "犬ペムル(3)は草ペムル(2)に攻撃！\n"));
}

// Slot 1 is the lower slot and only 10 from the dog, but it is already empty when the dog's turn
// comes, so the search goes on to slot 2.
TEST_F(CreaturesTest, GrassThatDiesThisFrameIsNotBittenAfterwards) {
  Creature& dying = Place(1, RootedGrass, 200, 300);
  dying.stemTop = 300;  // withering: its last life goes in its own update
  dying.life = 1;
  Place(2, RootedGrass, 230, 300);
  Place(3, Dog, 210, 430);
  Step(1);
  EXPECT_EQ(pool[1].kind, Empty);
  EXPECT_THAT(fake::Printed(),
              ElementsAre("草ペムル(1)は死にました…\n", "犬ペムル(3)は草ペムル(2)に攻撃！\n"));
}

TEST_F(CreaturesTest, TwoDogsBothBiteTheSameGrassInOneFrame) {
  Place(0, Dog, 200, 430);
  Place(1, RootedGrass, 210, 300);
  Place(2, Dog, 220, 430);
  Step(1);
  // A bite does not shield the grass for the rest of the frame: both dogs take a life, one before
  // the grass's own update and one after it.
  EXPECT_EQ(pool[1].life, 498);
  EXPECT_THAT(fake::Printed(), ElementsAre("犬ペムル(0)は草ペムル(1)に攻撃！\n",
                                           "犬ペムル(2)は草ペムル(1)に攻撃！\n"));
}

// The bite only lowers life to 0. The death comes in the grass's own update, which follows later
// in the same pass because its slot is higher.
TEST_F(CreaturesTest, GrassBittenToDeathByALowerDogDiesInTheSameFrame) {
  Place(0, Dog, 200, 430);
  Place(1, RootedGrass, 200, 300).life = 1;
  Step(1);
  EXPECT_EQ(pool[1].kind, Empty);
  EXPECT_THAT(fake::Printed(),
              ElementsAre("犬ペムル(0)は草ペムル(1)に攻撃！\n", "草ペムル(1)は死にました…\n"));
}

TEST_F(CreaturesTest, GrassBittenToDeathByAHigherDogDiesInTheNextFrame) {
  Place(0, RootedGrass, 200, 300).life = 1;
  Place(1, Dog, 200, 430);
  Step(1);
  EXPECT_EQ(pool[0].kind, RootedGrass);
  // The grass has had its turn already, so it stays rooted with life 0 until the next pass. There
  // it dies before the dog looks, so no second bite is printed.
  EXPECT_EQ(pool[0].life, 0);
  Step(1);
  EXPECT_EQ(pool[0].kind, Empty);
  EXPECT_THAT(fake::Printed(),
              ElementsAre("犬ペムル(1)は草ペムル(0)に攻撃！\n", "草ペムル(0)は死にました…\n"));
}

TEST_F(CreaturesTest, SlotFreedByADeathIsTheFirstReused) {
  Creature& withering = Place(0, RootedGrass, 200, 300);
  withering.stemTop = 300;
  withering.life = 1;
  // The dog stands 400 away, so it keeps slot 1 taken without biting.
  Place(1, Dog, 600, 430);
  Step(1);
  ASSERT_EQ(pool[0].kind, Empty);
  SpawnAt(1, 1);
  EXPECT_EQ(pool[0].kind, FallingGrass);
  // The dead grass left its life at 0, so the birth has to set it again.
  EXPECT_EQ(pool[0].life, 500);
  EXPECT_EQ(fake::Printed().back(), "ペムル(0)(タイプ草)が生まれました\n");
}

struct RemovalCase {
  CreatureKind kind;
  const char* message;
};

void PrintTo(const RemovalCase& c, std::ostream* out) {
  *out << "kind " << c.kind;
}

class RemovalTest : public CreaturesTest, public ::testing::WithParamInterface<RemovalCase> {};

// Slot 2 is there to show that one call removes one creature only. Falling and rooted grass share
// a message.
TEST_P(RemovalTest, RemovesTheHighestLiveSlotAndNamesItsKind) {
  Place(2, FallingGrass, 0, 0);
  Place(7, GetParam().kind, 0, 430);
  RemoveLastCreature();
  EXPECT_EQ(pool[7].kind, Empty);
  EXPECT_EQ(pool[2].kind, FallingGrass);
  EXPECT_THAT(fake::Printed(), ElementsAre(GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(Kinds, RemovalTest,
                         ::testing::Values(RemovalCase{FallingGrass, "草ペムル(7)を殺しました\n"},
                                           RemovalCase{RootedGrass, "草ペムル(7)を殺しました\n"},
                                           RemovalCase{Dog, "犬ペムル(7)を殺しました\n"}));

TEST_F(CreaturesTest, RemovalOnAnEmptyPoolDoesNothing) {
  RemoveLastCreature();
  EXPECT_TRUE(fake::calls.empty());
}

TEST_F(CreaturesTest, HoldingTheRightButtonRemovesOnePerFrameFromTheTopDown) {
  Place(0, Dog, 100, 430);
  Place(4, RootedGrass, 300, 450);
  Place(9, FallingGrass, 500, 10);
  fake::script.buttons = [](int) { return kButtonRight; };
  // Three creatures and four frames: the last frame finds the pool empty and must print nothing.
  // They stand far enough apart that no bite message mixes in.
  RunFramesFor(4);
  EXPECT_THAT(fake::Printed(), ElementsAre("草ペムル(9)を殺しました\n", "草ペムル(4)を殺しました\n",
                                           "犬ペムル(0)を殺しました\n"));
}

TEST_F(CreaturesTest, HoldingTheLeftButtonPoursOneCreaturePerFrameUntilThePoolIsFull) {
  fake::script.buttons = [](int) { return kButtonLeft; };
  // This is also below the kind buttons, whose hit areas end at y 40, so the held button does not
  // change the selected kind. The dogs at x 0 are too far away to bite.
  fake::script.pointer = [](int) { return KitPointer{300, 470}; };  // they root at once
  for (int i = 0; i < kPoolSize - 2; i++)
    Place(i, Dog, 0, 430);
  // Only two slots are free, so the third frame's birth is refused silently.
  RunFramesFor(3);
  EXPECT_EQ(pool[kPoolSize - 2].kind, RootedGrass);
  EXPECT_EQ(pool[kPoolSize - 1].kind, RootedGrass);
  EXPECT_THAT(fake::Printed(), ElementsAre("ペムル(998)(タイプ草)が生まれました\n",
                                           "ペムル(999)(タイプ草)が生まれました\n"));
}

}  // namespace

namespace {

// Crowded fields against the rules as plainly written: every grounded dog looks through all
// 1000 slots in order for the first rooted grass closer than 50. The pools, the messages and
// their order must be the same after every frame, with the dogs' steps drawn at random.
using PlaceFn = Creature& (*)(int slot, CreatureKind kind, int x, int y);

struct CrowdCase {
  const char* name;
  // A plain function pointer is enough because the cases below are lambdas without captures.
  void (*fill)(PlaceFn place);  // places the creatures with GameTest::Place
};

void PrintTo(const CrowdCase& c, std::ostream* out) {
  *out << c.name;
}

// The second pool, slot for slot like the real one, and its messages. Both outlive a single test,
// so each test has to fill and clear them before use.
Creature plain[kPoolSize];
std::vector<std::string> plainPrinted;

// For each slot the order is fall or root, rise or wither, then walk and bite. The real update
// must match this order, since what a creature finds depends on which slots have had their turn.
void PlainUpdate(double frame) {
  char text[256];
  for (int i = 0; i < kPoolSize; i++) {
    Creature& c = plain[i];
    if (c.kind == FallingGrass || c.kind == Dog) {
      // At y 430 exactly this still holds, and so does the test for being grounded further down:
      // such a dog takes a fall step and may bite in one update.
      if (c.y + 50 <= 480) {
        double frames = frame - c.birthFrame;
        c.y = c.startY - static_cast<std::int32_t>(frames * frames / -5.0);
      } else if (c.kind == FallingGrass) {
        c.kind = RootedGrass;
      }
    }
    // Not an else: grass that rooted just above goes on to rise in the same update.
    if (c.kind == RootedGrass) {
      if (c.y > c.stemTop) c.y -= 1;
      // Tested again after the rise, so the frame that reaches the top already costs a life: from
      // 461 with stem top 460, y becomes 460 and life 500 becomes 499.
      if (c.y <= c.stemTop) c.life -= 1;
      // Outside the withering test, so grass bitten down to 0 while still rising dies here too.
      if (c.life < 1) {
        c.kind = Empty;
        std::snprintf(text, sizeof text, "草ペムル(%d)は死にました…\n", i);
        plainPrinted.emplace_back(text);
      }
    }
    if (c.kind != Dog) continue;
    // Drawn for falling dogs as well. Leaving the draw out for them would shift the steps of all
    // dogs after them.
    c.x += KitRandom(5) * c.direction;
    if (c.x < 0 || c.x >= 640) c.direction = -c.direction;
    if (c.y + 50 < 480) continue;
    for (int j = 0; j < kPoolSize; j++) {
      // The difference is taken in 64 bits, since two positions at opposite ends of int are
      // further apart than an int can hold.
      if (plain[j].kind == RootedGrass && std::llabs(std::int64_t{plain[j].x} - c.x) < 50) {
        plain[j].life -= 1;
        std::snprintf(text, sizeof text, "犬ペムル(%d)は草ペムル(%d)に攻撃！\n", i, j);
        plainPrinted.emplace_back(text);
        break;
      }
    }
  }
}

class CrowdTest : public CreaturesTest, public ::testing::WithParamInterface<CrowdCase> {};

TEST_P(CrowdTest, BitesAndMessagesAreThoseOfThePlainScan) {
  GetParam().fill(&Place);
  // Copied after the fill, so that both pools start out the same.
  std::copy(std::begin(pool), std::end(pool), std::begin(plain));
  plainPrinted.clear();
  for (int frame = 0; frame < 120; frame++) {
    // Static so that the lambda can use it without a capture. It is set anew for each frame, which
    // makes the steps the same on every run.
    static unsigned seed;
    seed = 7u * static_cast<unsigned>(frame) + 1;
    fake::script.randomFallback = [](int n) {
      seed = seed * 1103515245u + 12345u;
      // Gives 0 to n inclusive, so a dog's step is 0 to 5.
      return static_cast<int>(seed >> 16) % (n + 1);
    };
    fake::calls.clear();
    UpdateCreatures();
    unsigned kitSeed = seed;
    // Rewound to the frame's first value, so PlainUpdate draws the same steps as the real update
    // did.
    seed = 7u * static_cast<unsigned>(frame) + 1;
    plainPrinted.clear();
    PlainUpdate(frameCounter);
    // The seed changes with each draw, so equal seeds mean equally many draws. Checked first,
    // because one draw too many would make all later differences misleading.
    ASSERT_EQ(seed, kitSeed) << "frame " << frame << ": another number of steps drawn";
    // Only now, because both updates must see the same frame.
    frameCounter += 1.0;
    ASSERT_EQ(fake::Printed(), plainPrinted) << "frame " << frame;
    // The direction is not compared: a wrong one shows in x as soon as the dog takes a step.
    for (int i = 0; i < kPoolSize; i++) {
      ASSERT_EQ(pool[i].kind, plain[i].kind) << "frame " << frame << ", slot " << i;
      ASSERT_EQ(pool[i].life, plain[i].life) << "frame " << frame << ", slot " << i;
      ASSERT_EQ(pool[i].x, plain[i].x) << "frame " << frame << ", slot " << i;
      ASSERT_EQ(pool[i].y, plain[i].y) << "frame " << frame << ", slot " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fields, CrowdTest,
    ::testing::Values(
        // Dogs wandering off both edges among grass at the edges and beyond them.
        CrowdCase{"DogsAtBothEdges",
                  [](PlaceFn place) {
                    for (int i = 0; i < 200; i++) {
                      place(i, Dog, i % 2 == 0 ? 2 : 637, 430).direction = i % 2 == 0 ? -1 : 1;
                      // Even i gives x from -40 to 48, odd i from 601 to 689, so there is grass on
                      // both sides of each edge for dogs that have walked out.
                      place(500 + i, RootedGrass, i % 2 == 0 ? -40 + i % 90 : 600 + i % 90, 300);
                    }
                  }},
        // Every dog with grass exactly 49 and 50 to either side, and grass at its own x in a
        // higher slot: only the lowest slot within reach is bitten.
        CrowdCase{"GrassAtEqualDistances",
                  [](PlaceFn place) {
                    for (int i = 0; i < 100; i++) {
                      // Neighbours are 5 pixels apart, so a dog also reaches grass placed for
                      // others. Before its first step the dog at 160 (i = 20) has slot 0 at 110,
                      // exactly 50 away, and slot 1 at 115, within reach.
                      int x = 60 + (i * 5) % 520;
                      place(i, RootedGrass, x + 50, 300);
                      place(100 + i, RootedGrass, x - 49, 300);
                      place(200 + i, RootedGrass, x + 49, 300);
                      place(300 + i, RootedGrass, x, 300);
                      place(600 + i, Dog, x, 430).direction = 1;
                    }
                  }},
        // Grass on its last lives, dying in its own update while dogs in lower and higher slots
        // bite it; grass rooting as the dogs walk; falling dogs that land among them.
        CrowdCase{"GrassDyingTheSameFrame",
                  [](PlaceFn place) {
                    for (int i = 0; i < kPoolSize; i++) {
                      // 37 and 640 share no factor, so any 640 slots in a row get different
                      // columns and the kinds are mixed over the whole width.
                      int x = (i * 37) % 640;
                      if (i % 4 == 0) {
                        place(i, Dog, x, i % 8 == 0 ? 430 : 300);
                      } else if (i % 4 == 1) {
                        Creature& grass = place(i, RootedGrass, x, 300);
                        grass.stemTop = 300;
                        // One to five lives, and the grass is already at its stem top, so it loses
                        // one each frame even without bites.
                        grass.life = 1 + i % 5;
                      } else if (i % 4 == 2) {
                        // The heights run from 422 to 438: those up to 430 fall on first, the
                        // others root in the first frame. Every fourth slot is left as it was.
                        place(i, FallingGrass, x, 420 + i % 20);
                      }
                    }
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
