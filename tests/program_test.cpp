// The built program as a process on SDL's dummy video driver: one copy at a time, its log, and
// its exit codes.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

extern char** environ;

namespace {

using namespace std::chrono_literals;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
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

  void CopySprites() {
    for (const char* name : {"ubo1.jpg", "ubo2.jpg", "ubo3.jpg", "ubo4.jpg"}) {
      std::ifstream in(std::string(ASSETS_DIR) + "/" + name, std::ios::binary);
      std::ofstream(dir + "/" + name, std::ios::binary) << in.rdbuf();
    }
  }

  pid_t Start() {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    char* argv[] = {const_cast<char*>(PROGRAM_PATH), nullptr};
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, PROGRAM_PATH, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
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

  std::string dir;
  std::vector<pid_t> running;
};

TEST_F(ProgramTest, SecondCopyExitsWithMinusOneAndLeavesTheFirstAndItsLogAlone) {
  CopySprites();
  pid_t first = Start();
  ASSERT_TRUE(LogReaches("first frame shown")) << ReadFile(dir + "/Log.txt");  // frames are running
  std::string logBefore = ReadFile(dir + "/Log.txt");
  EXPECT_EQ(WaitForExit(Start()), 255);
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

TEST_F(ProgramTest, RunsWithoutAnySpriteAndSaysWhyInItsLog) {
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
}

TEST_F(ProgramTest, FailedStartExitsWithMinusOne) {
  setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  EXPECT_EQ(WaitForExit(Start()), 255);
  EXPECT_NE(ReadFile(dir + "/Log.txt").find("cannot start SDL"), std::string::npos);
}

TEST_F(ProgramTest, WithoutADisplayItExitsWithMinusOneInsteadOfRunningUnseen) {
  unsetenv("SDL_VIDEODRIVER");
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  EXPECT_EQ(WaitForExit(Start()), 255);
  EXPECT_NE(ReadFile(dir + "/Log.txt").find("no display"), std::string::npos);
}

}  // namespace
