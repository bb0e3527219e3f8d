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

std::vector<std::string> words;         // the command line's words after the program's name
std::vector<const char*> wordPointers;  // and the core's view of them

HANDLE recording = INVALID_HANDLE_VALUE;
LARGE_INTEGER whole = {};  // the bytes of its writes that went whole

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
  if (wordPointers.empty() && words.empty()) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    for (int i = 1; argv != nullptr && i < argc; i++)
      words.push_back(Utf8(argv[i]));
    if (argv != nullptr) LocalFree(argv);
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
    if (*at == '\n') lines += '\r';
    lines += *at;
  }
  if (out != nullptr && out != INVALID_HANDLE_VALUE) {
    WriteFile(out, lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr);
    return;
  }
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  HANDLE console =
      CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (console != INVALID_HANDLE_VALUE) {
    std::vector<wchar_t> wide(lines.size() + 1);
    int length = winkit::Widen(lines.c_str(), wide.data(), static_cast<int>(wide.size()));
    WriteConsoleW(console, wide.data(), static_cast<DWORD>(length), &written, nullptr);
    CloseHandle(console);
  }
  FreeConsole();
}

bool BackendOpenRecording(const char* path, char* why, std::size_t whySize) {
  BackendCloseRecording();
  std::vector<wchar_t> wide(std::strlen(path) + 1);
  winkit::Widen(path, wide.data(), static_cast<int>(wide.size()));
  recording = CreateFileW(wide.data(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
  if (recording == INVALID_HANDLE_VALUE) {
    SayError(GetLastError(), why, whySize);
    return false;
  }
  if (GetFileType(recording) != FILE_TYPE_DISK) {
    std::snprintf(why, whySize, "not a regular file");
    BackendCloseRecording();
    return false;
  }
  whole.QuadPart = 0;
  return true;
}

bool BackendWriteRecording(const unsigned char* bytes, std::size_t size, char* why,
                           std::size_t whySize) {
  if (recording == INVALID_HANDLE_VALUE) {
    std::snprintf(why, whySize, "the file is not open");
    return false;
  }
  std::size_t written = 0;
  while (written < size) {
    DWORD wrote = 0;
    auto chunk = static_cast<DWORD>(std::min<std::size_t>(size - written, 1 << 20));
    if (!WriteFile(recording, bytes + written, chunk, &wrote, nullptr) || wrote == 0) {
      SayError(GetLastError(), why, whySize);
      // What went of this write is taken back: the file ends at a whole block again.
      if (SetFilePointerEx(recording, whole, nullptr, FILE_BEGIN)) SetEndOfFile(recording);
      return false;
    }
    written += wrote;
  }
  whole.QuadPart += static_cast<LONGLONG>(size);
  return true;
}

void BackendCloseRecording() {
  if (recording != INVALID_HANDLE_VALUE) CloseHandle(recording);
  recording = INVALID_HANDLE_VALUE;
}

void BackendExit(int code) {
  std::exit(code);
}
