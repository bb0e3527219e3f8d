// A long run of the real frame loop on the fake kit with random input: every frame keeps the
// pool's rules, prints only the program's messages, and allocates nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "allocation_count.h"
#include "app/frame_loop.h"
#include "game_fixture.h"

namespace {

// Frames to run; QUILLOMARSH_SOAK_FRAMES shortens it for slow (sanitizer) builds.
int SoakFrames() {
  const char* frames = std::getenv("QUILLOMARSH_SOAK_FRAMES");
  return frames != nullptr ? std::atoi(frames) : 1000000;
}

// Which of the program's five messages `text` is, with its slot numbers in 0..999; 0 if none.
int MessageForm(const char* text) {
  // One line, ending in its line break (scanf's own "\n" would also match none).
  std::size_t length = std::strlen(text);
  if (length == 0 || text[length - 1] != '\n' || std::strchr(text, '\n') != text + length - 1) {
    return 0;
  }
  char line[1100];
  std::snprintf(line, sizeof line, "%.*s", static_cast<int>(length - 1), text);
  int a = -1, b = -1, used = -1;
  char kind[8] = "";
  auto whole = [&] { return used >= 0 && line[used] == '\0'; };
  auto slot = [](int i) { return i >= 0 && i < kPoolSize; };
  if (std::sscanf(line, "ペムル(%d)(タイプ%3[^)])が生まれました%n", &a, kind, &used) == 2 &&
      whole() && slot(a) && (std::strcmp(kind, "草") == 0 || std::strcmp(kind, "犬") == 0)) {
    return 1;
  }
  used = -1;
  if (std::sscanf(line, "草ペムル(%d)は死にました…%n", &a, &used) == 1 && whole() && slot(a)) {
    return 2;
  }
  used = -1;
  if (std::sscanf(line, "犬ペムル(%d)は草ペムル(%d)に攻撃！%n", &a, &b, &used) == 2 && whole() &&
      slot(a) && slot(b) && a != b) {
    return 3;
  }
  used = -1;
  if (std::sscanf(line, "草ペムル(%d)を殺しました%n", &a, &used) == 1 && whole() && slot(a)) {
    return 4;
  }
  used = -1;
  if (std::sscanf(line, "犬ペムル(%d)を殺しました%n", &a, &used) == 1 && whole() && slot(a)) {
    return 5;
  }
  return 0;
}

TEST(MessageForm, KnowsTheFiveMessagesAndNothingElse) {
  EXPECT_EQ(MessageForm("ペムル(12)(タイプ犬)が生まれました\n"), 1);
  EXPECT_EQ(MessageForm("草ペムル(999)は死にました…\n"), 2);
  EXPECT_EQ(MessageForm("犬ペムル(3)は草ペムル(4)に攻撃！\n"), 3);
  EXPECT_EQ(MessageForm("草ペムル(0)を殺しました\n"), 4);
  EXPECT_EQ(MessageForm("犬ペムル(0)を殺しました\n"), 5);
  EXPECT_EQ(MessageForm("ペムル(1000)(タイプ草)が生まれました\n"), 0);
  EXPECT_EQ(MessageForm("ペムル(1)(タイプ猫)が生まれました\n"), 0);
  EXPECT_EQ(MessageForm("犬ペムル(3)は草ペムル(3)に攻撃！\n"), 0);
  EXPECT_EQ(MessageForm("草ペムル(0)を殺しました"), 0);
}

// The input of one stretch of frames: a button mask held over a pointer that drifts.
struct Episode {
  int framesLeft = 0;
  int buttons = 0;
  int x = 0, y = 0, dx = 0, dy = 0;
};

class SoakTest : public GameTest {};

TEST_F(SoakTest, MillionRandomFramesKeepEveryRule) {
  std::mt19937 random(20261216);
  auto uniform = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  Episode episode;
  // Mostly small stretches of pouring or removing anywhere over and around the window; now and
  // then long enough to fill the pool or empty it.
  auto nextEpisode = [&]() {
    static constexpr int kMasks[] = {0,
                                     kButtonLeft,
                                     kButtonRight,
                                     kButtonLeft | kButtonRight,
                                     kButtonMiddle,
                                     kButtonRight,
                                     kButtonRight};
    episode.buttons = kMasks[uniform(0, 6)];
    episode.framesLeft = uniform(0, 9) == 0 ? uniform(200, 1500) : uniform(1, 60);
    episode.x = uniform(-200, 840);
    episode.y = uniform(-200, 680);
    if (uniform(0, 7) == 0) episode.x = uniform(-2, 125), episode.y = uniform(-2, 45);  // buttons
    episode.dx = uniform(-3, 3);
    episode.dy = uniform(-3, 3);
  };
  fake::script.record = false;
  fake::script.randomFallback = [&](int n) { return uniform(0, n); };
  fake::script.buttons = [&](int) { return episode.buttons; };
  fake::script.pointer = [&](int) { return KitPointer{episode.x, episode.y}; };

  const int frames = SoakFrames();
  int badMessages = 0, birthsThisFrame = 0, broken = 0, fullPoolBirths = 0;
  long births = 0, fullFrames = 0, allocatingFrames = 0, lastAllocations = 0;
  bool wasFull = false;
  char firstBad[1100] = "", firstBroken[300] = "";
  fake::script.onPrint = [&](const char* text) {
    int form = MessageForm(text);
    if (form == 0 && badMessages++ == 0) std::snprintf(firstBad, sizeof firstBad, "%s", text);
    if (form == 1) {
      birthsThisFrame++;
      births++;
      if (wasFull) fullPoolBirths++;
    }
  };
  fake::script.onPresent = [&]() {
    int live = 0;
    for (const Creature& c : pool) {
      if (c.kind == Empty) continue;
      live++;
      bool grass = c.kind == FallingGrass || c.kind == RootedGrass;
      bool ok = (grass || c.kind == Dog) && c.life <= 500 && c.life > -kPoolSize &&
                c.sprite == fake::kSprite1 && (c.direction == 1 || c.direction == -1) &&
                c.stemTop >= 0 && c.stemTop <= 400 && c.birthFrame <= frameCounter &&
                (c.stemColor == 0x007f00 || (c.stemColor == 0x7f3f00 && c.kind == RootedGrass)) &&
                c.y >= -200 && c.y <= 680 && (c.kind != RootedGrass || c.y >= c.stemTop) &&
                (c.kind != FallingGrass || c.y <= 480) && c.x > -(1 << 20) && c.x < (1 << 20) &&
                (c.kind == Dog || (c.x >= -200 && c.x <= 840));
      if (!ok && broken == 0) {
        std::snprintf(
            firstBroken, sizeof firstBroken,
            "frame %d: kind %d life %d x %d y %d startY %d birth %lld dir %d stem %06x top %d",
            fake::frame, c.kind, c.life, c.x, c.y, c.startY, static_cast<long long>(c.birthFrame),
            c.direction, c.stemColor, c.stemTop);
      }
      broken += !ok;
    }
    if (birthsThisFrame > 1) broken++;
    birthsThisFrame = 0;
    wasFull = live == kPoolSize;
    fullFrames += wasFull;
    long now = AllocationsSoFar();
    if (fake::frame > 100 && now != lastAllocations) allocatingFrames++;
    lastAllocations = now;
    if (--episode.framesLeft <= 0) nextEpisode();
    episode.x = std::clamp(episode.x + episode.dx, -200, 840);  // drifting, but around the window
    episode.y = std::clamp(episode.y + episode.dy, -200, 680);
  };
  nextEpisode();
  RunFramesFor(frames);

  EXPECT_EQ(fake::frame, frames);
  EXPECT_EQ(broken, 0) << "creatures outside the rules, first: " << firstBroken;
  EXPECT_EQ(badMessages, 0) << "first unknown message: " << firstBad;
  EXPECT_EQ(fullPoolBirths, 0) << "births into a full pool";
  EXPECT_EQ(allocatingFrames, 0) << "frames that allocated";
  // The run really went through a full pool, and plenty of life.
  EXPECT_GT(fullFrames, 0);
  EXPECT_GT(births, frames / 20);
  std::printf("%d frames, %ld births, %ld frames with a full pool\n", frames, births, fullFrames);
}

}  // namespace
