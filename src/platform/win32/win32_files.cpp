// The Win32 kit's sprite and replay files, opened and read through the Windows API (the core
// reads them whole and decodes them).
#include <cstdio>

#include "platform/core/backend.h"
#include "win32_kit.h"

namespace {

HANDLE opened = INVALID_HANDLE_VALUE;  // the file open to read, if one is

}  // namespace

FileOpened BackendOpenToRead(const char* path, long long& size, char* detail,
                             std::size_t detailSize) {
  BackendCloseOpened();
  wchar_t wide[2048];
  winkit::Widen(path, wide, 2048);
  DWORD attributes = GetFileAttributesW(wide);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    std::snprintf(detail, detailSize, missing ? "No such file or directory" : "error %lu", error);
    return missing ? FileOpened::Missing : FileOpened::CannotOpen;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return FileOpened::NotRegular;
  HANDLE file = CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::snprintf(detail, detailSize, "error %lu", GetLastError());
    return FileOpened::CannotOpen;
  }
  LARGE_INTEGER length = {};
  if (GetFileType(file) != FILE_TYPE_DISK) {  // a pipe, a console, a device
    CloseHandle(file);
    return FileOpened::NotRegular;
  }
  if (!GetFileSizeEx(file, &length)) length.QuadPart = 0;
  size = length.QuadPart;
  opened = file;
  return FileOpened::Opened;
}

std::size_t BackendReadOpened(unsigned char* bytes, std::size_t size) {
  DWORD got = 0;
  auto chunk = static_cast<DWORD>(size < (1u << 30) ? size : (1u << 30));
  if (opened == INVALID_HANDLE_VALUE || !ReadFile(opened, bytes, chunk, &got, nullptr)) return 0;
  return got;
}

void BackendCloseOpened() {
  if (opened != INVALID_HANDLE_VALUE) CloseHandle(opened);
  opened = INVALID_HANDLE_VALUE;
}
