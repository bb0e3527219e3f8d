// The standard streams and the hang-up signal of a POSIX process.
#include "process_posix.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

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
