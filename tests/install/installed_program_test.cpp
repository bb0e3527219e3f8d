// The installed program started as the desktop would: its entry's Exec, in its entry's Path.
#include <gtest/gtest.h>

#include <fstream>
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

TEST(InstalledProgram, StartsFromItsDesktopEntryAndDrawsItsSprites) {
  std::string entry = std::string(INSTALL_PREFIX) + "/share/applications/quillomarsh.desktop";
  std::string exec = EntryValue(entry, "Exec"), path = EntryValue(entry, "Path");
  ASSERT_FALSE(exec.empty()) << entry;
  ASSERT_FALSE(path.empty()) << entry;
  VirtualDisplay display;
  ProgramWindow window(display);
  std::string lockDir = MakeTempDir();
  ProgramRun run(exec, path, lockDir, display);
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
  EXPECT_NE(run.Log().find("sprite \"ubo1.jpg\" loaded: 32x50"), std::string::npos) << run.Log();
  std::system(("rm -rf '" + lockDir + "'").c_str());
}

}  // namespace
