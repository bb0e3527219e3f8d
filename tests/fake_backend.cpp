// A kit backend for testing the shared core: a scripted window system, a clock that moves only
// when told, and a log file in memory.
#include "fake_backend.h"

#include "platform/core/kit_core.h"
#include "platform/core/kit_log.h"
#include "platform/core/sprite_file.h"

namespace backend {

std::string logFile;
bool logFileOpen = false;
std::function<bool()> waitForEvent = [] { return true; };
int waits = 0;
double clock = 0;
int shownFrames = 0;

}  // namespace backend

extern const char kLogLineEnd[] = "\n";

bool OpenLogFile() {
  backend::logFile.clear();
  backend::logFileOpen = true;
  return true;
}

void WriteLogFile(const char* line, std::size_t length) {
  backend::logFile.append(line, length);
}

void CloseLogFile() {
  backend::logFileOpen = false;
}

void BackendPollEvents() {}

bool BackendWaitForEvent() {
  backend::waits++;
  return backend::waitForEvent();
}

void BackendDrawOverlay(const OverlayText&) {}
void BackendShowFrame(bool) {
  backend::shownFrames++;
}
void BackendShowBlank() {
  backend::clock += 1.0 / 60;  // a display that holds 60 Hz
}
double BackendNow() {
  return backend::clock;
}
void BackendSleepUntil(double seconds) {
  if (seconds > backend::clock) backend::clock = seconds;
}
void BackendShutdown() {}
void BackendReleaseSingleCopy() {}

SpriteFileRead ReadSpriteFile(const char*, long, std::vector<unsigned char>&, long long&,
                              char* detail, std::size_t detailSize) {
  std::snprintf(detail, detailSize, "No such file or directory");
  return SpriteFileRead::CannotOpen;
}

bool DecodeSpriteJpeg(const unsigned char*, std::size_t, Rgb565Image&, char*, std::size_t) {
  return false;
}
