// The file a session is recorded to, on POSIX systems: opened without emptying it or waiting on
// it, and written, read and cut as the core asks (replay/recording_file.cpp).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/core/backend.h"
#include "platform/posix/posix_files.h"

namespace {

int recording = -1;  // the file's descriptor while one is open

}  // namespace

FileOpened BackendOpenRecording(const char* path, long long& size, char* why, std::size_t whySize) {
  BackendCloseRecording();
  // Neither O_TRUNC (the core looks first) nor a wait: O_NONBLOCK opens a FIFO at once, to be
  // refused.
  int fd = -1;
  FileOpened opened = OpenRegularFile(path, O_RDWR | O_CREAT, fd, size, why, whySize);
  if (opened != FileOpened::Opened) return opened;
  // Writes wait for the disk as usual.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  recording = fd;
  return FileOpened::Opened;
}

std::size_t BackendReadRecording(unsigned char* bytes, std::size_t size) {
  return ReadSome(recording, bytes, size);
}

std::size_t BackendWriteRecording(const unsigned char* bytes, std::size_t size, char* why,
                                  std::size_t whySize) {
  if (recording < 0) {
    std::snprintf(why, whySize, "the file is not open");
    return 0;
  }
  for (;;) {
    ssize_t n = write(recording, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n > 0) return static_cast<std::size_t>(n);
    std::snprintf(why, whySize, "%s", n < 0 ? std::strerror(errno) : "nothing could be written");
    return 0;
  }
}

bool BackendCutRecording(long long size) {
  return recording >= 0 && ftruncate(recording, static_cast<off_t>(size)) == 0 &&
         lseek(recording, static_cast<off_t>(size), SEEK_SET) == static_cast<off_t>(size);
}

void BackendCloseRecording() {
  if (recording >= 0) close(recording);
  recording = -1;
}
