// KitRandom for every kit.
#include "platform/core/random.h"

#include <chrono>
#include <cstdint>
#include <random>

#include "platform/kit.h"

namespace {

std::mt19937 generator;

}  // namespace

std::uint64_t SeedKitRandom() {
  auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
  auto seed = static_cast<std::uint64_t>(now);
  SeedKitRandomFrom(seed);
  return seed;
}

// seed_seq's mixing and the generator's seeding from it are the standard's own, the same in every
// standard library.
void SeedKitRandomFrom(std::uint64_t seed) {
  std::seed_seq words{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32)};
  generator.seed(words);
}

void SeedKitRandomWith(unsigned seed) {
  generator.seed(seed);
}

int KitRandom(int n) {
  if (n <= 0) return 0;
  // Unbiased by rejection, written out rather than std::uniform_int_distribution, whose
  // algorithm each standard library chooses: a seeded run must draw the same numbers on every
  // kit and compiler, WebAssembly's included.
  std::uint32_t range = static_cast<std::uint32_t>(n) + 1;
  std::uint32_t limit =
      0xFFFFFFFFu - (0xFFFFFFFFu % range + 1) % range;  // a multiple of range, less 1
  std::uint32_t value;
  do {
    value = static_cast<std::uint32_t>(generator());
  } while (value > limit);
  return static_cast<int>(value % range);
}
