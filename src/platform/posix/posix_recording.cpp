// The file a session is recorded to, on POSIX systems: appended as the game goes, and cut back to
// its last whole write where one fails (a full disk), so that what it holds still plays.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/core/backend.h"

namespace {

int recording = -1;  // the file's descriptor while one is open
off_t whole = 0;     // the bytes of its writes that went whole

}  // namespace

bool BackendOpenRecording(const char* path, char* why, std::size_t whySize) {
  BackendCloseRecording();
  recording = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  if (recording < 0) {
    std::snprintf(why, whySize, "%s", std::strerror(errno));
    return false;
  }
  struct stat status;
  if (fstat(recording, &status) != 0 || !S_ISREG(status.st_mode)) {
    std::snprintf(why, whySize, "not a regular file");
    BackendCloseRecording();
    return false;
  }
  whole = 0;
  return true;
}

bool BackendWriteRecording(const unsigned char* bytes, std::size_t size, char* why,
                           std::size_t whySize) {
  if (recording < 0) {
    std::snprintf(why, whySize, "the file is not open");
    return false;
  }
  std::size_t written = 0;
  while (written < size) {
    ssize_t n = write(recording, bytes + written, size - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      std::snprintf(why, whySize, "%s", n < 0 ? std::strerror(errno) : "nothing could be written");
      // What went of this write is taken back: the file ends at a whole block again.
      if (ftruncate(recording, whole) == 0) lseek(recording, whole, SEEK_SET);
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  whole += static_cast<off_t>(size);
  return true;
}

void BackendCloseRecording() {
  if (recording >= 0) close(recording);
  recording = -1;
}
