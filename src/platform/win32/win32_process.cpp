// The Win32 kit's command line, its standard output and the file a session is recorded to.
#include <shlobj.h>  // windows.h and shellapi.h, for CommandLineToArgvW

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/backend.h"
#include "platform/win32/win32_kit.h"

namespace {

// Owns the text that wordPointers points into, so it must not grow or change once those pointers
// are taken: a move of the strings would leave them dangling.
std::vector<std::string> words;         // the command line's words after the program's name
std::vector<const char*> wordPointers;  // and the core's view of them

// Reads, writes and the cut share this handle's one file position, so each carries on where the
// last one stopped.
HANDLE recording = INVALID_HANDLE_VALUE;  // the file a session is recorded to, while one is open

// The first call only measures. Given -1 it counts the terminating null too, so "é" measures 3
// bytes and is trimmed to 2 at the end. A failed conversion gives an empty string.
std::string Utf8(const wchar_t* wide) {
  int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string text(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
  text.resize(static_cast<std::size_t>(size) - 1);
  return text;
}

// The system's words for an error, as UTF-8.
void SayError(DWORD error, char* why, std::size_t whySize) {
  wchar_t text[512] = L"";
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                error, 0, text, 512, nullptr);
  // System messages usually end in a full stop and a line break: "Access is denied.\r\n" becomes
  // "Access is denied", fit to stand inside a longer line. If nothing is left, the number is given
  // instead.
  while (length > 0 && (text[length - 1] == L'\r' || text[length - 1] == L'\n' ||
                        text[length - 1] == L'.' || text[length - 1] == L' '))
    text[--length] = L'\0';
  if (length == 0) {
    std::snprintf(why, whySize, "error %lu", error);
    return;
  }
  std::snprintf(why, whySize, "%s", Utf8(text).c_str());
}

}  // namespace

void BackendCommandLine(int& count, const char* const*& commandLine) {
  // Parsed on the first call and kept, so the pointers handed out stay good for later callers.
  if (wordPointers.empty() && words.empty()) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    for (int i = 1; argv != nullptr && i < argc; i++)
      words.push_back(Utf8(argv[i]));
    if (argv != nullptr) LocalFree(argv);
    // A second loop, because push_back may move the strings while words is still growing.
    for (const std::string& word : words)
      wordPointers.push_back(word.c_str());
  }
  count = static_cast<int>(wordPointers.size());
  commandLine = wordPointers.data();
}

void BackendWriteOut(const char* text) {
  // As the error stream: where one was handed over, else the console it was started from.
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD written = 0;
  std::string lines;
  for (const char* at = text; *at != '\0'; at++) {
    // "a\nb" goes out as the four bytes a, \r, \n, b.
    if (*at == '\n') lines += '\r';
    lines += *at;
  }
  // A handed-over stream gets the UTF-8 bytes as they are; only the console path below converts to
  // UTF-16.
  if (out != nullptr && out != INVALID_HANDLE_VALUE) {
    WriteFile(out, lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr);
    return;
  }
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  HANDLE console =
      CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (console != INVALID_HANDLE_VALUE) {
    // UTF-16 never needs more units than UTF-8 has bytes, so the byte count plus one for the null
    // holds any text uncut.
    std::vector<wchar_t> wide(lines.size() + 1);
    int length = winkit::Widen(lines.c_str(), wide.data(), static_cast<int>(wide.size()));
    WriteConsoleW(console, wide.data(), static_cast<DWORD>(length), &written, nullptr);
    CloseHandle(console);
  }
  // A process can be attached to only one console, so letting go here allows the next call to
  // attach again.
  FreeConsole();
}

FileOpened BackendOpenRecording(const char* path, long long& size, char* why, std::size_t whySize) {
  // Any earlier recording is closed first, even if this open then fails.
  BackendCloseRecording();
  std::vector<wchar_t> wide(std::strlen(path) + 1);
  winkit::Widen(path, wide.data(), static_cast<int>(wide.size()));
  // OPEN_ALWAYS: made if need be, never emptied here (the core looks first); a pipe or a device
  // opens without waiting, to be refused.
  HANDLE file = CreateFileW(wide.data(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    SayError(error, why, whySize);
    // OPEN_ALWAYS makes a missing file, so a path not found means that its folder is missing.
    return error == ERROR_PATH_NOT_FOUND ? FileOpened::Missing : FileOpened::CannotOpen;
  }
  LARGE_INTEGER length = {};
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &length)) {
    CloseHandle(file);
    return FileOpened::NotRegular;
  }
  size = length.QuadPart;
  recording = file;
  return FileOpened::Opened;
}

std::size_t BackendReadRecording(unsigned char* bytes, std::size_t size) {
  DWORD got = 0;
  // One call reads at most 1 MiB, so a larger file takes several. A return of 0 may be the end of
  // the file, a failed read or no open recording.
  auto chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1 << 20));
  if (recording == INVALID_HANDLE_VALUE || !ReadFile(recording, bytes, chunk, &got, nullptr))
    return 0;
  return got;
}

std::size_t BackendWriteRecording(const unsigned char* bytes, std::size_t size, char* why,
                                  std::size_t whySize) {
  if (recording == INVALID_HANDLE_VALUE) {
    std::snprintf(why, whySize, "the file is not open");
    return 0;
  }
  DWORD wrote = 0;
  // At most 1 MiB is written per call: of 3 MiB the first call takes no more than a third, and the
  // caller must go on from the count returned.
  auto chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1 << 20));
  if (!WriteFile(recording, bytes, chunk, &wrote, nullptr) || wrote == 0) {
    SayError(GetLastError(), why, whySize);
    return 0;
  }
  return wrote;
}

// Leaves the file position at the new end, so the next write continues from there. A size beyond
// the present end lengthens the file.
bool BackendCutRecording(long long size) {
  LARGE_INTEGER at = {};
  at.QuadPart = size;
  return recording != INVALID_HANDLE_VALUE &&
         SetFilePointerEx(recording, at, nullptr, FILE_BEGIN) && SetEndOfFile(recording);
}

void BackendCloseRecording() {
  if (recording != INVALID_HANDLE_VALUE) CloseHandle(recording);
  // Reset so that a second close does nothing and later reads, writes and cuts fail cleanly.
  recording = INVALID_HANDLE_VALUE;
}

void BackendExit(int code) {
  std::exit(code);
}
