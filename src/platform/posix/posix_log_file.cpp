// The log file on POSIX systems, the user's state folder it falls back to, whether the current
// directory is the program's own folder, and stderr.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/core/backend.h"
#include "platform/core/log.h"

namespace {

int logFd = -1;

// Makes the folder and any missing above it, each for the user alone, as the XDG base directory
// rules ask of the folders they name; true if it is a folder now.
bool MakeFolders(const std::string& path) {
  for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
    if (mkdir(path.substr(0, at).c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

extern const char kLogLineEnd[] = "\n";

bool BackendOpenLogFile(const char* folder) {
  std::string path = std::string(folder) + "Log.txt";
  // unlink removes a symbolic link itself, never its target; O_EXCL|O_NOFOLLOW then refuses
  // anything that appeared in its place meanwhile.
  unlink(path.c_str());
  logFd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  return logFd >= 0;
}

void BackendWriteLogFile(const char* line, std::size_t length) {
  ssize_t written = write(logFd, line, length);
  (void)written;  // a log that cannot be written is not worth stopping for
}

void BackendCloseLogFile() {
  close(logFd);
  logFd = -1;
}

bool BackendUserStateFolder(char* folder, std::size_t size) {
  // $XDG_STATE_HOME counts only as an absolute path; its default is ~/.local/state.
  const char* state = std::getenv("XDG_STATE_HOME");
  const char* home = std::getenv("HOME");
  std::string path;
  if (state != nullptr && state[0] == '/')
    path = state;
  else if (home != nullptr && home[0] == '/')
    path = std::string(home) + "/.local/state";
  else
    return false;
  path += "/quillomarsh/";
  if (path.size() >= size || !MakeFolders(path)) return false;
  std::snprintf(folder, size, "%s", path.c_str());
  return true;
}

bool BackendIsCurrentDirectory(const char* folder) {
  struct stat here, there;
  return stat(".", &here) == 0 && stat(folder, &there) == 0 && S_ISDIR(there.st_mode) &&
         here.st_dev == there.st_dev && here.st_ino == there.st_ino;
}

void BackendTellUser(const char* line) {
  std::fprintf(stderr, "%s\n", line);
}
