// The kit's diagnostic log, "Log.txt" in the current directory, made afresh at every start.
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>

#include "kit_sdl.h"

namespace sdlkit {
namespace {

constexpr long kLogLimitBytes = 1024 * 1024;  // a long session of pauses cannot fill the disk

int logFd = -1;
long logBytes = 0;
std::uint64_t logStart = 0;

}  // namespace

void OpenLog() {
  // unlink removes a symbolic link itself, never its target; O_EXCL|O_NOFOLLOW then refuses
  // anything that appeared in its place meanwhile. Without a writable directory: no log.
  unlink("Log.txt");
  logFd = open("Log.txt", O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  logBytes = 0;
  logStart = SDL_GetPerformanceCounter();
}

void CloseLog() {
  if (logFd >= 0) close(logFd);
  logFd = -1;
}

void Log(const char* format, ...) {
  if (logFd < 0 || logBytes > kLogLimitBytes) return;
  char line[1024];
  double seconds = static_cast<double>(SDL_GetPerformanceCounter() - logStart) /
                   static_cast<double>(SDL_GetPerformanceFrequency());
  int prefix = std::snprintf(line, sizeof line, "%9.3f  ", seconds);
  va_list arguments;
  va_start(arguments, format);
  int body = std::vsnprintf(line + prefix, sizeof line - prefix - 1, format, arguments);
  va_end(arguments);
  int length = prefix + (body < 0 ? 0 : body);
  if (length > static_cast<int>(sizeof line) - 2) length = sizeof line - 2;
  line[length++] = '\n';
  logBytes += length;
  ssize_t written = write(logFd, line, static_cast<std::size_t>(length));
  (void)written;  // a log that cannot be written is not worth stopping for
}

}  // namespace sdlkit
