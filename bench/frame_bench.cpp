// Benchmarks of the game's frame against the real SDL kit on SDL's dummy video driver, each scene
// built the same way every run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/frame_loop.h"
#include "creatures/creature.h"
#include "platform/core/draw/convert565.h"
#include "platform/kit.h"
#include "platform/sdl/sdl_testing.h"
#include "ui/kind_buttons.h"

namespace {

void ClearPool() {
  for (Creature& creature : pool)
    creature = Creature{};
}

void Place(int slot, CreatureKind kind, int x, int y, int stemTop) {
  pool[slot] =
      Creature{500,  creatureSprite, x, y, y, 0, slot % 2 == 0 ? 1 : -1, KitMakeColor(0, 127, 0),
               kind, stemTop};
}

// Grass that stays rooted and rising for as long as any benchmark runs, whatever it is bitten.
void PlaceLastingGrass(int slot, int x) {
  Place(slot, RootedGrass, x, 470, 60);
  pool[slot].life = 1 << 30;
}

void DogsOnly() {
  ClearPool();
  for (int i = 0; i < kPoolSize; i++)
    Place(i, Dog, (i * 37) % 600, 430, 0);
}

// Even slots dogs on the ground, odd slots rooted grass, spread so that most dogs have a grass
// within reach: a bite and its message for nearly every dog every frame.
void DogsAmongGrass() {
  ClearPool();
  for (int i = 0; i < kPoolSize; i += 2) {
    Place(i, Dog, (i * 37) % 600, 430, 0);
    PlaceLastingGrass(i + 1, (i * 37 + 20) % 600);
  }
}

// The longest bite scan left: every grounded dog looks through 500 rooted grass and finds none
// in reach. Dogs walk, so each iteration starts again from this scene (a 40 KB copy, counted).
Creature dogsBesideGrass[kPoolSize];

void DogsBesideGrassOutOfReach() {
  ClearPool();
  for (int i = 0; i < kPoolSize; i += 2) {
    Place(i, Dog, (i * 7) % 200, 430, 0);
    PlaceLastingGrass(i + 1, 400 + (i * 7) % 200);
  }
  std::copy(std::begin(pool), std::end(pool), std::begin(dogsBesideGrass));
}

void RootedGrassOnly() {
  ClearPool();
  for (int i = 0; i < kPoolSize; i++) {
    Place(i, RootedGrass, (i * 37) % 608, 430, 0);
    pool[i].y = 100 + (i * 13) % 330;  // stems of all lengths
  }
}

void BM_UpdateCreatures_1000GroundedDogs(benchmark::State& state) {
  DogsOnly();
  for (auto _ : state) {
    UpdateCreatures();
    benchmark::DoNotOptimize(pool);
  }
}
BENCHMARK(BM_UpdateCreatures_1000GroundedDogs);

void BM_UpdateCreatures_500DogsAmong500Grass(benchmark::State& state) {
  DogsAmongGrass();
  for (auto _ : state) {
    KitClearMessages();  // as every frame does; the bites' messages are part of the cost
    UpdateCreatures();
    benchmark::DoNotOptimize(pool);
  }
}
BENCHMARK(BM_UpdateCreatures_500DogsAmong500Grass);

void BM_UpdateCreatures_500DogsBeside500GrassOutOfReach(benchmark::State& state) {
  DogsBesideGrassOutOfReach();
  for (auto _ : state) {
    std::copy(std::begin(dogsBesideGrass), std::end(dogsBesideGrass), std::begin(pool));
    UpdateCreatures();
    benchmark::DoNotOptimize(pool);
  }
}
BENCHMARK(BM_UpdateCreatures_500DogsBeside500GrassOutOfReach);

void BM_DrawCreatures_1000RootedGrass(benchmark::State& state) {
  RootedGrassOnly();
  for (auto _ : state) {
    KitDrawRect(0, 0, kScreenWidth, kScreenHeight, KitMakeColor(255, 255, 255), true);
    DrawCreatures();
  }
}
BENCHMARK(BM_DrawCreatures_1000RootedGrass);

void BM_DrawSprite_1000Creatures(benchmark::State& state) {
  for (auto _ : state) {
    for (int i = 0; i < kPoolSize; i++)
      KitDrawSprite((i * 37) % 608, 100 + (i * 13) % 330, creatureSprite, true);
  }
}
BENCHMARK(BM_DrawSprite_1000Creatures);

void BM_FillScreen(benchmark::State& state) {
  for (auto _ : state)
    KitDrawRect(0, 0, kScreenWidth, kScreenHeight, KitMakeColor(255, 255, 255), true);
}
BENCHMARK(BM_FillScreen);

// The frame's conversion to the window's 32-bit pixels, at 1x and 2x, against the floor of
// writing that many bytes at all (a copy of a ready 32-bit frame).
void BM_Convert565(benchmark::State& state) {
  int scale = static_cast<int>(state.range(0));
  static std::uint16_t source[kScreenWidth * kScreenHeight];
  std::vector<std::uint32_t> target(static_cast<std::size_t>(kScreenWidth) * kScreenHeight * scale *
                                    scale);
  Surface565 in{source, kScreenWidth, kScreenHeight, kScreenWidth};
  for (auto _ : state) {
    Convert565Scaled({16, 8, 0, 0}, in, target.data(), kScreenWidth * scale, kScreenWidth * scale,
                     kScreenHeight * scale, scale);
    benchmark::DoNotOptimize(target.data());
  }
}
BENCHMARK(BM_Convert565)->Arg(1)->Arg(2);

void BM_CopyOf32BitFrame(benchmark::State& state) {
  int scale = static_cast<int>(state.range(0));
  std::size_t size = static_cast<std::size_t>(kScreenWidth) * kScreenHeight * scale * scale;
  std::vector<std::uint32_t> source(size, 0xFFFFFF), target(size);
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), size * sizeof(std::uint32_t));
    benchmark::DoNotOptimize(target.data());
  }
}
BENCHMARK(BM_CopyOf32BitFrame)->Arg(1)->Arg(2);

