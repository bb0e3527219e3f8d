// The SDL kit's watch over the calls into SDL that may never come back before the first frame:
// past a bound, the program says why it cannot start and ends, rather than hang silently.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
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

// The watch's state, shared with its thread: written before the thread starts, or under `mutex`.
std::mutex mutex;
std::condition_variable wake;
bool returned = false;  // the call watched came back
std::thread watcher;
// What the thread writes if the call never comes back, made before it starts: the thread only
// writes bytes and ends the process, which is safe whatever SDL is in the middle of.
char logText[600];       // the log's lines, but for their time stamp
char toldLine[900];      // the line for stderr
std::size_t toldLength;  // its bytes
// Where the watch began, on the log's clock and on the thread's, to stamp the log's lines.
double startSeconds = 0;
std::chrono::steady_clock::time_point startTime;

// The log's lines, stamped now, to its file; then stderr's; then the end.
[[noreturn]] void SayAndEnd() {
  auto waited = std::chrono::steady_clock::now() - startTime;
  long long millis = static_cast<long long>(startSeconds * 1000) +
                     std::chrono::duration_cast<std::chrono::milliseconds>(waited).count();
  char stamp[kLogStampBytes];
  std::size_t stampLength = FormatLogStamp(millis, stamp);
  char lines[2 * sizeof stamp + sizeof logText];
  std::size_t length = 0;
  for (const char* text = logText; *text != '\0';) {  // each line of logText gets the stamp
    const char* end = std::strchr(text, '\n');
    std::size_t textLength =
        end != nullptr ? static_cast<std::size_t>(end - text) + 1 : std::strlen(text);
    std::memcpy(lines + length, stamp, stampLength);
    std::memcpy(lines + length + stampLength, text, textLength);
    length += stampLength + textLength;
    text += textLength;
  }
  BackendWriteLogFile(lines, length);
  ssize_t written = write(STDERR_FILENO, toldLine, toldLength);
  (void)written;
  _exit(kExitCannotStart);
}

void Watch() {
  std::unique_lock<std::mutex> lock(mutex);
  auto deadline = startTime + std::chrono::seconds(kStartCallSeconds);
  if (!wake.wait_until(lock, deadline, [] { return returned; })) SayAndEnd();
}

}  // namespace

StartCallWatch::StartCallWatch(const char* what) {
  // The lines as the log and TellUser write them; the log's earlier lines are in its file
  // already (each is written whole as it is logged).
  std::snprintf(logText, sizeof logText, "%s (waited %d s)%sstart-up failed%s", what,
                kStartCallSeconds, kLogLineEnd, kLogLineEnd);
  int told = std::snprintf(toldLine, sizeof toldLine, "%s: cannot start: %s (waited %d s)\n",
                           Settings().title, what, kStartCallSeconds);
  toldLength = told < 0 ? 0 : std::min(static_cast<std::size_t>(told), sizeof toldLine - 1);
  startSeconds = LogSeconds();
  startTime = std::chrono::steady_clock::now();
  returned = false;
  // The thread takes no signal: the program's own (SIGTERM, SIGHUP) stay with the main thread.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  watcher = std::thread(Watch);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

StartCallWatch::~StartCallWatch() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    returned = true;
  }
  wake.notify_one();
  watcher.join();
}

}  // namespace sdlkit
