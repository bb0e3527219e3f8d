// The standard streams, the command line and the hang-up signal of a POSIX process.
#include "platform/posix/posix_process.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace {

int wordCount = 0;                   // the command line's words after the program's name
const char* const* words = nullptr;  // kept by main, for the whole run

}  // namespace

void KeepCommandLine(int argc, const char* const* argv) {
  wordCount = argc > 1 ? argc - 1 : 0;
  words = argc > 1 ? argv + 1 : nullptr;
}

void KeptCommandLine(int& count, const char* const*& commandLine) {
  count = wordCount;
  commandLine = words;
}

void OpenClosedStandardStreams() {
  for (int stream = 0; stream <= 2; stream++) {
    if (fcntl(stream, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number: this one, as those below it are open by now.
    int null = open("/dev/null", stream == 0 ? O_RDONLY : O_WRONLY);
    if (null > 2) close(null);
  }
}

namespace {

// raise() is safe in a signal handler; whoever handles SIGTERM (SDL, which then sends its quit
// event) does the rest.
void OnHangup(int) {
  raise(SIGTERM);
}

}  // namespace

void EndOnHangupAsOnTerminate() {
  struct sigaction action = {};
  if (sigaction(SIGHUP, nullptr, &action) != 0 || action.sa_handler == SIG_IGN) return;
  action = {};
  action.sa_handler = OnHangup;
  sigemptyset(&action.sa_mask);
  sigaction(SIGHUP, &action, nullptr);
}
