// The installed program started as the desktop would: its entry's Exec, in its entry's Path.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "../e2e/x_session.h"
#include "../test_jpeg.h"

using namespace std::chrono_literals;

namespace {

std::string EntryValue(const std::string& entry, const std::string& key) {
  std::ifstream in(entry);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return "";
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Started from its desktop entry (in the entry's Path, its sprites' folder), or typed into a
// shell in some other folder: either way it finds and draws its sprites. From the entry it
// writes nothing into its own folder, however writable: the log goes to the user's state folder.
struct StartCase {
  const char* name;
  bool fromTheEntry;
  const char* logged;  // how the log says the first sprite was found ("%s": the prefix)
};

void PrintTo(const StartCase& c, std::ostream* out) {
  *out << c.name;
}

class InstalledProgram : public ::testing::TestWithParam<StartCase> {};

// The prefix this build was installed into, or the one QUILLOMARSH_E2E_INSTALL_PREFIX names
// (another processor's build, installed there, run under QUILLOMARSH_E2E_EMULATOR).
std::string InstallPrefix() {
  const char* other = std::getenv("QUILLOMARSH_E2E_INSTALL_PREFIX");
  return other != nullptr ? other : INSTALL_PREFIX;
}

TEST_P(InstalledProgram, FindsAndDrawsItsSprites) {
  std::string prefix = InstallPrefix();
  std::string entry = prefix + "/share/applications/quillomarsh.desktop";
  std::string exec = EntryValue(entry, "Exec"), path = EntryValue(entry, "Path");
  ASSERT_FALSE(exec.empty()) << entry;
  ASSERT_FALSE(path.empty()) << entry;
  std::string elsewhere = MakeTempDir();
  if (!GetParam().fromTheEntry) path = elsewhere;
  VirtualDisplay display;
  ProgramWindow window(display);
  std::string lockDir = MakeTempDir(), state = MakeTempDir();
  std::remove((path + "/Log.txt").c_str());  // a log an older version left there
  ProgramRun run(exec, path, lockDir, display, {{"XDG_STATE_HOME", state}});
  ASSERT_TRUE(window.Find(20s));
  window.MovePointer(400, 300);
  Screenshot shot;
  // The keeper under the pointer: its cream belly, not the white field.
  EXPECT_TRUE(WaitForScreen(
      window, 10s,
      [](const Screenshot& s) {
        return !Near(s.At(400, 300), {255, 255, 255}, 8) &&
               Near(s.At(600, 460), {255, 255, 255}, 8);
      },
      shot))
      << "no pointer sprite: " << run.Log();
  // A creature dropped at 100, 100 shows its green body.
  window.MovePointer(100, 100);
  window.PressButton(1);
  EXPECT_TRUE(WaitForScreen(
      window, 10s,
      [](const Screenshot& s) {
        return Near(s.At(116, 123), {132, 204, 92}, 40);  // its green head
      },
      shot))
      << "no creature";
  window.ReleaseButton(1);
  window.Close();
  EXPECT_EQ(run.WaitForExit(10s), 0);
  char logged[1024];
  std::snprintf(logged, sizeof logged, GetParam().logged, prefix.c_str());
  std::string stateLog = state + "/quillomarsh/Log.txt";
  std::string log = GetParam().fromTheEntry ? ReadAll(stateLog) : run.Log();
  EXPECT_NE(log.find(logged), std::string::npos) << log;
  if (GetParam().fromTheEntry) {
    EXPECT_NE(access((path + "/Log.txt").c_str(), F_OK), 0)
        << "the log was written into the program's own folder, " << path;
    EXPECT_NE(log.find("started in the program's own folder, " + prefix +
                       "/share/quillomarsh/, which it writes nothing into: the log is kept in " +
                       state + "/quillomarsh/"),
              std::string::npos)
        << log;
  } else {
    EXPECT_NE(access(stateLog.c_str(), F_OK), 0) << "the log is not in the folder it started in";
  }
  std::system(("rm -rf '" + lockDir + "' '" + elsewhere + "' '" + state + "'").c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Starts, InstalledProgram,
    ::testing::Values(StartCase{"FromItsDesktopEntry", true, "sprite \"ubo1.jpg\" loaded: 32x50\n"},
                      StartCase{"FromAShellInAnotherFolder", false,
                                "sprite \"ubo1.jpg\" loaded: 32x50, in %s/share/quillomarsh/\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
