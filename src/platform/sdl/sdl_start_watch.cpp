// The SDL kit's watch over the calls into SDL that may never come back before the first frame:
// past a bound, the program says why it cannot start and ends, rather than hang silently; asked
// to end meanwhile (SIGTERM, SIGINT, SIGHUP), it ends at once, saying so.
#include <semaphore.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/sdl/sdl_kit.h"

namespace sdlkit {

namespace {

// How long SDL is given to come back from starting, making the window or showing it. SDL 2's
// Wayland backend waits inside SDL_ShowWindow for the compositor's first configure of the window
// and an X server that never answers is waited for as long: a compositor does it in well under a
// second, even on a loaded machine; twenty seconds is past any of them and short of a user's
// patience.
constexpr int kStartCallSeconds = 20;
// The exit code of a start that fails (-1 from main), as for the failures the core reports.
constexpr int kExitCannotStart = 255;
// The exit code of a start the user ended: that of a quit once running (the window closed,
// SIGTERM, SIGINT or SIGHUP), which is all the user asked for.
constexpr int kExitAskedToEnd = 0;

// The signals that ask the program to end: SDL's handler turns SIGTERM and SIGINT into its quit
// event, the program's SIGHUP into SIGTERM (posix_process.h). While a watched call has not come
// back, nobody reads that event: the watch's handler goes before theirs, and they still run.
struct EndingSignal {
  int number;
  const char* name;
  struct sigaction before;  // the handler there before the watch's, which it calls and puts back
  bool taken;               // the watch's handler is in place of `before`
  char logText[600];        // the log's line, but for its time stamp, if this one ends the start
};
EndingSignal endingSignals[] = {
    {SIGTERM, "SIGTERM", {}, false, ""},
    {SIGINT, "SIGINT", {}, false, ""},
    {SIGHUP, "SIGHUP", {}, false, ""},
};

// The watch's state, shared with its thread and the signal handler: written before the thread
// starts and the handlers are in place, or atomically.
sem_t wake;  // posted by a signal caught and by the call's return; the thread waits on it
bool wakeMade = false;
std::atomic<int> endedBy{0};        // the first ending signal caught, 0 before one is
std::atomic<bool> returned{false};  // the call watched came back
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "a signal handler may only touch lock-free atomics");
std::thread watcher;
// What the thread writes if the call never comes back, made before it starts: the thread only
// writes bytes and ends the process, which is safe whatever SDL is in the middle of.
char logText[600];       // the log's lines, but for their time stamp
char toldLine[900];      // the line for stderr
std::size_t toldLength;  // its bytes
// Where the watch began, on the log's clock and on the thread's, to stamp the log's lines; and
// its bound, on the clock the thread waits by.
double startSeconds = 0;
std::chrono::steady_clock::time_point startTime;
timespec deadline = {};

// The log's lines, stamped now, to its file; then stderr's, if any; then the end.
[[noreturn]] void SayAndEnd(const char* text, const char* told, std::size_t toldBytes, int code) {
  auto waited = std::chrono::steady_clock::now() - startTime;
  long long millis = static_cast<long long>(startSeconds * 1000) +
                     std::chrono::duration_cast<std::chrono::milliseconds>(waited).count();
  char stamp[kLogStampBytes];
  std::size_t stampLength = FormatLogStamp(millis, stamp);
  char lines[2 * sizeof stamp + sizeof logText];
  std::size_t length = 0;
  while (*text != '\0') {  // each line of the text gets the stamp
    const char* end = std::strchr(text, '\n');
    std::size_t textLength =
        end != nullptr ? static_cast<std::size_t>(end - text) + 1 : std::strlen(text);
    std::memcpy(lines + length, stamp, stampLength);
    std::memcpy(lines + length + stampLength, text, textLength);
    length += stampLength + textLength;
    text += textLength;
  }
  BackendWriteLogFile(lines, length);
  if (toldBytes > 0) {
    ssize_t written = write(STDERR_FILENO, told, toldBytes);
    (void)written;
  }
  _exit(code);
}

void Watch() {
  for (;;) {
    int caught = endedBy.load();
    for (const EndingSignal& ending : endingSignals) {
      if (ending.number == caught) SayAndEnd(ending.logText, "", 0, kExitAskedToEnd);
    }
    if (returned.load()) return;
    if (sem_clockwait(&wake, CLOCK_MONOTONIC, &deadline) != 0 && errno == ETIMEDOUT &&
        endedBy.load() == 0 && !returned.load())
      SayAndEnd(logText, toldLine, toldLength, kExitCannotStart);
  }
}

// Only what is safe in a signal handler: the first signal is kept and the thread woken; then
// the handler that was there runs as it would have.
void OnEndingSignal(int number, siginfo_t* info, void* context) {
  int saved = errno;
  int none = 0;
  endedBy.compare_exchange_strong(none, number);
  sem_post(&wake);
  for (const EndingSignal& ending : endingSignals) {
    if (ending.number != number) continue;
    if ((ending.before.sa_flags & SA_SIGINFO) != 0)
      ending.before.sa_sigaction(number, info, context);
    else
      ending.before.sa_handler(number);
  }
  errno = saved;
}

// The line each ending signal would leave in the log.
void SayHowEndingSignalsEnd(const char* waitingFor) {
  for (EndingSignal& ending : endingSignals)
    std::snprintf(ending.logText, sizeof ending.logText,
                  "start-up ended by %s while waiting for %s%s", ending.name, waitingFor,
                  kLogLineEnd);
}

// The watch's handler in front of each ending signal's; one ignored (nohup) or left at its
// default (which ends the program at once) is left so.
void TakeEndingSignals() {
  for (EndingSignal& ending : endingSignals) {
    ending.taken = false;
    if (sigaction(ending.number, nullptr, &ending.before) != 0 ||
        ending.before.sa_handler == SIG_DFL || ending.before.sa_handler == SIG_IGN)
      continue;
    struct sigaction action = ending.before;
    action.sa_sigaction = OnEndingSignal;
    action.sa_flags = ending.before.sa_flags | SA_SIGINFO;
    ending.taken = sigaction(ending.number, &action, nullptr) == 0;
  }
}

void GiveBackEndingSignals() {
  for (EndingSignal& ending : endingSignals) {
    if (ending.taken) sigaction(ending.number, &ending.before, nullptr);
    ending.taken = false;
  }
}

}  // namespace

