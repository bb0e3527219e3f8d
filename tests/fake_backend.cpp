// A kit backend for testing the shared core: a scripted window system, a clock that moves only
// when told, and a log file in memory.
#include "fake_backend.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/core/backend.h"
#include "platform/core/image/sprite_file.h"
#include "platform/core/log.h"
#include "test_jpeg.h"

namespace backend {

std::string logFile;
bool logFileOpen = false;
std::string logFileFolder;
std::function<bool()> waitForEvent = [] { return true; };
int waits = 0;
double clock = 0;
int shownFrames = 0;
int wholePuts = 0;
RectList lastPut = {};
bool lastFollowDisplay = false;
int putsWithoutPixels = 0;
std::vector<std::uint16_t> window;
bool framesHeld = false;
std::function<void()> onShow = [] {};
std::string failingStep;
bool lockHeld = false;
bool windowOpen = false;
bool focusedWhenShown = true;
std::function<void()> onOpenWindow = [] {};
Surface565 backBuffer = {};
std::function<bool(const char*, Rgb565Image&)> spriteFile = [](const char*, Rgb565Image&) {
  return false;
};
std::vector<std::string> logFolders;
std::string stateFolder;
std::string dataFolder;
std::string currentDirectory;
std::vector<std::string> toldUser;
std::function<KitPointer()> pointer = [] { return KitPointer{0, 0}; };
std::function<int()> buttons = [] { return 0; };
std::vector<std::string> commandLine;
std::string writtenOut;
std::map<std::string, std::vector<unsigned char>> files;
std::set<std::string> notRegular;
std::vector<std::string> opens;
std::size_t bytesRead = 0;
bool recordingOpen = false;
std::vector<unsigned char> recording;
std::size_t recordingRoom = SIZE_MAX;
int recordingWrites = 0;
bool tellOnStderr = false;
std::function<void()> onPoll = [] {};

}  // namespace backend

KitPointer BackendReadPointer() {
  return backend::pointer();
}

int BackendReadButtons() {
  return backend::buttons();
}

void BackendCommandLine(int& count, const char* const*& words) {
  static std::vector<const char*> pointers;
  pointers.clear();
  for (const std::string& word : backend::commandLine)
    pointers.push_back(word.c_str());
  count = static_cast<int>(pointers.size());
  words = pointers.data();
}

void BackendWriteOut(const char* text) {
  backend::writtenOut += text;
  if (backend::tellOnStderr) std::fprintf(stderr, "%s", text);
}

namespace {

std::size_t recordingRead = 0;  // where the recording's reads have got to

}  // namespace

FileOpened BackendOpenRecording(const char* path, long long& size, char* why, std::size_t whySize) {
  if (std::string(path).find("/nosuch/") != std::string::npos) {
    std::snprintf(why, whySize, "No such file or directory");
    return FileOpened::Missing;
  }
  if (backend::notRegular.count(path) != 0) return FileOpened::NotRegular;
  // What a file of that name holds is what the recording starts with.
  auto file = backend::files.find(path);
  backend::recording = file != backend::files.end() ? file->second : std::vector<unsigned char>{};
  recordingRead = 0;
  size = static_cast<long long>(backend::recording.size());
  backend::recordingOpen = true;
  return FileOpened::Opened;
}

std::size_t BackendReadRecording(unsigned char* bytes, std::size_t size) {
  std::size_t n = std::min(size, backend::recording.size() - recordingRead);
  std::copy_n(backend::recording.begin() + static_cast<long>(recordingRead), n, bytes);
  recordingRead += n;
  return n;
}

// As a disk that fills: what fits of a write goes, then nothing more.
std::size_t BackendWriteRecording(const unsigned char* bytes, std::size_t size, char* why,
                                  std::size_t whySize) {
  backend::recordingWrites++;
  std::size_t room =
      backend::recordingRoom - std::min(backend::recordingRoom, backend::recording.size());
  std::size_t n = std::min(size, room);
  if (n == 0) {
    std::snprintf(why, whySize, "No space left on device");
    return 0;
  }
  backend::recording.insert(backend::recording.end(), bytes, bytes + n);
  return n;
}

bool BackendCutRecording(long long size) {
  if (backend::failingStep == "cut") return false;
  backend::recording.resize(static_cast<std::size_t>(size));
  return true;
}

void BackendCloseRecording() {
  backend::recordingOpen = false;
}

extern const char kLogLineEnd[] = "\n";

bool BackendOpenLogFile(const char* folder) {
  const auto& allowed = backend::logFolders;
  if (!allowed.empty() && std::find(allowed.begin(), allowed.end(), folder) == allowed.end())
    return false;
  backend::logFile.clear();
  backend::logFileOpen = true;
  backend::logFileFolder = folder;
  return true;
}

bool BackendUserStateFolder(char* folder, std::size_t size) {
  if (backend::stateFolder.empty()) return false;
  std::snprintf(folder, size, "%s", backend::stateFolder.c_str());
  return true;
}

void BackendTellUser(const char* line) {
  backend::toldUser.emplace_back(line);
  if (backend::tellOnStderr) std::fprintf(stderr, "%s\n", line);
}

bool BackendIsCurrentDirectory(const char* folder) {
  return !backend::currentDirectory.empty() && backend::currentDirectory == folder;
}

