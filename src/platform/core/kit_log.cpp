// The log's lines: time stamp, text, line ending, and the cap on the whole.
#include "kit_log.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "kit_core.h"

namespace {

// A long session of pauses cannot fill the disk.
constexpr std::size_t kLogLimitBytes = 1024 * 1024;

bool logOpen = false;
std::size_t logBytes = 0;
std::chrono::steady_clock::time_point logStart;
char logFolder[1024] = "";  // where the log is, when not in the current directory
char lastLine[1024] = "";   // for a start-up that fails: its reason, told on stderr too

}  // namespace

void OpenLog() {
  logFolder[0] = '\0';
  logOpen = OpenLogFile("");
  if (!logOpen && BackendUserStateFolder(logFolder, sizeof logFolder))
    logOpen = OpenLogFile(logFolder);
  if (!logOpen) logFolder[0] = '\0';
  logBytes = 0;
  logStart = std::chrono::steady_clock::now();
}

const char* LogFolder() {
  return logFolder;
}

const char* LastLogLine() {
  return lastLine;
}

void CloseLog() {
  if (logOpen) CloseLogFile();
  logOpen = false;
}

void Log(const char* format, ...) {
  char line[1024];
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - logStart).count();
  int prefix = std::snprintf(line, sizeof line, "%9.3f  ", seconds);
  std::size_t ending = std::strlen(kLogLineEnd);
  std::size_t room = sizeof line - ending - 1;  // a long line is cut, its ending kept
  va_list arguments;
  va_start(arguments, format);
  int body = std::vsnprintf(line + prefix, room - prefix, format, arguments);
  va_end(arguments);
  std::size_t length = prefix + (body < 0 ? 0 : static_cast<std::size_t>(body));
  if (length > room - 1) length = room - 1;
  std::memcpy(lastLine, line + prefix, length - prefix);
  lastLine[length - prefix] = '\0';
  if (!logOpen || logBytes > kLogLimitBytes) return;
  std::memcpy(line + length, kLogLineEnd, ending);
  length += ending;
  logBytes += length;
  WriteLogFile(line, length);
}
