// The kit's random numbers, the same for every kit: a Mersenne Twister seeded from the clock.
#pragma once

#include <cstdint>

// Called by KitInit, so that every run differs: seeds from the clock, and returns that seed,
// which SeedKitRandomFrom takes to draw the same numbers again.
std::uint64_t SeedKitRandom();
void SeedKitRandomFrom(std::uint64_t seed);
// A fixed seed, for tests and benchmarks that want the same numbers every run (a replay takes
// its recorded seed through SeedKitRandomFrom).
void SeedKitRandomWith(unsigned seed);