StartCallWatch::StartCallWatch(const char* what, const char* waitingFor) {
  // The lines as the log and TellUser write them; the log's earlier lines are in its file
  // already (each is written whole as it is logged).
  std::snprintf(logText, sizeof logText, "%s (waited %d s)%sstart-up failed%s", what,
                kStartCallSeconds, kLogLineEnd, kLogLineEnd);
  int told = std::snprintf(toldLine, sizeof toldLine, "%s: cannot start: %s (waited %d s)\n",
                           Settings().title, what, kStartCallSeconds);
  toldLength = told < 0 ? 0 : std::min(static_cast<std::size_t>(told), sizeof toldLine - 1);
  startSeconds = LogSeconds();
  startTime = std::chrono::steady_clock::now();
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += kStartCallSeconds;
  SayHowEndingSignalsEnd(waitingFor);
  if (!wakeMade) wakeMade = sem_init(&wake, 0, 0) == 0;
  if (!wakeMade) {  // never on Linux: its errors are for a count too large or a shared one
    Log("the start's calls into SDL go unwatched: no semaphore to wait on");
    return;
  }
  while (sem_trywait(&wake) == 0) {
    // what an earlier watch was woken by and did not wait for
  }
  returned = false;
  endedBy = 0;
  // The thread takes no signal: the program's own (SIGTERM, SIGHUP) stay with the main thread.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  watcher = std::thread(Watch);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  TakeEndingSignals();
}

StartCallWatch::~StartCallWatch() {
  if (!watcher.joinable()) return;
  GiveBackEndingSignals();
  returned = true;
  sem_post(&wake);
  watcher.join();
}

}  // namespace sdlkit