bool BackendInstalledDataFolder(char* folder, std::size_t size) {
  if (backend::dataFolder.empty()) return false;
  std::snprintf(folder, size, "%s", backend::dataFolder.c_str());
  return true;
}

void BackendWriteLogFile(const char* line, std::size_t length) {
  backend::logFile.append(line, length);
}

void BackendCloseLogFile() {
  backend::logFileOpen = false;
}

void BackendPollEvents() {
  backend::onPoll();
}

bool BackendWaitForEvent() {
  // Counted before the hook runs, so a hook that reads waits finds its own call included.
  backend::waits++;
  return backend::waitForEvent();
}

bool BackendPut(const Surface565& back, const ScreenPlace& place, const RectList& rects,
                bool followDisplay) {
  backend::shownFrames++;
  backend::lastPut = rects;
  backend::lastFollowDisplay = followDisplay;
  if (back.pixels == nullptr) backend::putsWithoutPixels++;
  bool whole = rects.count == 1 && rects.rects[0].left == 0 && rects.rects[0].top == 0 &&
               rects.rects[0].width == place.windowWidth &&
               rects.rects[0].height == place.windowHeight;
  if (whole) backend::wholePuts++;
  if (!backend::framesHeld &&
      backend::window.size() == static_cast<std::size_t>(back.width) * back.height) {
    for (int i = 0; i < rects.count; i++) {
      PixelRect s = PartsOf(place, back.width, back.height, rects.rects[i]).screen;
      for (int y = s.top; y < s.top + s.height; y++) {
        for (int x = s.left; x < s.left + s.width; x++)
          backend::window[static_cast<std::size_t>(y) * back.width + x] =
              back.pixels[static_cast<std::ptrdiff_t>(y) * back.pitch + x];
      }
    }
  }
  backend::onShow();
  return !backend::framesHeld;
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
bool BackendOpenWindow(Surface565& back) {
  backend::windowOpen = true;  // half-open: what a failed step leaves must be released
  backend::onOpenWindow();
  back = backend::backBuffer;
  if (backend::failingStep == "window") {
    Log("cannot open the window: scripted");
    return false;
  }
  return true;
}
bool BackendSystemOverlayFace(char*, std::size_t) {
  return false;
}
bool BackendShowWindow() {
  if (backend::failingStep == "show") {
    Log("the window was never shown: scripted");
    return false;
  }
  Core().focused = backend::focusedWhenShown;
  return true;
}
void BackendShutdown() {
  backend::windowOpen = false;
}
void BackendReleaseSingleCopy() {
  backend::lockHeld = false;
}

namespace {

std::vector<unsigned char> opened;  // the file open to read, and how far it has been read
std::size_t openedRead = 0;
bool openedOfFiles = false;  // it is one of backend::files

}  // namespace

// A file of backend::files; else a JPEG of the picture backend::spriteFile made, which the core
// then decodes: at the best quality, with colour at full resolution, so that it decodes to nearly
// the same pixels. A picture without pixels gets a frame header saying so.
FileOpened BackendOpenToRead(const char* path, long long& size, char* detail,
                             std::size_t detailSize) {
  backend::opens.push_back(path);
  openedRead = 0;
  if (backend::notRegular.count(path) != 0) return FileOpened::NotRegular;
  openedOfFiles = false;
  if (auto file = backend::files.find(path); file != backend::files.end()) {
    opened = file->second;
    openedOfFiles = true;
    size = static_cast<long long>(opened.size());
    return FileOpened::Opened;
  }
  Rgb565Image picture;
  if (!backend::spriteFile(path, picture)) {
    std::snprintf(detail, detailSize, "No such file or directory");
    return FileOpened::Missing;
  }
  int width = std::max(picture.width, 1), height = std::max(picture.height, 1);
  opened = MakeJpeg(
      width, height, JpegKind::Rgb,
      [&](int x, int y) {
        if (picture.width == 0 || picture.height == 0) return TestRgb{0, 0, 0};
        std::uint16_t p = picture.pixels[static_cast<std::size_t>(y) * picture.width + x];
        return TestRgb{(p >> 11) << 3 | (p >> 13), ((p >> 5) & 63) << 2 | ((p >> 9) & 3),
                       (p & 31) << 3 | ((p >> 2) & 7)};
      },
      true);
  for (std::size_t i = 0; i + 8 < opened.size(); i++) {
    if (opened[i] == 0xFF && opened[i + 1] == 0xC0) {  // the frame header: height, then width
      opened[i + 5] = static_cast<unsigned char>(picture.height >> 8);
      opened[i + 6] = static_cast<unsigned char>(picture.height & 255);
      opened[i + 7] = static_cast<unsigned char>(picture.width >> 8);
      opened[i + 8] = static_cast<unsigned char>(picture.width & 255);
      break;
    }
  }
  size = static_cast<long long>(opened.size());
  return FileOpened::Opened;
}

std::size_t BackendReadOpened(unsigned char* bytes, std::size_t size) {
  std::size_t n = std::min(size, opened.size() - openedRead);
  std::copy_n(opened.begin() + static_cast<long>(openedRead), n, bytes);
  openedRead += n;
  if (openedOfFiles) backend::bytesRead += n;
  return n;
}

void BackendCloseOpened() {
  opened.clear();
  openedRead = 0;
}

void BackendExit(int code) {
  std::exit(code);
}
