// The Win32 kit's log file, the user's folder it falls back to, the program's own folder, and the
// error stream a failed start is told on.
#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "platform/core/backend.h"
#include "platform/core/log.h"
#include "platform/win32/win32_kit.h"

namespace {

HANDLE logFile = INVALID_HANDLE_VALUE;

// UTF-8 of a wide path, with a backslash added; false if it does not fit.
bool FolderInUtf8(const wchar_t* wide, char* folder, std::size_t size) {
  int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, folder, static_cast<int>(size) - 1, nullptr,
                              nullptr);
  if (n <= 0) return false;
  folder[n - 1] = '\\';
  folder[n] = '\0';
  return true;
}

}  // namespace

extern const char kLogLineEnd[] = "\r\n";

bool BackendOpenLogFile(const char* folder) {
  wchar_t path[2048];
  int length = winkit::Widen(folder, path, 2000);
  if (folder[0] != '\0' && length == 0) return false;
  std::wcscpy(path + length, L"Log.txt");
  // DeleteFile removes a symbolic link itself, never its target; CREATE_NEW then refuses
  // anything that appeared in its place meanwhile, and the reparse flag keeps it from being
  // followed.
  DeleteFileW(path);
  logFile = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  return logFile != INVALID_HANDLE_VALUE;
}

void BackendWriteLogFile(const char* line, std::size_t length) {
  DWORD written = 0;
  WriteFile(logFile, line, static_cast<DWORD>(length), &written, nullptr);
}

void BackendCloseLogFile() {
  CloseHandle(logFile);
  logFile = INVALID_HANDLE_VALUE;
}

bool BackendUserStateFolder(char* folder, std::size_t size) {
  wchar_t* local = nullptr;
  if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &local)))
    return false;
  wchar_t path[2048];
  int written = std::swprintf(path, 2048, L"%ls\\Quillomarsh", local);
  CoTaskMemFree(local);
  if (written <= 0) return false;
  if (!CreateDirectoryW(path, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
  return FolderInUtf8(path, folder, size);
}

bool BackendInstalledDataFolder(char* folder, std::size_t size) {
  wchar_t path[2048];
  DWORD length = GetModuleFileNameW(nullptr, path, 2048);
  if (length == 0 || length >= 2048) return false;
  wchar_t* slash = std::wcsrchr(path, L'\\');
  if (slash == nullptr) return false;
  *slash = L'\0';
  return FolderInUtf8(path, folder, size);
}

namespace {

// The volume and file number of a folder, which name it however its path is written; false if
// it cannot be opened.
bool FolderIdentity(const wchar_t* path, BY_HANDLE_FILE_INFORMATION& identity) {
  HANDLE folder = CreateFileW(path, FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return false;
  bool known = GetFileInformationByHandle(folder, &identity) != 0;
  CloseHandle(folder);
  return known && (identity.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

bool BackendIsCurrentDirectory(const char* folder) {
  wchar_t path[2048];
  if (winkit::Widen(folder, path, 2048) == 0) return false;
  BY_HANDLE_FILE_INFORMATION here, there;
  return FolderIdentity(L".", here) && FolderIdentity(path, there) &&
         here.dwVolumeSerialNumber == there.dwVolumeSerialNumber &&
         here.nFileIndexHigh == there.nFileIndexHigh && here.nFileIndexLow == there.nFileIndexLow;
}

void BackendTellUser(const char* line) {
  // A GUI program has an error stream only where one was handed to it (redirected, or under
  // Wine from a terminal); started from a console, it writes to that console.
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD written = 0;
  if (error != nullptr && error != INVALID_HANDLE_VALUE) {
    WriteFile(error, line, static_cast<DWORD>(std::strlen(line)), &written, nullptr);
    WriteFile(error, "\r\n", 2, &written, nullptr);
    return;
  }
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  HANDLE console =
      CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (console != INVALID_HANDLE_VALUE) {
    wchar_t wide[1300];
    int length = winkit::Widen(line, wide, 1296);
    std::wcscpy(wide + length, L"\r\n");
    WriteConsoleW(console, wide, static_cast<DWORD>(length) + 2, &written, nullptr);
    CloseHandle(console);
  }
  FreeConsole();
}
