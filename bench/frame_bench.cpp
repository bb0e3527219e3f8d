// Benchmarks of the game's frame against the real SDL kit on SDL's dummy video driver, each scene
// built the same way every run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "app/app_state.h"
#include "app/frame_loop.h"
#include "creatures/creature.h"
#include "platform/kit.h"
#include "platform/sdl/kit_testing.h"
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

void BM_Present_30Lines(benchmark::State& state) {
  for (auto _ : state) {
    KitClearMessages();
    for (int i = 0; i < 30; i++)
      KitPrint("犬ペムル(%d)は草ペムル(%d)に攻撃！\n", i * 2, 999 - i);
    KitPresent();
  }
}
BENCHMARK(BM_Present_30Lines);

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
void BM_WholeFrame_DogsAmongGrass(benchmark::State& state) {
  DogsAmongGrass();
  for (auto _ : state)
    benchmark::DoNotOptimize(RunFrame());
}
BENCHMARK(BM_WholeFrame_DogsAmongGrass);

// A whole frame with the longest bite scan and no messages.
void BM_WholeFrame_DogsBesideGrass(benchmark::State& state) {
  DogsBesideGrassOutOfReach();
  for (auto _ : state) {
    std::copy(std::begin(dogsBesideGrass), std::end(dogsBesideGrass), std::begin(pool));
    benchmark::DoNotOptimize(RunFrame());
  }
}
BENCHMARK(BM_WholeFrame_DogsBesideGrass);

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
