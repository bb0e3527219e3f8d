// Reading a sprite or replay file on POSIX systems: only regular files, without blocking on
// anything else.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/core/backend.h"

namespace {

int opened = -1;  // the file open to read, if one is

}  // namespace

FileOpened BackendOpenToRead(const char* path, long long& size, char* detail,
                             std::size_t detailSize) {
  BackendCloseOpened();
  // O_NONBLOCK so that a FIFO under the file's name cannot stall the program at open.
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    bool missing = errno == ENOENT || errno == ENOTDIR;
    std::snprintf(detail, detailSize, "%s", std::strerror(errno));
    return missing ? FileOpened::Missing : FileOpened::CannotOpen;
  }
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    return FileOpened::NotRegular;
  }
  size = static_cast<long long>(status.st_size);
  opened = fd;
  return FileOpened::Opened;
}

std::size_t BackendReadOpened(unsigned char* bytes, std::size_t size) {
  for (;;) {
    ssize_t n = opened < 0 ? 0 : read(opened, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    return n < 0 ? 0 : static_cast<std::size_t>(n);
  }
}

void BackendCloseOpened() {
  if (opened >= 0) close(opened);
  opened = -1;
}
