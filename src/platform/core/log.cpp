// The log's lines: time stamp, text, line ending, and the cap on the whole.
#include "platform/core/log.h"

#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/core/backend.h"
#include "platform/core/settings.h"

namespace {

// A long session of pauses cannot fill the disk. Room is kept at the end for the line that says
// the log is full and for the last line of the run (its end), which is written however full.
constexpr std::size_t kLogLimitBytes = 1024 * 1024;
constexpr std::size_t kLineBytes = 1024;
constexpr std::size_t kLogEndRoom = 2 * kLineBytes;

bool logOpen = false;
bool logFull = false;  // lines past the cap are left out, but for the last one
std::size_t logBytes = 0;
std::chrono::steady_clock::time_point logStart;
char logFolder[1024] = "";       // where the log is, when not in the current directory
char ownFolder[1024] = "";       // the program's own folder, when it was started in it
char lastLine[kLineBytes] = "";  // for a start-up that fails: its reason, told on stderr too
char heldLine[kLineBytes] = "";  // the last line left out of a full log, stamp and ending too
std::size_t heldLength = 0;

}  // namespace

void OpenLog(const char* startedInOwnFolder) {
  logFolder[0] = '\0';
  bool inState = false;
  // Nothing is written into the program's own folder: an uninstall would find it there.
  std::snprintf(ownFolder, sizeof ownFolder, "%s", startedInOwnFolder);
  bool own = ownFolder[0] != '\0';
  logOpen = !own && BackendOpenLogFile("");
  if (!logOpen && BackendUserStateFolder(logFolder, sizeof logFolder)) {
    inState = true;
    logOpen = BackendOpenLogFile(logFolder);
  }
  if (!logOpen) {
    TellUser("no log can be written: not in the %s, %s%s; running without one",
             own ? "program's own folder, where it was started" : "current directory",
             inState ? "nor in " : "and there is no folder for its state",
             inState ? logFolder : "");
    logFolder[0] = '\0';
  }
  logBytes = 0;
  logFull = false;
  heldLength = 0;
  logStart = std::chrono::steady_clock::now();
}

const char* LogFolder() {
  return logFolder;
}

const char* LogOwnFolder() {
  return ownFolder;
}

const char* LastLogLine() {
  return lastLine;
}

std::size_t FormatLogStamp(long long millis, char* out) {
  char digits[24];
  std::size_t count = 0;
  unsigned long long left = millis < 0 ? 0 : static_cast<unsigned long long>(millis);
  for (; count < 4 || left > 0; left /= 10)  // at least "0.000"
    digits[count++] = static_cast<char>('0' + left % 10);
  std::size_t at = 0;
  for (; at + count + 1 < 9; at++)
    out[at] = ' ';
  while (count > 3)
    out[at++] = digits[--count];
  out[at++] = '.';
  while (count > 0)
    out[at++] = digits[--count];
  out[at++] = ' ';
  out[at++] = ' ';
  return at;
}

double LogSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - logStart).count();
}

void CloseLog() {
  if (logOpen && heldLength > 0) BackendWriteLogFile(heldLine, heldLength);
  heldLength = 0;
  if (logOpen) BackendCloseLogFile();
  logOpen = false;
}

void Log(const char* format, ...) {
  char line[kLineBytes];
  double seconds = LogSeconds();
  std::size_t prefix = FormatLogStamp(std::llround(seconds * 1000), line);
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
  if (!logOpen) return;
  std::memcpy(line + length, kLogLineEnd, ending);
  length += ending;
  if (logFull) {  // held back, in case it is the last
    std::memcpy(heldLine, line, length);
    heldLength = length;
    return;
  }
  if (logBytes + length > kLogLimitBytes - kLogEndRoom) {
    logFull = true;
    char full[200];
    std::size_t fullLength = FormatLogStamp(std::llround(seconds * 1000), full);
    int text = std::snprintf(full + fullLength, sizeof full - fullLength,
                             "the log is full (%zu KiB): further lines are left out, but for the "
                             "last one%s",
                             kLogLimitBytes / 1024, kLogLineEnd);
    fullLength += text < 0 ? 0 : static_cast<std::size_t>(text);
    BackendWriteLogFile(full, fullLength);
    logBytes += fullLength;
    std::memcpy(heldLine, line, length);
    heldLength = length;
    return;
  }
  logBytes += length;
  BackendWriteLogFile(line, length);
}

void TellUser(const char* format, ...) {
  char text[2600];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  char line[sizeof Settings().title + 2 + sizeof text];
  std::snprintf(line, sizeof line, "%s: %s", Settings().title, text);
  BackendTellUser(line);
}