void BM_Present_Empty(benchmark::State& state) {
  for (auto _ : state) {
    KitClearMessages();
    KitPresent();
  }
}
BENCHMARK(BM_Present_Empty);

void BM_Print_500Messages(benchmark::State& state) {
  for (auto _ : state) {
    KitClearMessages();
    for (int i = 0; i < 500; i++)
      KitPrint("犬ペムル(%d)は草ペムル(%d)に攻撃！\n", i * 2, 999 - i);
  }
}
BENCHMARK(BM_Print_500Messages);

// 30 message lines over a white screen: the same lines every frame (0), a new set every frame
// (1), or drawn whole every frame (2).
void BM_Present_30Lines(benchmark::State& state) {
  KitTestShowEveryFrame(state.range(0) == 2);
  int frame = 0;
  for (auto _ : state) {
    KitClearMessages();
    KitDrawRect(0, 0, kScreenWidth, kScreenHeight, KitMakeColor(255, 255, 255), true);
    int shift = state.range(0) == 1 ? frame++ % 2 : 0;
    for (int i = 0; i < 30; i++)
      KitPrint("犬ペムル(%d)は草ペムル(%d)に攻撃！\n", i * 2 + shift, 999 - i);
    KitPresent();
  }
  KitTestShowEveryFrame(false);
}
BENCHMARK(BM_Present_30Lines)->ArgName("same0new1whole2")->Arg(0)->Arg(1)->Arg(2);

void BM_Present_500PrintsShowing30Lines(benchmark::State& state) {
  for (auto _ : state) {
    KitClearMessages();
    for (int i = 0; i < 500; i++)
      KitPrint("犬ペムル(%d)は草ペムル(%d)に攻撃！\n", i * 2, 999 - i);
    KitPresent();
  }
}
BENCHMARK(BM_Present_500PrintsShowing30Lines);

// A whole frame of 500 biting dogs among 500 grass on their stems: 1000 sprites, 500 stems,
// 500 messages of which 30 lines show, and the frame's upload and present.
// Drawn where it changed (0) or drawn and shown whole (1).
void BM_WholeFrame_DogsAmongGrass(benchmark::State& state) {
  DogsAmongGrass();
  KitTestShowEveryFrame(state.range(0) != 0);
  for (auto _ : state)
    benchmark::DoNotOptimize(RunFrame());
  KitTestShowEveryFrame(false);
}
BENCHMARK(BM_WholeFrame_DogsAmongGrass)->Arg(0)->Arg(1);

