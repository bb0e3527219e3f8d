// The null kit: every backend call of backend.h with no window, no input and no files, the
// template a new port starts from. The program runs on it for kFrames frames at the core's 60 a
// second, drawing into memory, then ends as if its window had been closed.
// What it leaves out: a window and its events (it is always focused, never minimised or
// uncovered), input (the pointer rests at 0,0 with no button held), sprite files (every sprite
// is refused), a log file (lines go nowhere), a system face (the core's own serves), a lock
// against a second copy, waiting for a display (the core's clock paces it), a command line
// (it has no options) and a file to record to.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/core/backend.h"
#include "platform/core/log.h"
#include "platform/core/settings.h"

namespace {

constexpr unsigned long long kFrames = 120;

using Clock = std::chrono::steady_clock;
const Clock::time_point clockStart = Clock::now();

std::uint16_t backPixels[640 * 480];  // the back buffer: there is nothing to show it on

}  // namespace

// --- Start-up -------------------------------------------------------------------------------

SingleCopy BackendTakeSingleCopy(char* note, std::size_t noteSize) {
  std::snprintf(note, noteSize, "the null kit has nothing to hold");
  return SingleCopy::Unavailable;
}

const char* BackendName() {
  return "null";
}

bool BackendOpenWindow(Surface565& back) {
  if (Settings().width * Settings().height > 640 * 480) {
    Log("the null kit's screen is at most 640 x 480");
    return false;
  }
  back = {backPixels, Settings().width, Settings().height, Settings().width};
  CoreWindowSized(Settings().width, Settings().height);
  return true;
}

bool BackendSystemOverlayFace(char*, std::size_t) {
  return false;  // the core's own face serves
}

bool BackendShowWindow() {
  CoreWindowEvent(WindowEvent::FocusGained);
  return true;
}

// --- The frame loop ---------------------------------------------------------------------------

void BackendPollEvents() {
  if (Core().presents >= kFrames) CoreWindowEvent(WindowEvent::Closed);
}

bool BackendWaitForEvent() {
  return false;  // nothing will ever come
}

bool BackendPut(const Surface565&, const ScreenPlace&, const RectList&, bool) {
  return true;  // nothing to put it on
}

double BackendNow() {
  return std::chrono::duration<double>(Clock::now() - clockStart).count();
}

void BackendSleepUntil(double seconds) {
  std::this_thread::sleep_until(clockStart + std::chrono::duration_cast<Clock::duration>(
                                                 std::chrono::duration<double>(seconds)));
}

void BackendShutdown() {}  // nothing was opened

void BackendReleaseSingleCopy() {}

// --- Log and sprite files: none -------------------------------------------------------------

extern const char kLogLineEnd[] = "\n";

bool BackendOpenLogFile(const char*) {
  return false;
}

void BackendWriteLogFile(const char*, std::size_t) {}
void BackendCloseLogFile() {}

bool BackendUserStateFolder(char*, std::size_t) {
  return false;
}

// A port tells the user (a failed start, missing sprites, no log) on whatever error stream its
// system has.
void BackendTellUser(const char* line) {
  std::fprintf(stderr, "%s\n", line);
}

bool BackendInstalledDataFolder(char*, std::size_t) {
  return false;
}

bool BackendIsCurrentDirectory(const char*) {
  return false;
}

FileOpened BackendOpenToRead(const char*, long long&, char* detail, std::size_t detailSize) {
  std::snprintf(detail, detailSize, "the null kit reads no files");
  return FileOpened::CannotOpen;
}

std::size_t BackendReadOpened(unsigned char*, std::size_t) {
  return 0;
}

void BackendCloseOpened() {}

void BackendCommandLine(int& count, const char* const*& words) {
  count = 0;
  words = nullptr;
}

void BackendWriteOut(const char* text) {
  std::fputs(text, stdout);
}

FileOpened BackendOpenRecording(const char*, long long&, char* why, std::size_t whySize) {
  std::snprintf(why, whySize, "the null kit writes no files");
  return FileOpened::CannotOpen;
}

std::size_t BackendReadRecording(unsigned char*, std::size_t) {
  return 0;
}

std::size_t BackendWriteRecording(const unsigned char*, std::size_t, char* why,
                                  std::size_t whySize) {
  std::snprintf(why, whySize, "the null kit writes no files");
  return 0;
}

bool BackendCutRecording(long long) {
  return false;
}

void BackendCloseRecording() {}

// --- Input: none ------------------------------------------------------------------------------

KitPointer BackendReadPointer() {
  return {0, 0};
}

int BackendReadButtons() {
  return 0;
}

void BackendExit(int code) {
  std::exit(code);
}
