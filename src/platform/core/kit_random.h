// The kit's random numbers, the same for every kit: a Mersenne Twister seeded from the clock.
#pragma once

// Called by KitInit, so that every run differs.
void SeedKitRandom();
// A fixed seed, for replaying a run exactly.
void SeedKitRandomWith(unsigned seed);
