// The Win32 kit's diagnostic log, "Log.txt" in the current directory, made afresh at every start.
#include <cstdarg>
#include <cstdio>

#include "kit_win32.h"

namespace winkit {
namespace {

constexpr long kLogLimitBytes = 1024 * 1024;

HANDLE logFile = INVALID_HANDLE_VALUE;
long logBytes = 0;
ULONGLONG logStart = 0;

}  // namespace

void OpenLog() {
  // DeleteFile removes a symbolic link itself, never its target; CREATE_NEW then refuses
  // anything that appeared in its place meanwhile, and the reparse flag keeps it from being
  // followed. Without a writable directory: no log.
  DeleteFileW(L"Log.txt");
  logFile = CreateFileW(L"Log.txt", GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  logBytes = 0;
  logStart = GetTickCount64();
}

void CloseLog() {
  if (logFile != INVALID_HANDLE_VALUE) CloseHandle(logFile);
  logFile = INVALID_HANDLE_VALUE;
}

void Log(const char* format, ...) {
  if (logFile == INVALID_HANDLE_VALUE || logBytes > kLogLimitBytes) return;
  char line[1024];
  int prefix = std::snprintf(line, sizeof line, "%9.3f  ", (GetTickCount64() - logStart) / 1000.0);
  va_list arguments;
  va_start(arguments, format);
  int body = std::vsnprintf(line + prefix, sizeof line - prefix - 2, format, arguments);
  va_end(arguments);
  int length = prefix + (body < 0 ? 0 : body);
  if (length > static_cast<int>(sizeof line) - 3) length = sizeof line - 3;
  line[length++] = '\r';
  line[length++] = '\n';
  logBytes += length;
  DWORD written = 0;
  WriteFile(logFile, line, static_cast<DWORD>(length), &written, nullptr);
}

}  // namespace winkit
