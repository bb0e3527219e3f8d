// Reading a sprite file on POSIX systems: only regular files, without blocking on anything else.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/core/backend.h"
#include "platform/core/image/sprite_file.h"

FileRead BackendReadFile(const char* path, long maxBytes, std::vector<unsigned char>& bytes,
                         long long& size, char* detail, std::size_t detailSize) {
  // O_NONBLOCK so that a FIFO under the sprite's name cannot stall the program at open.
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    bool missing = errno == ENOENT || errno == ENOTDIR;
    std::snprintf(detail, detailSize, "%s", std::strerror(errno));
    return missing ? FileRead::Missing : FileRead::CannotOpen;
  }
  struct stat status;
  FileRead result = FileRead::Read;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    result = FileRead::NotRegular;
  } else if (status.st_size > maxBytes) {
    size = static_cast<long long>(status.st_size);
    result = FileRead::TooLarge;
  } else {
    bytes.resize(static_cast<std::size_t>(status.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
      ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    if (got == 0) result = FileRead::Empty;
  }
  close(fd);
  return result;
}
