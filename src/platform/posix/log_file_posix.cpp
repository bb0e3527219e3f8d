// The log file on POSIX systems.
#include <fcntl.h>
#include <unistd.h>

#include "platform/core/kit_core.h"
#include "platform/core/kit_log.h"

namespace {

int logFd = -1;

}  // namespace

extern const char kLogLineEnd[] = "\n";

bool OpenLogFile() {
  // unlink removes a symbolic link itself, never its target; O_EXCL|O_NOFOLLOW then refuses
  // anything that appeared in its place meanwhile.
  unlink("Log.txt");
  logFd = open("Log.txt", O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  return logFd >= 0;
}

void WriteLogFile(const char* line, std::size_t length) {
  ssize_t written = write(logFd, line, length);
  (void)written;  // a log that cannot be written is not worth stopping for
}

void CloseLogFile() {
  close(logFd);
  logFd = -1;
}
