// The per-user lock that lets only one copy of the program run at a time.
#pragma once

#include <cstddef>

constexpr int kLockHeldElsewhere = -1;  // another running copy holds the lock
constexpr int kLockUnavailable = -2;    // no lock file could be made; see the reason

// Takes the lock named after `name`, in $XDG_RUNTIME_DIR or else a per-user file in /tmp. Returns
// the open descriptor that holds it (closed, or the process ended, to release it), or one of the
// two codes above. The lock goes with the process if it dies.
int AcquireSingleCopyLock(const char* name, char* why, std::size_t whySize);
void ReleaseSingleCopyLock(int descriptor);
