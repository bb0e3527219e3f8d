// The Windows program as a process, under Wine: a start that fails ends with 255 (what the help,
// the man page and docs/replay.md promise, not the 0xFFFFFFFF of -1), and --record leaves alone
// what is not a replay and never waits on a pipe.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

class Win32ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("quillomarsh-program-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Runs the program in the test's folder with these words: its exit code, or -1 if it still
  // runs after 20 seconds (it is then ended).
  long long Run(const std::wstring& words) {
    std::wstring line = L"\"" + std::wstring(PROGRAM_PATH) + L"\" " + words;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        dir.wstring().c_str(), &startup, &process))
      return -2;
    DWORD code = 0;
    bool ended = WaitForSingleObject(process.hProcess, 20000) == WAIT_OBJECT_0;
    if (!ended) TerminateProcess(process.hProcess, 1);
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return ended ? static_cast<long long>(code) : -1;
  }

  std::filesystem::path dir;
};

TEST_F(Win32ProgramTest, AFailedStartEndsWith255) {
  EXPECT_EQ(Run(L"--colour"), 255);
  EXPECT_EQ(Run(L"--record --fast"), 255);
}

TEST_F(Win32ProgramTest, RecordLeavesAFileThatIsNoReplayAsItWas) {
  std::ofstream(dir / "notes.txt", std::ios::binary) << "a note the user keeps";
  EXPECT_EQ(Run(L"--record notes.txt"), 255);
  EXPECT_EQ(ReadAll(dir / "notes.txt"), "a note the user keeps");
  EXPECT_NE(ReadAll(dir / "Log.txt")
                .find("cannot record to notes.txt: it holds 21 bytes and is "
                      "not a replay, so it is left as it is"),
            std::string::npos)
      << ReadAll(dir / "Log.txt");
}

TEST_F(Win32ProgramTest, RecordRefusesAPipeAtOnce) {
  std::wstring name = L"\\\\.\\pipe\\quillomarsh-test-" + std::to_wstring(GetCurrentProcessId());
  HANDLE pipe = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                                 4096, 4096, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Run(L"--record " + name), 255);
  EXPECT_NE(ReadAll(dir / "Log.txt").find("not a regular file"), std::string::npos)
      << ReadAll(dir / "Log.txt");
  CloseHandle(pipe);
}

}  // namespace
