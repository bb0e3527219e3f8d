// The web kit's files: "Log.txt" kept by the page (shown in the console and saved from the page),
// the sprites and replays fetched from the page's folder (the core decodes them), the session's
// recording handed to the page for its Save replay, and the command line the page's address
// makes.
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/core/backend.h"
#include "platform/core/log.h"
#include "platform/web/web_kit.h"

namespace {

EM_JS(void, PageLogStart, (), { Quillomarsh.logStart(); });
EM_JS(void, PageTellUser, (const char* line), { Quillomarsh.told(UTF8ToString(line)); });
EM_JS(void, PageWriteOut, (const char* text), { console.log(UTF8ToString(text)); });
// The words the page's address asks for, one a line, into `out`; the bytes written.
EM_JS(int, PageCommandLine, (char* out, int size),
      { return stringToUTF8(Quillomarsh.commandLine(), out, size); });

// The recording of this session, which the page keeps for Save replay: some eighteen hours of
// play at most.
constexpr std::size_t kMostRecordedBytes = 64u << 20;
std::size_t recordedBytes = 0;  // handed to the page so far
bool recording = false;
EM_JS(void, PageRecordingStart, (), { Quillomarsh.recordingStart(); });
EM_JS(void, PageRecording, (const unsigned char* bytes, int size),
      { Quillomarsh.recording(HEAPU8.subarray(bytes, bytes + size)); });

char commandLine[2048];
const char* words[16];
int wordCount = -1;  // not read yet
int exitCode = 0;    // the one the core asked for at the end
EM_JS(void, PageLogLine, (const char* line, int length),
      { Quillomarsh.logLine(UTF8ToString(line, length)); });

// Opens the file next to the page (or the one Play replay… chose): 0 with its size, or -1 when
// it cannot be fetched, -2 when nothing has that name (with the reason in detail). The page
// keeps the fetched bytes until they are read into the core's buffer, once, and closed.
EM_ASYNC_JS(int, PageOpenFile, (const char* path, double* size, char* detail, int detailSize),
            { return await Quillomarsh.openFile(UTF8ToString(path), size, detail, detailSize); });
EM_ASYNC_JS(int, PageReadFile, (unsigned char* bytes, int size),
            { return await Quillomarsh.readFile(bytes, size); });
EM_JS(void, PageCloseFile, (), { Quillomarsh.closeFile(); });

}  // namespace

extern const char kLogLineEnd[] = "\n";

bool BackendOpenLogFile(const char*) {
  PageLogStart();
  return true;
}

bool BackendUserStateFolder(char*, std::size_t) {
  return false;  // the page keeps the log itself, always
}

void BackendTellUser(const char* line) {
  PageTellUser(line);
}

bool BackendInstalledDataFolder(char*, std::size_t) {
  return false;  // the sprites are beside the page
}

bool BackendIsCurrentDirectory(const char*) {
  return false;  // the page has no folders
}

void BackendWriteLogFile(const char* line, std::size_t length) {
  PageLogLine(line, static_cast<int>(length));
}

void BackendCloseLogFile() {}

FileOpened BackendOpenToRead(const char* path, long long& size, char* detail,
                             std::size_t detailSize) {
  double length = 0;
  int status = PageOpenFile(path, &length, detail, static_cast<int>(detailSize));
  if (status == -2) return FileOpened::Missing;
  if (status != 0) return FileOpened::CannotOpen;
  size = static_cast<long long>(length);
  return FileOpened::Opened;
}

std::size_t BackendReadOpened(unsigned char* bytes, std::size_t size) {
  int got = PageReadFile(bytes, static_cast<int>(std::min<std::size_t>(size, 1u << 30)));
  return got > 0 ? static_cast<std::size_t>(got) : 0;
}

void BackendCloseOpened() {
  PageCloseFile();
}

void BackendCommandLine(int& count, const char* const*& commandWords) {
  if (wordCount < 0) {
    wordCount = 0;
    int length = PageCommandLine(commandLine, sizeof commandLine);
    for (char* at = commandLine; at < commandLine + length && wordCount < 16;) {
      words[wordCount++] = at;
      char* end = std::strchr(at, '\n');
      if (end == nullptr) break;
      *end = '\0';
      at = end + 1;
    }
  }
  count = wordCount;
  commandWords = words;
}

void BackendWriteOut(const char* text) {
  PageWriteOut(text);
}

// The page's recording is made anew once the core empties it (the start has succeeded).
FileOpened BackendOpenRecording(const char*, long long& size, char*, std::size_t) {
  recordedBytes = 0;
  recording = true;
  size = 0;
  return FileOpened::Opened;
}

std::size_t BackendReadRecording(unsigned char*, std::size_t) {
  return 0;  // the page's recording is made anew
}

// Whole writes or none: the page keeps the blocks as they come.
std::size_t BackendWriteRecording(const unsigned char* bytes, std::size_t size, char* why,
                                  std::size_t whySize) {
  if (!recording || recordedBytes + size > kMostRecordedBytes) {
    std::snprintf(why, whySize, "the page keeps at most %zu MiB of a recording",
                  kMostRecordedBytes >> 20);
    return 0;
  }
  PageRecording(bytes, static_cast<int>(size));
  recordedBytes += size;
  return size;
}

// Writes go whole or not at all, so the page holds no more than the last whole one already; cut
// to nothing, it starts its recording afresh.
bool BackendCutRecording(long long size) {
  if (!recording) return false;
  if (size == 0) {
    recordedBytes = 0;
    PageRecordingStart();
    return true;
  }
  return static_cast<std::size_t>(size) == recordedBytes;
}

// The page keeps the recording after it is closed, for Save replay.
void BackendCloseRecording() {
  recording = false;
}

void BackendExit(int code) {
  exitCode = code;  // the page's main returns it once the game has
}

int webkit::ExitCodeAsked() {
  return exitCode;
}
