// Counting every allocation a test binary makes: link allocation_count.cpp into it.
#pragma once

// The allocations made through operator new since the binary started.
long AllocationsSoFar();
