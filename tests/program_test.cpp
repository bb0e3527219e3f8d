// The built program as a process on SDL's dummy video driver: one copy at a time, its log, and
// its exit codes.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// The sanitizers' options (ASAN_OPTIONS) for a program run as another user: a file they include
// (the emulated build's, which turns the leak checks off, in a build folder that user may not
// reach) is read here and written in, so that the program runs with the options it is tested with.
std::string OptionsForAnotherUser(const char* options) {
  std::string written, word;
  std::istringstream words(options != nullptr ? options : "");
  while (std::getline(words, word, ':')) {
    const std::string include = "include_if_exists=";
    if (word.rfind(include, 0) == 0) {
      std::ifstream file(word.substr(include.size()));
      std::string line;
      while (std::getline(file, line)) {
        if (!line.empty()) written += (written.empty() ? "" : ":") + line;
      }
      continue;
    }
    written += (written.empty() ? "" : ":") + word;
  }
  return written;
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quillomarsh-program-XXXXXX";
    dir = mkdtemp(pattern);
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);  // the lock lives here, apart from other runs
    setenv("SDL_VIDEODRIVER", "dummy", 1);
  }

  void TearDown() override {
    for (pid_t pid : running) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    std::system(("rm -rf '" + dir + "'").c_str());
  }

  void CopySprites() { CopySprites(dir); }
  static void CopySprites(const std::string& to) {
    for (const char* name : {"ubo1.jpg", "ubo2.jpg", "ubo3.jpg", "ubo4.jpg"}) {
      std::ifstream in(std::string(ASSETS_DIR) + "/" + name, std::ios::binary);
      std::ofstream(to + "/" + name, std::ios::binary) << in.rdbuf();
    }
  }

  // Starts the program in `where` (the test's directory unless given), as user `uid` if one is
  // given; with its standard streams closed if asked, as some launchers start programs.
  pid_t Start(int uid = -1, const std::string& where = "",
              const std::string& program = PROGRAM_PATH, bool closedStreams = false,
              const std::vector<std::string>& words = {}) {
    // A program built for another processor runs under the emulator QUILLOMARSH_E2E_EMULATOR
    // names (the arm64 build's tests under qemu, where the kernel may not hand it arm64
    // programs by itself).
    const char* emulator = std::getenv("QUILLOMARSH_E2E_EMULATOR");
    if (emulator != nullptr && *emulator == '\0') emulator = nullptr;
    std::vector<char*> argv;
    if (emulator != nullptr) argv.push_back(const_cast<char*>(emulator));
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& word : words)
      argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    const char* sanitizing = std::getenv("ASAN_OPTIONS");
    std::string options = "ASAN_OPTIONS=" + OptionsForAnotherUser(sanitizing);
    std::vector<char*> environment;
    for (char** variable = environ; *variable != nullptr; variable++) {
      if (uid < 0 || std::strncmp(*variable, "ASAN_OPTIONS=", 13) != 0)
        environment.push_back(*variable);
    }
    if (uid >= 0 && sanitizing != nullptr) environment.push_back(options.data());
    environment.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      int errors = open((dir + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      if (errors < 0 || dup2(errors, 2) < 0) _exit(124);
      if (closedStreams) {
        close(0);
        close(1);
        close(2);
      }
      if (chdir((where.empty() ? dir : where).c_str()) != 0) _exit(126);
      if (uid >= 0 && (setgid(uid) != 0 || setuid(uid) != 0)) _exit(125);
      // The ending signals at their defaults, as a terminal or a desktop starts a program, however
      // the tests were started (a shell's background job has SIGINT ignored, which it keeps).
      for (int ending : {SIGTERM, SIGINT, SIGHUP})
        signal(ending, SIG_DFL);
      if (emulator != nullptr) {
        execvpe(emulator, argv.data(), environment.data());
      } else {
        execve(program.c_str(), argv.data(), environment.data());
      }
      _exit(127);
    }
    running.push_back(pid);
    return pid;
  }

  // The process's exit code, or -1000 if it is still running at the deadline.
  int WaitForExit(pid_t pid, std::chrono::seconds limit = 20s) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        running.erase(std::find(running.begin(), running.end(), pid));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -100 - WTERMSIG(status);
      }
      std::this_thread::sleep_for(10ms);
    }
    return -1000;
  }

  // Waits until the log holds `text`: the program has got that far.
  bool LogReaches(const std::string& text, std::chrono::seconds limit = 20s) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (ReadFile(dir + "/Log.txt").find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  // What the runs wrote to stderr.
  std::string Errors() const { return ReadFile(dir + "/stderr.txt"); }

  std::string dir;
  std::vector<pid_t> running;
};

