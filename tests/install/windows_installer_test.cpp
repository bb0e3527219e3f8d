// The Windows installer under Wine, as a user runs it: installed silently for the user alone,
// the installed program started as its Start-menu shortcut starts it, and uninstalled silently,
// leaving nothing behind. The prefix is the test's own, made afresh.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../e2e/x_session.h"
#include "../test_jpeg.h"

using namespace std::chrono_literals;

namespace {

const std::string kPrefix = INSTALLER_TEST_PREFIX;
const std::string kUser = UserName();
const std::string kInstallDir =
    kPrefix + "/drive_c/users/" + kUser + "/AppData/Local/Programs/Quillomarsh";
const std::string kShortcut =
    kPrefix + "/drive_c/users/" + kUser +
    "/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Quillomarsh.lnk";
// Where the program keeps its log when started in its own folder: %LOCALAPPDATA%\Quillomarsh.
const std::string kStateLog =
    kPrefix + "/drive_c/users/" + kUser + "/AppData/Local/Quillomarsh/Log.txt";
// Wine's own menu builder would copy the shortcut into the real desktop's menus: kept out.
const std::vector<std::pair<std::string, std::string>> kWine = {
    {"WINEPREFIX", kPrefix},
    {"WINEDEBUG", "-all"},
    {"WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d"}};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// Runs a command under Wine's environment on `display` and waits for it; its exit code.
int RunUnderWine(const std::vector<std::string>& command, const VirtualDisplay& display) {
  pid_t pid = fork();
  if (pid == 0) {
    setenv("DISPLAY", display.name().c_str(), 1);
    for (const auto& [name, value] : kWine)
      setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    for (const std::string& part : command)
      argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The registry as Wine keeps it on disk, once its server has written it out and ended.
std::string UserRegistry(const VirtualDisplay& display) {
  RunUnderWine({"wineserver", "-w"}, display);
  return ReadFile(kPrefix + "/user.reg");
}

TEST(WindowsInstaller, InstallsForTheUserRunsAndUninstallsLeavingNothing) {
  std::filesystem::remove_all(kPrefix);
  std::filesystem::create_directories(std::filesystem::path(kPrefix).parent_path());
  VirtualDisplay display;
  ASSERT_EQ(RunUnderWine({"wine", INSTALLER_PATH, "/S"}, display), 0);
  std::string registry = UserRegistry(display);

  for (const char* file :
       {"quillomarsh.exe", "ubo1.jpg", "ubo2.jpg", "ubo3.jpg", "ubo4.jpg", "README-Windows.txt",
        "FONT-LICENSE.txt", "LICENSE.txt", "Uninstall.exe"}) {
    EXPECT_TRUE(std::filesystem::is_regular_file(kInstallDir + "/" + file)) << file;
  }
  EXPECT_TRUE(std::filesystem::is_regular_file(kShortcut)) << "no Start-menu shortcut";
  const std::string key =
      "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Quillomarsh]";
  std::size_t entry = registry.find(key);
  ASSERT_NE(entry, std::string::npos) << "no entry in the user's installed programs";
  std::string values = registry.substr(entry, registry.find("\n\n", entry) - entry);
  EXPECT_NE(values.find("\"DisplayName\"=\"Quillomarsh\""), std::string::npos) << values;
  EXPECT_NE(
      values.find("\"QuietUninstallString\"=\"\\\"C:\\\\users\\\\" + kUser +
                  "\\\\AppData\\\\Local\\\\Programs\\\\Quillomarsh\\\\Uninstall.exe\\\" /S\""),
      std::string::npos)
      << values;
  EXPECT_NE(registry.find("[Software\\\\Quillomarsh]"), std::string::npos);

  // Started as the shortcut starts it, in its own folder: it draws its sprites, and keeps its
  // log in the user's folder for such files, not in its own.
  {
    ProgramWindow window(display);
    std::string lockDir = MakeTempDir();
    ProgramRun run(kInstallDir + "/quillomarsh.exe", kInstallDir, lockDir, display, kWine);
    ASSERT_TRUE(window.Find(60s)) << "the installed program showed no window";
    std::string log;
    for (int i = 0; i < 200 && log.find("sprite \"ubo4.jpg\" loaded: 296x290") == std::string::npos;
         i++) {
      std::this_thread::sleep_for(100ms);
      log = ReadFile(kStateLog);
    }
    EXPECT_NE(log.find("sprite \"ubo4.jpg\" loaded: 296x290"), std::string::npos) << log;
    EXPECT_NE(log.find("started in the program's own folder"), std::string::npos) << log;
    window.Close();
    EXPECT_EQ(run.WaitForExit(20s), 0);
    EXPECT_FALSE(std::filesystem::exists(kInstallDir + "/Log.txt"))
        << "the log was written into the program's own folder";
    std::filesystem::remove_all(lockDir);
  }
  std::filesystem::remove(kInstallDir + "/output.txt");  // the test's own record of the run

  // The uninstaller runs from a copy of itself, so its first process ends at once: wait for what
  // it does.
  ASSERT_EQ(RunUnderWine({"wine", kInstallDir + "/Uninstall.exe", "/S"}, display), 0);
  for (int i = 0; i < 300 && std::filesystem::exists(kInstallDir); i++)
    std::this_thread::sleep_for(100ms);
  registry = UserRegistry(display);
  EXPECT_FALSE(std::filesystem::exists(kInstallDir)) << "the program's folder is left";
  EXPECT_FALSE(std::filesystem::exists(kShortcut)) << "the shortcut is left";
  EXPECT_EQ(registry.find(key), std::string::npos) << "the uninstall entry is left";
  EXPECT_EQ(registry.find("[Software\\\\Quillomarsh]"), std::string::npos)
      << "its settings are left";
}

}  // namespace
