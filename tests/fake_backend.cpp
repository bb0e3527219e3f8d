// A kit backend for testing the shared core: a scripted window system, a clock that moves only
// when told, and a log file in memory.
#include "fake_backend.h"

#include <algorithm>
#include <cstdio>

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
int repaints = 0;
std::function<void()> onShow = [] {};
std::function<void()> onRepaint = [] {};
std::vector<std::string> overlayDrawn;
std::string failingStep;
bool lockHeld = false;
bool windowOpen = false;
bool focusedWhenShown = true;
std::function<void()> onOpenWindow = [] {};
std::function<bool(const char*, Rgb565Image&)> spriteFile = [](const char*, Rgb565Image&) {
  return false;
};
std::vector<std::string> logFolders;
std::string stateFolder;
std::string dataFolder;
std::vector<std::string> toldUser;

}  // namespace backend

extern const char kLogLineEnd[] = "\n";

bool OpenLogFile(const char* folder) {
  const auto& allowed = backend::logFolders;
  if (!allowed.empty() && std::find(allowed.begin(), allowed.end(), folder) == allowed.end())
    return false;
  backend::logFile.clear();
  backend::logFileOpen = true;
  return true;
}

bool BackendUserStateFolder(char* folder, std::size_t size) {
  if (backend::stateFolder.empty()) return false;
  std::snprintf(folder, size, "%s", backend::stateFolder.c_str());
  return true;
}

void BackendTellUser(const char* line) {
  backend::toldUser.emplace_back(line);
}

bool BackendInstalledDataFolder(char* folder, std::size_t size) {
  if (backend::dataFolder.empty()) return false;
  std::snprintf(folder, size, "%s", backend::dataFolder.c_str());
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

void BackendDrawOverlay(const OverlayText& lines) {
  backend::overlayDrawn.clear();
  for (int row = 0; row < lines.count; row++)
    backend::overlayDrawn.emplace_back(OverlayRow(lines, row).text);
}
void BackendShowFrame(bool) {
  backend::shownFrames++;
  backend::onShow();
}
void BackendShowLastFrame() {
  backend::repaints++;
  backend::onRepaint();
}
double BackendNow() {
  return backend::clock;
}
void BackendSleepUntil(double seconds) {
  if (seconds > backend::clock) backend::clock = seconds;
}
SingleCopy BackendTakeSingleCopy(char* note, std::size_t noteSize) {
  if (backend::failingStep == "lock") return SingleCopy::Refused;
  if (backend::failingStep == "no lock") {
    std::snprintf(note, noteSize, "no folder for the lock");
    return SingleCopy::Unavailable;
  }
  backend::lockHeld = true;
  return SingleCopy::Taken;
}
const char* BackendName() {
  return "scripted";
}
bool BackendOpenWindow() {
  backend::windowOpen = true;  // half-open: what a failed step leaves must be released
  backend::onOpenWindow();
  if (backend::failingStep == "window") {
    Log("cannot open the window: scripted");
    return false;
  }
  return true;
}
void BackendOpenOverlayFont() {}
void BackendShowWindow() {
  Core().focused = backend::focusedWhenShown;
}
void BackendShutdown() {
  backend::windowOpen = false;
}
void BackendReleaseSingleCopy() {
  backend::lockHeld = false;
}

namespace {

Rgb565Image pendingSprite;  // what the next decode gives

}  // namespace

// A file that passes the structure check: a grey frame of the picture's size, Huffman tables of
// one code each, and a scan of two bits a block (no difference, end of block); its decoding
// gives the picture backend::spriteFile made.
SpriteFileRead ReadSpriteFile(const char* path, long, std::vector<unsigned char>& bytes, long long&,
                              char* detail, std::size_t detailSize) {
  pendingSprite = Rgb565Image{};
  if (!backend::spriteFile(path, pendingSprite)) {
    std::snprintf(detail, detailSize, "No such file or directory");
    return SpriteFileRead::Missing;
  }
  int width = pendingSprite.width, height = pendingSprite.height;
  auto byte = [](int value) { return static_cast<unsigned char>(value); };
  bytes = {0xFF,
           0xD8,
           0xFF,
           0xC4,
           0x00,
           38,
           0x00,
           1,
           0,
           0,
           0,
           0,
           0,
           0,
           0,
           0,
           0,
           0,
           0,
           0,
           0,
           0,
           0,
           0x00,  // DC: "0" is 0
           0x10,
           1,
           0,
           0,
           0,
           0,
           0,
           0,
           0,
           0,
           0,
           0,
           0,
           0,
           0,
           0,
           0,
           0x00,  // AC: "0" ends a block
           0xFF,
           0xC0,
           0x00,
           0x0B,
           0x08,
           byte(height >> 8),
           byte(height & 255),
           byte(width >> 8),
           byte(width & 255),
           0x01,
           0x01,
           0x11,
           0x00,
           0xFF,
           0xDA,
           0x00,
           0x08,
           0x01,
           0x01,
           0x00,
           0x00,
           0x3F,
           0x00};
  long long blocks = static_cast<long long>((width + 7) / 8) * ((height + 7) / 8);
  long long bits = 2 * blocks;
  bytes.insert(bytes.end(), static_cast<std::size_t>(bits / 8), 0x00);
  if (bits % 8 != 0) bytes.push_back(byte(0xFF >> (bits % 8)));  // padded with ones
  bytes.insert(bytes.end(), {0xFF, 0xD9});
  return SpriteFileRead::Read;
}

bool DecodeSpriteJpeg(const unsigned char*, std::size_t, Rgb565Image& image, char*, std::size_t) {
  image = pendingSprite;
  return true;
}
