// Opening and reading a file on POSIX systems the same way for every file the core asks for: a
// regular file alone, never waited on.
#pragma once

#include <cstddef>

#include "platform/core/backend.h"

// Opens `path` with `flags` (O_NONBLOCK among them, so that a FIFO under the name cannot stall
// the open) and keeps it only if it is a regular file: its descriptor in `fd` and its size in
// `size`. Otherwise says why in the system's words where it could not open.
FileOpened OpenRegularFile(const char* path, int flags, int& fd, long long& size, char* why,
                           std::size_t whySize);
// Reads up to `size` bytes from `fd` through interruptions: how many came, 0 at the end or on an
// error (or where `fd` is not open).
std::size_t ReadSome(int fd, unsigned char* bytes, std::size_t size);
