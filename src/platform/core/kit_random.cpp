// KitRandom for every kit.
#include "kit_random.h"

#include <chrono>
#include <random>

#include "platform/kit.h"

namespace {

std::mt19937 generator;

}  // namespace

void SeedKitRandom() {
  auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
  // Seeds from both halves of the clock count, as one unsigned holds 32 bits.
  std::seed_seq seed{static_cast<unsigned>(now), static_cast<unsigned>(now >> 32)};
  generator.seed(seed);
}

// The upper end is included: 3 gives 0 to 3; zero or less draws nothing.
int KitRandom(int n) {
  if (n <= 0) return 0;
  return std::uniform_int_distribution<int>(0, n)(generator);
}
