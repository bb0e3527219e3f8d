// The Win32 kit's log file.
#include "platform/core/kit_log.h"
#include "kit_win32.h"
#include "platform/core/kit_core.h"

namespace {

HANDLE logFile = INVALID_HANDLE_VALUE;

}  // namespace

extern const char kLogLineEnd[] = "\r\n";

bool OpenLogFile() {
  // DeleteFile removes a symbolic link itself, never its target; CREATE_NEW then refuses
  // anything that appeared in its place meanwhile, and the reparse flag keeps it from being
  // followed.
  DeleteFileW(L"Log.txt");
  logFile = CreateFileW(L"Log.txt", GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  return logFile != INVALID_HANDLE_VALUE;
}

void WriteLogFile(const char* line, std::size_t length) {
  DWORD written = 0;
  WriteFile(logFile, line, static_cast<DWORD>(length), &written, nullptr);
}

void CloseLogFile() {
  CloseHandle(logFile);
  logFile = INVALID_HANDLE_VALUE;
}