TEST_F(ProgramTest, SecondCopyExitsWithMinusOneAndLeavesTheFirstAndItsLogAlone) {
  CopySprites();
  pid_t first = Start();
  ASSERT_TRUE(LogReaches("first frame shown")) << ReadFile(dir + "/Log.txt");  // frames are running
  std::string logBefore = ReadFile(dir + "/Log.txt");
  EXPECT_EQ(WaitForExit(Start()), 255);
  EXPECT_NE(Errors().find("Quillomarsh: cannot start: another copy is already running\n"),
            std::string::npos)
      << Errors();
  EXPECT_EQ(ReadFile(dir + "/Log.txt").rfind(logBefore, 0), 0u);  // only ever appended to
  EXPECT_EQ(waitpid(first, nullptr, WNOHANG), 0);                 // still running
  kill(first, SIGTERM);  // a polite close, as from the desktop
  EXPECT_EQ(WaitForExit(first), 0);
  std::string log = ReadFile(dir + "/Log.txt");
  EXPECT_NE(log.find("sprite \"ubo4.jpg\" loaded: 296x290"), std::string::npos) << log;
  EXPECT_NE(log.find("shut down after"), std::string::npos) << log;
}

TEST_F(ProgramTest, LogIsMadeAfreshAndALinkInItsPlaceIsNotFollowed) {
  std::string outside = dir + "/outside.txt";
  std::ofstream(outside) << "precious";
  ASSERT_EQ(symlink(outside.c_str(), (dir + "/Log.txt").c_str()), 0);
  pid_t program = Start();
  ASSERT_TRUE(LogReaches("video driver"));
  kill(program, SIGTERM);
  EXPECT_EQ(WaitForExit(program), 0);
  EXPECT_EQ(ReadFile(outside), "precious");
  struct stat status;
  ASSERT_EQ(lstat((dir + "/Log.txt").c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
}

TEST_F(ProgramTest, RunsWithoutAnySpriteAndSaysWhyInItsLogAndOnceOnStderr) {
  pid_t program = Start();
  ASSERT_TRUE(LogReaches("first frame shown"));
  kill(program, SIGTERM);
  EXPECT_EQ(WaitForExit(program), 0);
  std::string log = ReadFile(dir + "/Log.txt");
  for (const char* name : {"ubo1.jpg", "ubo2.jpg", "ubo3.jpg", "ubo4.jpg"}) {
    EXPECT_NE(log.find(std::string("sprite \"") + name + "\" refused: cannot open"),
              std::string::npos)
        << log;
  }
  // Where it looked: here (the folder the test made, as the program names it), and the folder
  // its sprites are installed in beside it, where there is one (not in a build).
  std::string here = std::filesystem::canonical(dir).string();
  std::string installed = std::filesystem::path(PROGRAM_PATH).parent_path().parent_path().string() +
                          "/share/quillomarsh/";
  std::string there = std::filesystem::is_directory(installed) ? " nor in " + installed : "";
  EXPECT_EQ(Errors(),
            "Quillomarsh: running without ubo1.jpg, ubo2.jpg, ubo3.jpg, ubo4.jpg: not "
            "found or not usable in " +
                here + there + " (Log.txt says why)\n");
}

// Asked to end by a signal (the desktop's logout, Ctrl-C, the terminal it was started from
// closed), the program ends its frame loop, completes its log and exits with 0.
class EndingSignalTest : public ProgramTest, public ::testing::WithParamInterface<int> {};

TEST_P(EndingSignalTest, EndsCleanlyWithZero) {
  CopySprites();
  pid_t program = Start();
  ASSERT_TRUE(LogReaches("first frame shown"));
  kill(program, GetParam());
  EXPECT_EQ(WaitForExit(program), 0);
  std::string log = ReadFile(dir + "/Log.txt");
  EXPECT_NE(log.find("shut down after"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignalTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// Started with its standard streams closed, it runs on /dev/null in their place (so that nothing
// it opens takes their numbers), ends on SIGTERM with 0 and lets the next copy start.
TEST_F(ProgramTest, StartedWithItsStandardStreamsClosedItRunsAndEndsCleanly) {
  CopySprites();
  pid_t program = Start(-1, "", PROGRAM_PATH, true);
  ASSERT_TRUE(LogReaches("first frame shown")) << ReadFile(dir + "/Log.txt");
  for (int stream = 0; stream <= 2; stream++) {
    std::string link = "/proc/" + std::to_string(program) + "/fd/" + std::to_string(stream);
    std::error_code error;
    EXPECT_EQ(std::filesystem::read_symlink(link, error).string(), "/dev/null") << link;
  }
  kill(program, SIGTERM);
  EXPECT_EQ(WaitForExit(program), 0);
  std::remove((dir + "/Log.txt").c_str());
  pid_t next = Start();
  ASSERT_TRUE(LogReaches("first frame shown"));
  kill(next, SIGTERM);
  EXPECT_EQ(WaitForExit(next), 0);
}

TEST_F(ProgramTest, KilledCopyDoesNotBlockTheNextStart) {
  pid_t first = Start();
  ASSERT_TRUE(LogReaches("first frame shown"));
  kill(first, SIGKILL);
  EXPECT_EQ(WaitForExit(first), -100 - SIGKILL);
  std::remove((dir + "/Log.txt").c_str());  // so that only the next copy's log is waited for
  pid_t next = Start();
  ASSERT_TRUE(LogReaches("first frame shown"));
  kill(next, SIGTERM);
  EXPECT_EQ(WaitForExit(next), 0);
}

// Whether the process holds a flock(2) lock, read from /proc/locks so that looking takes no
// lock of its own (which could turn the program away as a second copy).
bool HoldsAFileLock(pid_t pid) {
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, kind, mode, access;
    long owner = 0;
    if (fields >> number >> kind >> mode >> access >> owner && kind == "FLOCK" && owner == pid) {
      return true;
    }
  }
  return false;
}

// Started in a directory it cannot write, the program keeps its log in the user's state folder
// ($XDG_STATE_HOME, else ~/.local/state), or, with neither to be had, runs without one.
class ReadOnlyDirectoryTest : public ProgramTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    const char* home = std::getenv("HOME");
    savedHome = home != nullptr ? home : "";
  }
  void TearDown() override {
    setenv("HOME", savedHome.c_str(), 1);
    unsetenv("XDG_STATE_HOME");
    ProgramTest::TearDown();
  }
  std::string savedHome;
};

TEST_P(ReadOnlyDirectoryTest, RunsWithItsLogInTheUsersStateFolderOrNone) {
  bool haveState = GetParam();
  // Root writes anywhere, so the program then runs as nobody, as a user without rights would.
  // Everything it needs is copied into folders of the test's own that such a user can reach,
  // wherever the build lives.
  int uid = getuid() == 0 ? 65534 : -1;
  std::string program = dir + "/quillomarsh", readOnly = dir + "/read-only", lock = dir + "/lock";
  std::string state = dir + "/state";
  ASSERT_TRUE(std::filesystem::copy_file(PROGRAM_PATH, program));
  ASSERT_EQ(mkdir(readOnly.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(lock.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(state.c_str(), 0700), 0);
  CopySprites(readOnly);
  ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
  ASSERT_EQ(chmod(program.c_str(), 0755), 0);
  ASSERT_EQ(chmod(readOnly.c_str(), 0555), 0);
  if (uid >= 0) {
    ASSERT_EQ(chown(lock.c_str(), uid, uid), 0);
    ASSERT_EQ(chown(state.c_str(), uid, uid), 0);
  }
  setenv("XDG_RUNTIME_DIR", lock.c_str(), 1);
  if (haveState) {
    setenv("XDG_STATE_HOME", state.c_str(), 1);
  } else {
    unsetenv("XDG_STATE_HOME");
    setenv("HOME", readOnly.c_str(), 1);  // ~/.local/state cannot be made there either
  }

  // With no log to read, its recording says its frames run (the file is written a second's
  // frames at a time, from the first frame on; a start asked to end never writes it), the lock it
  // holds that it has started, and a refused second copy that it is running.
  std::string recording = state + "/session.qmr";
  pid_t first = Start(uid, readOnly, program, false, {"--record", recording});
  auto deadline = std::chrono::steady_clock::now() + 20s;
  std::error_code error;
  while ((!HoldsAFileLock(first) || std::filesystem::file_size(recording, error) == 0 || error) &&
         waitpid(first, nullptr, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(HoldsAFileLock(first)) << "it did not start";
  std::uintmax_t recorded = std::filesystem::file_size(recording, error);
  ASSERT_TRUE(!error && recorded > 0) << "no frame ran";
  EXPECT_EQ(WaitForExit(Start(uid, readOnly, program)), 255);
  EXPECT_EQ(waitpid(first, nullptr, WNOHANG), 0) << "it did not keep running";
  kill(first, SIGTERM);  // ends its frame loop
  EXPECT_EQ(WaitForExit(first), 0);
  EXPECT_NE(access((readOnly + "/Log.txt").c_str(), F_OK), 0);
  std::string log = ReadFile(state + "/quillomarsh/Log.txt");
  if (haveState) {
    EXPECT_NE(log.find("the current directory cannot be written: the log is kept in " + state +
                       "/quillomarsh/"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("sprite \"ubo1.jpg\" loaded"), std::string::npos) << log;
  } else {
    EXPECT_EQ(log, "");
    EXPECT_NE(Errors().find("Quillomarsh: no log can be written: not in the current directory, "
                            "and there is no folder for its state; running without one\n"),
              std::string::npos)
        << Errors();
  }
  chmod(readOnly.c_str(), 0755);
}

INSTANTIATE_TEST_SUITE_P(StateFolder, ReadOnlyDirectoryTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Given" : "NoneToBeHad"; });

// --record never empties what it was not made for, nor waits on what is no file: a sprite given
// by mistake is left whole, a FIFO is refused at once (not held open with the single-copy lock,
// so the next start runs), and a replay made before is recorded over.
TEST_F(ProgramTest, RecordRefusesASpriteAndAFifoAtOnceAndRecordsOverAReplay) {
  CopySprites();
  std::string sprite = ReadFile(dir + "/ubo1.jpg");
  ASSERT_GT(sprite.size(), 100u);
  auto record = [&](const std::string& file) {
    return WaitForExit(Start(-1, "", PROGRAM_PATH, false, {"--record", file}), 10s);
  };
  EXPECT_EQ(record("ubo1.jpg"), 255);
  EXPECT_EQ(ReadFile(dir + "/ubo1.jpg"), sprite) << "the sprite is left whole";
  EXPECT_NE(Errors().find("cannot record to ubo1.jpg: it holds " + std::to_string(sprite.size()) +
                          " bytes and is not a replay, so it is left as it is (delete it to "
                          "record there)"),
            std::string::npos)
      << Errors();
  ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);
  for (int attempt = 0; attempt < 2; attempt++) {
    EXPECT_EQ(record("pipe"), 255) << "attempt " << attempt;
  }
  EXPECT_NE(Errors().find("cannot record to pipe: not a regular file"), std::string::npos)
      << Errors();
  EXPECT_EQ(Errors().find("already running"), std::string::npos) << Errors();
  // A replay there is recorded over: the window closes at SIGTERM, the file a whole session.
  std::ofstream(dir + "/old.qmr", std::ios::binary) << "QMREPLAY and the rest of an old one";
  pid_t pid = Start(-1, "", PROGRAM_PATH, false, {"--record", "old.qmr"});
  ASSERT_TRUE(LogReaches("first frame shown")) << Errors();
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitForExit(pid), 0);
  std::string recorded = ReadFile(dir + "/old.qmr");
  EXPECT_EQ(recorded.rfind("QMREPLAY\x01", 0), 0u);
  EXPECT_EQ(recorded.find("the rest of an old one"), std::string::npos);
}

// A start that fails says why in the log and, in one line naming the program, on stderr.
TEST_F(ProgramTest, FailedStartExitsWithMinusOneAndSaysWhyOnStderr) {
  setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  EXPECT_EQ(WaitForExit(Start()), 255);
  EXPECT_NE(ReadFile(dir + "/Log.txt").find("cannot start SDL"), std::string::npos);
  EXPECT_NE(Errors().find("Quillomarsh: cannot start: cannot start SDL: "), std::string::npos)
      << Errors();
}

TEST_F(ProgramTest, WithoutADisplayItExitsWithMinusOneInsteadOfRunningUnseen) {
  unsetenv("SDL_VIDEODRIVER");
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  EXPECT_EQ(WaitForExit(Start()), 255);
  EXPECT_NE(ReadFile(dir + "/Log.txt").find("no display"), std::string::npos);
  EXPECT_NE(Errors().find("Quillomarsh: cannot start: no display to open the window on\n"),
            std::string::npos)
      << Errors();
}

}  // namespace
