// The single-copy lock between real processes.
#include "platform/posix/posix_single_copy_lock.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "test_jpeg.h"

namespace {

// Each test points XDG_RUNTIME_DIR at a fresh directory, so the lock file lands there and cannot
// clash with a running copy. Forked children inherit the variable and so contend for the same
// file, and TearDown removes it all.
class SingleCopyLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = MakeTempDir();
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

  // What AcquireSingleCopyLock gives in a separate process (the lock holder's descriptor, or
  // the code), as the exit status of a forked child: 0 locked, 1 held elsewhere, 2 unavailable.
  static int TryInAnotherProcess() {
    pid_t child = fork();
    if (child == 0) {
      char why[256];
      int result = AcquireSingleCopyLock("Quillomarsh", why, sizeof why);
      // _exit skips the test framework's exit handlers and the stdio buffers copied by fork. A
      // lock won here ends with the child, so the probe can be repeated.
      _exit(result >= 0 ? 0 : result == kLockHeldElsewhere ? 1 : 2);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WEXITSTATUS(status);
  }

  std::string dir;
  char why[256] = "";
};

TEST_F(SingleCopyLockTest, SecondProcessIsRefusedWhileTheFirstHoldsIt) {
  int held = AcquireSingleCopyLock("Quillomarsh", why, sizeof why);
  ASSERT_GE(held, 0) << why;
  EXPECT_EQ(TryInAnotherProcess(), 1);
  ReleaseSingleCopyLock(held);
  EXPECT_EQ(TryInAnotherProcess(), 0);
}

TEST_F(SingleCopyLockTest, LockGoesWithAProcessThatDies) {
  // The child writes its byte only once it holds the lock, so the parent's blocking read keeps it
  // from trying first.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t holder = fork();
  if (holder == 0) {
    char note[256];
    if (AcquireSingleCopyLock("Quillomarsh", note, sizeof note) >= 0) {
      (void)!write(ready[1], "x", 1);
    }
    pause();
    _exit(0);
  }
  char byte;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  EXPECT_EQ(AcquireSingleCopyLock("Quillomarsh", why, sizeof why), kLockHeldElsewhere);
  // SIGKILL cannot be caught, so no release code runs in the holder; the wait makes sure it is
  // gone before the retry.
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  int held = AcquireSingleCopyLock("Quillomarsh", why, sizeof why);
  EXPECT_GE(held, 0) << why;
  ReleaseSingleCopyLock(held);
  close(ready[0]);
  close(ready[1]);
}

TEST_F(SingleCopyLockTest, PlantedLinkIsNotFollowed) {
  std::string target = dir + "/target";
  std::ofstream(target) << "keep";
  ASSERT_EQ(symlink(target.c_str(), (dir + "/Quillomarsh.lock").c_str()), 0);
  EXPECT_EQ(AcquireSingleCopyLock("Quillomarsh", why, sizeof why), kLockUnavailable);
  EXPECT_NE(std::string(why).find("Quillomarsh.lock"), std::string::npos);
  std::ifstream in(target);
  std::string content;
  in >> content;
  // Opening through the link with truncation, or writing to it, would have changed this word.
  EXPECT_EQ(content, "keep");
}

TEST_F(SingleCopyLockTest, NameCannotLeaveTheLockDirectory) {
  int held = AcquireSingleCopyLock("../../x/Quillo marsh", why, sizeof why);
  ASSERT_GE(held, 0) << why;
  // Slashes and the space become underscores while dots stay: "../../x/" turns into ".._.._x_", a
  // plain file name.
  EXPECT_EQ(access((dir + "/.._.._x_Quillo_marsh.lock").c_str(), F_OK), 0);
  ReleaseSingleCopyLock(held);
}

}  // namespace
