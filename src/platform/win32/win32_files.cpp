// The Win32 kit's sprite files, read through the Windows API (the core decodes them).
#include <cstdio>
#include <vector>

#include "platform/core/backend.h"
#include "platform/core/image/sprite_file.h"
#include "platform/win32/win32_kit.h"

FileRead BackendReadFile(const char* path, long maxBytes, std::vector<unsigned char>& bytes,
                         long long& size, char* detail, std::size_t detailSize) {
  wchar_t wide[2048];
  winkit::Widen(path, wide, 2048);
  DWORD attributes = GetFileAttributesW(wide);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    std::snprintf(detail, detailSize, missing ? "No such file or directory" : "error %lu", error);
    return missing ? FileRead::Missing : FileRead::CannotOpen;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return FileRead::NotRegular;
  HANDLE file = CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::snprintf(detail, detailSize, "error %lu", GetLastError());
    return FileRead::CannotOpen;
  }
  FileRead result = FileRead::Read;
  LARGE_INTEGER length = {};
  if (GetFileType(file) != FILE_TYPE_DISK) {  // a pipe, a console, a device
    result = FileRead::NotRegular;
  } else if (!GetFileSizeEx(file, &length)) {
    result = FileRead::Empty;
  } else if (length.QuadPart > maxBytes) {
    size = length.QuadPart;
    result = FileRead::TooLarge;
  } else {
    bytes.resize(static_cast<std::size_t>(length.QuadPart));
    DWORD got = 0;
    if (!bytes.empty() &&
        !ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr)) {
      got = 0;
    }
    bytes.resize(got);
    if (got == 0) result = FileRead::Empty;
  }
  CloseHandle(file);
  return result;
}
