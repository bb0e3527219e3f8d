// The web kit's files: "Log.txt" kept by the page (shown in the console and saved from the page),
// and the sprites fetched from the page's folder (the core decodes them).
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/core/kit_core.h"
#include "platform/core/kit_log.h"
#include "platform/core/sprite_file.h"

namespace {

EM_JS(void, PageLogStart, (), { Quillomarsh.logStart(); });
EM_JS(void, PageTellUser, (const char* line), { console.error(UTF8ToString(line)); });
EM_JS(void, PageLogLine, (const char* line, int length),
      { Quillomarsh.logLine(UTF8ToString(line, length)); });

// Fetches the file next to the page: its bytes in memory from malloc, or a status: -1 when it
// cannot be fetched (with the reason in detail), -2 when it is larger than maxBytes.
EM_ASYNC_JS(int, PageFetch,
            (const char* path, int maxBytes, unsigned char** bytes, int* size, char* detail,
             int detailSize),
            {
              return await Quillomarsh.fetchFile(UTF8ToString(path), maxBytes, bytes, size, detail,
                                                 detailSize);
            });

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

void BackendWriteLogFile(const char* line, std::size_t length) {
  PageLogLine(line, static_cast<int>(length));
}

void BackendCloseLogFile() {}

FileRead BackendReadFile(const char* path, long maxBytes,
                                     std::vector<unsigned char>& bytes, long long& size,
                                     char* detail, std::size_t detailSize) {
  unsigned char* data = nullptr;
  int length = 0;
  int status = PageFetch(path, static_cast<int>(maxBytes), &data, &length, detail,
                         static_cast<int>(detailSize));
  if (status == -1) return FileRead::CannotOpen;
  if (status == -2) {
    size = length;
    return FileRead::TooLarge;
  }
  bytes.assign(data, data + length);
  std::free(data);
  return bytes.empty() ? FileRead::Empty : FileRead::Read;
}
