// Single-copy lock over flock(2) on a per-user file named after the window title.
#include "platform/posix/posix_single_copy_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Only letters, digits, '.', '-' and '_' of the name reach the file name.
void SafeFileName(const char* name, char* out, std::size_t outSize) {
  std::size_t n = 0;
  for (; *name != '\0' && n + 1 < outSize; name++) {
    char c = *name;
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '.' || c == '-' || c == '_';
    out[n++] = plain ? c : '_';
  }
  out[n] = '\0';
}

bool IsOwnDirectory(const char* path) {
  struct stat status;
  return path != nullptr && path[0] == '/' && stat(path, &status) == 0 && S_ISDIR(status.st_mode) &&
         status.st_uid == getuid();
}

}  // namespace

int AcquireSingleCopyLock(const char* name, char* why, std::size_t whySize) {
  char fileName[96];
  SafeFileName(name, fileName, sizeof fileName);
  char path[512];
  const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
  if (IsOwnDirectory(runtimeDir)) {
    std::snprintf(path, sizeof path, "%s/%s.lock", runtimeDir, fileName);
  } else {
    std::snprintf(path, sizeof path, "/tmp/%s-%u.lock", fileName, static_cast<unsigned>(getuid()));
  }
  // O_NOFOLLOW and the owner check keep another user's planted file or link from standing in.
  int fd = open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  struct stat status;
  if (fd < 0 || fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != getuid()) {
    std::snprintf(why, whySize, "cannot use lock file %s: %s", path,
                  fd < 0 ? std::strerror(errno) : "not a file of this user");
    if (fd >= 0) close(fd);
    return kLockUnavailable;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int error = errno;
    close(fd);
    if (error == EWOULDBLOCK) return kLockHeldElsewhere;
    std::snprintf(why, whySize, "cannot lock %s: %s", path, std::strerror(error));
    return kLockUnavailable;
  }
  return fd;
}

void ReleaseSingleCopyLock(int descriptor) {
  if (descriptor >= 0) close(descriptor);
}