// The pile that grass poured at one spot makes: the game's own steps with a birth at the pointer
// every frame, as holding the left button there gives, for `frames` frames; `next` is the pool
// one frame later, so that frames alternating between the two each change as a frame of pouring
// changes the last one.
struct PileState {
  Creature pool[kPoolSize];
  double frameCounter;
};
PileState pileThen, pileNext;

void PourAtOneSpot(int frames) {
  ClearPool();
  frameCounter = 0;
  selectedKind = FallingGrass;
  auto step = [] {
    KitClearMessages();
    for (int slot = 0; slot < kPoolSize; slot++) {
      if (pool[slot].kind != Empty) continue;
      pool[slot] = Creature{500,
                            creatureSprite,
                            320,
                            200,
                            200,
                            static_cast<std::int32_t>(frameCounter),
                            2 * KitRandom(1) - 1,
                            KitMakeColor(0, 127, 0),
                            FallingGrass,
                            KitRandom(400)};
      break;
    }
    UpdateCreatures();
    frameCounter += 1.0;
  };
  for (int f = 0; f < frames; f++)
    step();
  std::copy(std::begin(pool), std::end(pool), std::begin(pileThen.pool));
  pileThen.frameCounter = frameCounter;
  step();
  std::copy(std::begin(pool), std::end(pool), std::begin(pileNext.pool));
  pileNext.frameCounter = frameCounter;
}

// A whole frame of the pile poured at one spot: still growing after 300 frames (5 s), at its
// steady size after 1500 (25 s); no button is held, so no birth or its message comes.
void BM_WholeFrame_PileAtOneSpot(benchmark::State& state) {
  PourAtOneSpot(static_cast<int>(state.range(0)));
  bool next = false;
  for (auto _ : state) {
    const PileState& from = next ? pileNext : pileThen;
    std::copy(std::begin(from.pool), std::end(from.pool), std::begin(pool));
    frameCounter = from.frameCounter;
    next = !next;
    benchmark::DoNotOptimize(RunFrame());
  }
}
BENCHMARK(BM_WholeFrame_PileAtOneSpot)->ArgName("frames")->Arg(300)->Arg(1500);

// A whole frame with the longest bite scan and no messages.
void BM_WholeFrame_DogsBesideGrass(benchmark::State& state) {
  DogsBesideGrassOutOfReach();
  for (auto _ : state) {
    std::copy(std::begin(dogsBesideGrass), std::end(dogsBesideGrass), std::begin(pool));
    benchmark::DoNotOptimize(RunFrame());
  }
}
BENCHMARK(BM_WholeFrame_DogsBesideGrass);

// A whole idle frame (no creatures, the pointer resting), blinks included: unchanged frames
// skipped (0) or shown all the same (1).
void BM_WholeFrame_Idle(benchmark::State& state) {
  ClearPool();
  KitTestShowEveryFrame(state.range(0) != 0);
  for (auto _ : state)
    benchmark::DoNotOptimize(RunFrame());
  KitTestShowEveryFrame(false);
}
BENCHMARK(BM_WholeFrame_Idle)->Arg(0)->Arg(1);

// What telling an unchanged frame by its pixels would cost instead of by its drawing calls: a
// compare of the back buffer with a copy of the last one shown (and the copy, when it changed).
void BM_CompareBackBuffers(benchmark::State& state) {
  std::vector<std::uint16_t> back(640 * 480, 0xFFFF), shown(640 * 480, 0xFFFF);
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::memcmp(back.data(), shown.data(), back.size() * 2));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CompareBackBuffers);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  char dir[] = "/tmp/quillomarsh-bench-XXXXXX";
  if (mkdtemp(dir) == nullptr || chdir(dir) != 0) return 1;
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("XDG_RUNTIME_DIR", dir, 1);
  KitSetWindowTitle("Quillomarsh benchmark");
  KitSetScreenMode(kScreenWidth, kScreenHeight, kScreenBits, kRefreshHz);
  if (KitInit() != 0 || KitSetDrawTargetBack() != 0) return 1;
  KitTestSetPacing(false);
  std::string sprite = std::string(ASSETS_DIR) + "/ubo1.jpg";
  creatureSprite = KitLoadSprite(sprite.c_str());
  cursorSprite = blinkSprite = grabSprite =
      KitLoadSprite((std::string(ASSETS_DIR) + "/ubo3.jpg").c_str());
  benchmark::RunSpecifiedBenchmarks();
  KitEnd();
  std::system((std::string("rm -rf ") + dir).c_str());
  return 0;
}
