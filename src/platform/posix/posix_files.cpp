// Reading a sprite or replay file on POSIX systems: only regular files, without blocking on
// anything else.
#include "platform/posix/posix_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

int opened = -1;  // the file open to read, if one is

}  // namespace

FileOpened OpenRegularFile(const char* path, int flags, int& fd, long long& size, char* why,
                           std::size_t whySize) {
  // The 0666 mode, cut by the umask, counts only when `flags` holds O_CREAT, as for a recording;
  // O_NOCTTY keeps a terminal from becoming the controlling one.
  fd = open(path, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    // Taken before the calls below can change errno; ENOTDIR means that a parent in the path is
    // not a folder.
    bool missing = errno == ENOENT || errno == ENOTDIR;
    std::snprintf(why, whySize, "%s", std::strerror(errno));
    return missing ? FileOpened::Missing : FileOpened::CannotOpen;
  }
  struct stat status;
  // Checks the descriptor, not the path, so a file swapped in later cannot pass; `why` stays
  // unwritten on this refusal.
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    // BackendOpenToRead passes `opened` itself as `fd`, so a stale number here would be closed
    // again later.
    fd = -1;
    return FileOpened::NotRegular;
  }
  size = static_cast<long long>(status.st_size);
  return FileOpened::Opened;
}

std::size_t ReadSome(int fd, unsigned char* bytes, std::size_t size) {
  for (;;) {
    ssize_t n = fd < 0 ? 0 : read(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    return n < 0 ? 0 : static_cast<std::size_t>(n);
  }
}

FileOpened BackendOpenToRead(const char* path, long long& size, char* detail,
                             std::size_t detailSize) {
  // Must come first, as the open overwrites `opened` and would leak the earlier descriptor.
  BackendCloseOpened();
  return OpenRegularFile(path, O_RDONLY, opened, size, detail, detailSize);
}

std::size_t BackendReadOpened(unsigned char* bytes, std::size_t size) {
  return ReadSome(opened, bytes, size);
}

void BackendCloseOpened() {
  if (opened >= 0) close(opened);
  opened = -1;
}
