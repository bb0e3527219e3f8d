// The shared kit core on a scripted backend: the pause rule and its log lines, and the log's
// own rules.
#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "allocation_count.h"
#include "fake_backend.h"
#include "platform/core/backend.h"
#include "platform/core/core_parts.h"
#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "platform/core/text/message_overlay.h"
#include "platform/core/text/overlay_glyphs.h"
#include "platform/core/text/overlay_text.h"
#include "platform/kit.h"

namespace {

class KitCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Settings() = KitSettings{};
    KitSetAlwaysRun(false);
    OpenLog();
    Core() = KitCore{};
    Books() = CoreBooks{};
    Core().focused = true;
    CoreStarted();
    backend::waits = 0;
    backend::waitForEvent = [] { return true; };
    backend::framesHeld = false;
  }
  // The program's first frame: from then on an inactive window holds the loop.
  static void RunFirstFrame() {
    ASSERT_EQ(KitPumpMessages(), 0);
    KitPresent();
  }
  void TearDown() override { KitEnd(); }

  static bool Logged(const std::string& text) {
    return backend::logFile.find(text) != std::string::npos;
  }
};

TEST_F(KitCoreTest, AnActiveWindowRunsWithoutWaiting) {
  EXPECT_EQ(KitPumpMessages(), 0);
  EXPECT_EQ(backend::waits, 0);
  EXPECT_FALSE(Logged("paused"));
}

struct PauseCase {
  const char* name;
  bool focused, minimised, alwaysRun;
  int waits;  // messages the kit waits for before it goes on
  const char* logged;
};

void PrintTo(const PauseCase& c, std::ostream* out) {
  *out << c.name;
}

class PauseRuleTest : public KitCoreTest, public ::testing::WithParamInterface<PauseCase> {};

// The window comes back with the third message: the caller is held until then.
TEST_P(PauseRuleTest, HoldsTheCallerWhileInactiveOrMinimisedUnlessAlwaysRun) {
  const PauseCase& c = GetParam();
  RunFirstFrame();
  Core().focused = c.focused;
  Core().minimised = c.minimised;
  KitSetAlwaysRun(c.alwaysRun);
  backend::waitForEvent = [] {
    if (backend::waits == 3) Core().focused = true, Core().minimised = false;
    return true;
  };
  EXPECT_EQ(KitPumpMessages(), 0);
  EXPECT_EQ(backend::waits, c.waits);
  if (c.logged[0] != '\0') {
    EXPECT_TRUE(Logged(c.logged)) << backend::logFile;
    EXPECT_TRUE(Logged(std::string(c.logged) + " at frame 1")) << backend::logFile;
    EXPECT_TRUE(Logged("resumed after 0.0 s at frame 1")) << backend::logFile;
  } else {
    EXPECT_FALSE(Logged("paused")) << backend::logFile;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, PauseRuleTest,
    ::testing::Values(PauseCase{"Inactive", false, false, false, 3, "paused: window inactive"},
                      PauseCase{"Minimised", true, true, false, 3, "paused: window minimised"},
                      PauseCase{"InactiveAndAlwaysRun", false, false, true, 0, ""},
                      PauseCase{"MinimisedAndAlwaysRun", true, true, true, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KitCoreTest, ClosedWhilePausedEndsTheLoop) {
  RunFirstFrame();
  Core().focused = false;
  backend::waitForEvent = [] {
    Core().closed = true;
    return true;
  };
  EXPECT_EQ(KitPumpMessages(), 1);
  EXPECT_TRUE(Logged("closed while paused"));
}

TEST_F(KitCoreTest, AWindowSystemThatGoesAwayWhilePausedEndsTheLoopInsteadOfSpinning) {
  RunFirstFrame();
  Core().focused = false;
  backend::waitForEvent = [] { return false; };
  EXPECT_EQ(KitPumpMessages(), 1);
  EXPECT_EQ(backend::waits, 1);
  EXPECT_TRUE(Logged("the window system went away"));
}

// Started without the focus, the window shows the program's first frame, then pauses on the
// next pump: one frame runs while inactive, and the window is never left black.
TEST_F(KitCoreTest, AWindowStartedWithoutTheFocusShowsItsFirstFrameThenPauses) {
  Core().focused = false;
  backend::shownFrames = 0;
  backend::waitForEvent = [] {
    Core().focused = backend::waits == 2;
    return true;
  };
  ASSERT_EQ(KitPumpMessages(), 0);
  EXPECT_EQ(backend::waits, 0) << "it paused before anything was shown";
  KitPresent();
  EXPECT_GT(backend::shownFrames, 0);
  ASSERT_EQ(KitPumpMessages(), 0);
  EXPECT_EQ(backend::waits, 2) << "it ran on although inactive";
  EXPECT_LT(backend::logFile.find("first frame shown"),
            backend::logFile.find("paused: window inactive"))
      << backend::logFile;
}

// Started minimised (a window manager's rule), the window shows nothing until it is restored:
// no frame runs before then, and the first frame comes once it is restored, even before the
// window manager gives it the focus.
TEST_F(KitCoreTest, AWindowStartedMinimisedShowsItsFirstFrameOnlyOnceRestored) {
  Core().focused = false;
  Core().minimised = true;
  backend::shownFrames = 0;
  backend::waitForEvent = [] {
    if (backend::waits == 3) CoreWindowEvent(WindowEvent::Restored);
    return true;
  };
  ASSERT_EQ(KitPumpMessages(), 0);
  EXPECT_EQ(backend::waits, 3) << "it ran on although minimised";
  EXPECT_EQ(backend::shownFrames, 0);
  EXPECT_FALSE(Logged("first frame shown")) << backend::logFile;
  EXPECT_TRUE(Logged("paused: window minimised at frame 0")) << backend::logFile;
  EXPECT_TRUE(Logged("resumed after 0.0 s at frame 0")) << backend::logFile;
  KitPresent();
  EXPECT_GT(backend::shownFrames, 0);
  EXPECT_TRUE(Logged("first frame shown")) << backend::logFile;
}

// What the kits report, and what the core makes of it: the state the pause reads, and the last
// frame shown again wherever the window was uncovered.
struct EventCase {
  const char* name;
  std::vector<WindowEvent> events;
  bool focused, minimised, closed;
  int repaints;
};

void PrintTo(const EventCase& c, std::ostream* out) {
  *out << c.name;
}

class WindowEventTest : public KitCoreTest, public ::testing::WithParamInterface<EventCase> {};

TEST_P(WindowEventTest, TheCoreKeepsTheStateAndShowsTheLastFrameWhereUncovered) {
  RunFirstFrame();
  backend::wholePuts = 0;
  for (WindowEvent event : GetParam().events)
    CoreWindowEvent(event);
  EXPECT_EQ(Core().focused, GetParam().focused);
  EXPECT_EQ(Core().minimised, GetParam().minimised);
  EXPECT_EQ(Core().closed, GetParam().closed);
  EXPECT_EQ(backend::wholePuts, GetParam().repaints);
}

using E = WindowEvent;
INSTANTIATE_TEST_SUITE_P(
    Events, WindowEventTest,
    ::testing::Values(
        EventCase{"UncoveredWhileRunning", {E::Uncovered}, true, false, false, 1},
        EventCase{"UncoveredWhileInactive", {E::FocusLost, E::Uncovered}, false, false, false, 1},
        EventCase{"RestoredShowsTheLastFrame",
                  {E::FocusLost, E::Minimised, E::Restored},
                  false,
                  false,
                  false,
                  1},
        // Windows says "restored" with every activation and size event: a window that was not
        // minimised lost nothing.
        EventCase{"RestoredWithoutMinimising",
                  {E::FocusLost, E::FocusGained, E::Restored},
                  true,
                  false,
                  false,
                  0},
        EventCase{"RestoredOnceFromMinimised",
                  {E::Minimised, E::Restored, E::Restored, E::FocusGained, E::Restored},
                  true,
                  false,
                  false,
                  1},
        EventCase{"MinimisedWhileFocused", {E::Minimised}, true, true, false, 0},
        EventCase{"FocusBack", {E::FocusLost, E::FocusGained}, true, false, false, 0},
        EventCase{"Closed", {E::Closed}, true, false, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A kit reports a size after the window changed size, so every report puts the whole window
// once, the same size as the last one too (resized away and back meanwhile, its picture lost);
// a "restored" of a window that was not minimised puts nothing.
TEST_F(KitCoreTest, EverySizeReportPutsTheWholeWindowOnce) {
  CoreWindowSized(640, 480);
  RunFirstFrame();
  backend::wholePuts = 0;
  CoreWindowSized(640, 480);
  EXPECT_EQ(backend::wholePuts, 1);
  CoreWindowSized(700, 500);
  EXPECT_EQ(backend::wholePuts, 2);
  EXPECT_EQ(backend::lastPut.rects[0].width, 700);
  CoreWindowSized(700, 500);
  EXPECT_EQ(backend::wholePuts, 3);
  CoreWindowEvent(WindowEvent::Restored);
  EXPECT_EQ(backend::wholePuts, 3);
}

// A repaint puts the last frame with the pacing as it is: following the display where the frames
// do, or not (on SDL's renderer a change turns vsync off and on again, and says so in the log).
TEST_F(KitCoreTest, ARepaintLeavesThePacingAsItIs) {
  RunFirstFrame();
  for (bool followDisplay : {true, false}) {
    Books().pacer.followDisplay = followDisplay;
    CoreWindowEvent(WindowEvent::Uncovered);
    EXPECT_EQ(backend::lastFollowDisplay, followDisplay);
  }
}

// Before the first frame there is nothing to show again.
TEST_F(KitCoreTest, NothingIsRepaintedBeforeTheFirstFrame) {
  backend::wholePuts = 0;
  CoreWindowEvent(WindowEvent::FocusLost);
  CoreWindowEvent(WindowEvent::Uncovered);
  EXPECT_EQ(backend::wholePuts, 0);
}

TEST_F(KitCoreTest, AfterAPauseTheNextFrameIsShownAtOnce) {
  KitPresent();  // the first frame, measuring the display
  KitPresent();  // the clock's first frame: the next is due a frame later
  Core().focused = false;
  backend::waitForEvent = [] {
    backend::clock += 0.005;  // a pause shorter than a frame, so the next one was not yet due
    Core().focused = true;
    return true;
  };
  ASSERT_EQ(KitPumpMessages(), 0);
  double resumed = backend::clock;
  KitPresent();
  EXPECT_EQ(backend::clock, resumed) << "it waited to catch up with the time it was paused";
}

TEST_F(KitCoreTest, LogLinesCarryTheSecondsSinceStart) {
  Log("sprite \"%s\" loaded: %dx%d", "ubo1.jpg", 32, 50);
  // The last line: the seconds with three decimals, right-aligned in nine columns, two spaces,
  // the message. The seconds are the log's own, read off the steady clock since the log was
  // opened a moment ago: a slow or busy machine (or an emulated one) may have spent some of them.
  const std::string& text = backend::logFile;
  std::size_t previous = text.size() < 2 ? std::string::npos : text.rfind('\n', text.size() - 2);
  std::string line = text.substr(previous == std::string::npos ? 0 : previous + 1);
  double seconds = -1;
  int used = 0;
  ASSERT_EQ(std::sscanf(line.c_str(), " %lf%n", &seconds, &used), 1) << text;
  EXPECT_GE(seconds, 0.0);
  EXPECT_LT(seconds, 60.0);
  ASSERT_EQ(used, 9) << line;
  EXPECT_EQ(line[used - 4], '.') << line;
  EXPECT_EQ(line.find_first_not_of("0123456789", used - 3), static_cast<std::size_t>(used)) << line;
  EXPECT_EQ(line.substr(used), "  sprite \"ubo1.jpg\" loaded: 32x50\n") << line;
}

// The stamp written by hand (where a thread may write while another is inside SDL) is printf's
// "%9.3f  " of the seconds, for a run's first millisecond as for one past the nine columns.
TEST(LogStamp, IsTheSecondsWithThreeDecimalsInNineColumns) {
  for (long long millis : {0LL, 7LL, 85LL, 999LL, 1000LL, 20085LL, 86400000LL, 999999999LL,
                           1000000000LL, 123456789012LL}) {
    char expected[64], stamp[kLogStampBytes];
    std::snprintf(expected, sizeof expected, "%9.3f  ", static_cast<double>(millis) / 1000);
    std::size_t length = FormatLogStamp(millis, stamp);
    EXPECT_EQ(std::string(stamp, length), expected) << millis;
  }
}

TEST_F(KitCoreTest, ALongLineIsCutButKeepsItsEnding) {
  std::string longText(3000, 'x');
  std::size_t before = backend::logFile.size();
  Log("%s", longText.c_str());
  std::string line = backend::logFile.substr(before);
  EXPECT_LT(line.size(), 1024u);
  EXPECT_EQ(line.back(), '\n');
  EXPECT_EQ(line.find('\n'), line.size() - 1);
}

// Full, the log says so once and leaves lines out, but the run's last line (its end) is written.
TEST_F(KitCoreTest, TheLogStopsGrowingAtOneMebibyteAndStillEndsWithItsLastLine) {
  std::string text(200, 'p');
  for (int i = 0; i < 20000; i++)  // four megabytes of pauses
    Log("%s %d", text.c_str(), i);
  Log("shut down after 7 frames");
  CloseLog();
  const std::string& log = backend::logFile;
  EXPECT_GT(log.size(), 1000u * 1024);
  EXPECT_LE(log.size(), 1024u * 1024);
  const std::string full =
      "  the log is full (1024 KiB): further lines are left out, but for the last one\n";
  EXPECT_NE(log.find(full), std::string::npos);
  EXPECT_EQ(log.find(full), log.rfind(full)) << "said more than once";
  EXPECT_EQ(log.find(text + " 19999"), std::string::npos) << "a line past the cap was written";
  std::size_t end = log.rfind("  shut down after 7 frames\n");
  ASSERT_NE(end, std::string::npos) << log.substr(log.size() - 500);
  EXPECT_EQ(end + std::strlen("  shut down after 7 frames\n"), log.size());
}

}  // namespace

namespace {

// A back buffer of the test's own, with a colour no drawing uses.
// Start-up, with each step failing in turn: -1, and everything taken is given back, so that the
// log is closed, the lock released and a second try in the same process starts.
struct StartCase {
  const char* name;
  const char* failingStep;
  int result;
  bool logWritten;     // the log was opened (a refused copy must not touch the running one's)
  const char* logged;  // what it says
  const char* told;    // what the error stream is told ("" nothing)
};

void PrintTo(const StartCase& c, std::ostream* out) {
  *out << c.name;
}

class StartUpTest : public ::testing::TestWithParam<StartCase> {
 protected:
  void SetUp() override {
    KitEnd();
    Settings() = KitSettings{};
    Core() = KitCore{};
    Books() = CoreBooks{};
    KitSetWindowTitle("Quillomarsh");
    backend::logFile = "left by the running copy";
    backend::toldUser.clear();
  }
  void TearDown() override {
    backend::failingStep = "";
    KitEnd();
  }
};

// A second start in the same process puts nothing before its own first frame: the window it
// opens (a new size, which the core is told before the window has its back buffer) has nothing
// to show yet.
TEST_F(StartUpTest, ASecondStartPutsNothingBeforeItsFirstFrame) {
  std::vector<std::uint16_t> pixels(800 * 600);
  int width = 640, height = 480;
  backend::onOpenWindow = [&] {
    backend::backBuffer = {pixels.data(), 640, 480, 640};
    CoreWindowSized(width, height);
  };
  ASSERT_EQ(KitInit(), 0);
  KitPresent();
  KitPresent();
  KitEnd();
  backend::shownFrames = 0;
  backend::putsWithoutPixels = 0;
  width = 800, height = 600;
  ASSERT_EQ(KitInit(), 0);
  EXPECT_EQ(backend::shownFrames, 0);
  EXPECT_EQ(backend::putsWithoutPixels, 0);
  backend::onOpenWindow = [] {};
  backend::backBuffer = {};
}

TEST_P(StartUpTest, FailsCleanlyAndCanBeTriedAgain) {
  const StartCase& c = GetParam();
  backend::failingStep = c.failingStep;
  EXPECT_EQ(KitInit(), c.result);
  EXPECT_EQ(backend::logFile != "left by the running copy", c.logWritten) << backend::logFile;
  EXPECT_NE(backend::logFile.find(c.logged), std::string::npos) << backend::logFile;
  EXPECT_EQ(backend::toldUser,
            c.told[0] != '\0' ? std::vector<std::string>{c.told} : std::vector<std::string>{});
  if (c.result != 0) {
    EXPECT_FALSE(backend::lockHeld) << "the lock is still held";
    EXPECT_FALSE(backend::logFileOpen) << "the log is still open";
    EXPECT_FALSE(backend::windowOpen) << "what was opened was not released";
    EXPECT_EQ(KitSetDrawTargetBack(), 1);
  }
  backend::failingStep = "";
  KitEnd();
  EXPECT_EQ(KitInit(), 0) << "a second try was refused";
  EXPECT_TRUE(backend::lockHeld && backend::logFileOpen && backend::windowOpen);
  KitEnd();
  EXPECT_FALSE(backend::lockHeld || backend::logFileOpen || backend::windowOpen);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, StartUpTest,
    ::testing::Values(
        StartCase{"AllWell", "", 0, true, "starting (scripted)", ""},
        StartCase{"AnotherCopyHoldsTheLock", "lock", -1, false, "left by the running copy",
                  "Quillomarsh: cannot start: another copy is already running"},
        StartCase{"NoLockToHold", "no lock", 0, true,
                  "running without the single-copy lock: no folder for the lock", ""},
        StartCase{"WindowCannotOpen", "window", -1, true, "cannot open the window: scripted",
                  "Quillomarsh: cannot start: cannot open the window: scripted"},
        StartCase{"WindowNeverShown", "show", -1, true, "the window was never shown: scripted",
                  "Quillomarsh: cannot start: the window was never shown: scripted"}),
    [](const auto& info) { return std::string(info.param.name); });

// Where the log goes: the current directory; where that cannot be written, or is the folder the
// program's own files were installed in (as its desktop entry starts it), the user's state
// folder, which the log names; with neither, the program runs without one.
enum class Installed {
  No,         // no installed data folder
  Elsewhere,  // one, but the program was started in another folder
  Here,       // started in it
};

struct LogPlaceCase {
  const char* name;
  std::vector<std::string> writable;  // folders a log can be made in ("" the current directory)
  const char* stateFolder;
  bool logged;
  const char* says;
  const char* told;  // the error stream ("" nothing)
  Installed installed = Installed::No;
};

void PrintTo(const LogPlaceCase& c, std::ostream* out) {
  *out << c.name;
}

class LogPlaceTest : public ::testing::TestWithParam<LogPlaceCase> {
 protected:
  void SetUp() override {
    if (GetParam().installed != Installed::No) backend::dataFolder = "/usr/share/quillomarsh/";
    backend::currentDirectory =
        GetParam().installed == Installed::Here ? "/usr/share/quillomarsh/" : "/home/u/";
  }
  void TearDown() override {
    KitEnd();
    backend::logFolders.clear();
    backend::stateFolder.clear();
    backend::dataFolder.clear();
    backend::currentDirectory.clear();
  }
};

TEST_P(LogPlaceTest, TheLogIsMadeWhereItCanBe) {
  const LogPlaceCase& c = GetParam();
  backend::logFolders = c.writable;
  backend::stateFolder = c.stateFolder;
  backend::logFile.clear();
  backend::logFileFolder = "none";
  backend::toldUser.clear();
  KitSetWindowTitle("Quillomarsh");
  ASSERT_EQ(KitInit(), 0);
  EXPECT_EQ(backend::toldUser,
            c.told[0] != '\0' ? std::vector<std::string>{c.told} : std::vector<std::string>{});
  EXPECT_EQ(backend::logFileOpen, c.logged);
  EXPECT_EQ(backend::logFile.find("starting (scripted)") != std::string::npos, c.logged);
  if (c.says[0] != '\0') {
    EXPECT_NE(backend::logFile.find(c.says), std::string::npos) << backend::logFile;
    EXPECT_STREQ(LogFolder(), c.stateFolder);
    EXPECT_EQ(backend::logFileFolder, c.stateFolder);
  } else {
    EXPECT_EQ(backend::logFile.find("cannot be written"), std::string::npos) << backend::logFile;
    EXPECT_STREQ(LogFolder(), "");
    if (c.logged) {
      EXPECT_EQ(backend::logFileFolder, "") << "not in the current directory";
    }
  }
  // Started in its own folder, the program never makes its log there, writable or not.
  if (c.installed == Installed::Here) {
    EXPECT_NE(backend::logFileFolder, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Places, LogPlaceTest,
    ::testing::Values(
        LogPlaceCase{"CurrentDirectory", {""}, "/home/u/.local/state/quillomarsh/", true, "", ""},
        LogPlaceCase{"StateFolder",
                     {"/home/u/.local/state/quillomarsh/"},
                     "/home/u/.local/state/quillomarsh/",
                     true,
                     "the current directory cannot be written: the log is kept in "
                     "/home/u/.local/state/quillomarsh/",
                     ""},
        LogPlaceCase{"NeitherHereNorInTheStateFolder",
                     {"/elsewhere/"},
                     "/home/u/.local/state/quillomarsh/",
                     false,
                     "",
                     "Quillomarsh: no log can be written: not in the current directory, nor in "
                     "/home/u/.local/state/quillomarsh/; running without one"},
        LogPlaceCase{"NoStateFolder",
                     {"/elsewhere/"},
                     "",
                     false,
                     "",
                     "Quillomarsh: no log can be written: not in the current directory, and there "
                     "is no folder for its state; running without one"},
        LogPlaceCase{"InstalledButStartedElsewhere",
                     {"", "/home/u/.local/state/quillomarsh/"},
                     "/home/u/.local/state/quillomarsh/",
                     true,
                     "",
                     "",
                     Installed::Elsewhere},
        LogPlaceCase{"StartedInItsOwnWritableFolder",
                     {"", "/home/u/.local/state/quillomarsh/"},
                     "/home/u/.local/state/quillomarsh/",
                     true,
                     "started in the program's own folder, /usr/share/quillomarsh/, which it "
                     "writes nothing into: the log is kept in "
                     "/home/u/.local/state/quillomarsh/",
                     "",
                     Installed::Here},
        LogPlaceCase{
            "StartedInItsOwnFolderWithoutAStateFolder",
            {""},
            "",
            false,
            "",
            "Quillomarsh: no log can be written: not in the program's own folder, where it "
            "was started, and there is no folder for its state; running without one",
            Installed::Here}),
    [](const auto& info) { return std::string(info.param.name); });

// Where a sprite is looked for: the current directory, then the installed data folder.
struct SpritePlaceCase {
  const char* name;
  const char* dataFolder;            // "" none
  std::vector<std::string> present;  // paths that hold a 4 x 3 picture; "bad:" a 0 x 3 one
  const char* logged;
};

void PrintTo(const SpritePlaceCase& c, std::ostream* out) {
  *out << c.name;
}

class SpritePlaceTest : public KitCoreTest, public ::testing::WithParamInterface<SpritePlaceCase> {
 protected:
  void TearDown() override {
    backend::dataFolder.clear();
    backend::spriteFile = [](const char*, Rgb565Image&) { return false; };
    KitCoreTest::TearDown();
  }
};

TEST_P(SpritePlaceTest, IsLookedForHereThenInTheInstalledFolder) {
  const SpritePlaceCase& c = GetParam();
  backend::dataFolder = c.dataFolder;
  std::vector<std::string> present = c.present;
  backend::spriteFile = [present](const char* path, Rgb565Image& image) {
    for (const std::string& p : present) {
      if (p == path || p == "bad:" + std::string(path)) {
        int width = p == path ? 4 : 0;
        image = Rgb565Image{width, 3, std::vector<std::uint16_t>(width * 3, 0xFFFF)};
        return true;
      }
    }
    return false;
  };
  bool loads = std::string(c.logged).find("loaded") != std::string::npos;
  EXPECT_EQ(KitLoadSprite("ubo1.jpg") != kNoSprite, loads);
  EXPECT_TRUE(Logged(std::string("sprite \"ubo1.jpg\" ") + c.logged + "\n")) << backend::logFile;
}

INSTANTIATE_TEST_SUITE_P(
    Places, SpritePlaceTest,
    ::testing::Values(
        SpritePlaceCase{"Here", "/usr/share/quillomarsh/", {"ubo1.jpg"}, "loaded: 4x3"},
        SpritePlaceCase{"InstalledOnly",
                        "/usr/share/quillomarsh/",
                        {"/usr/share/quillomarsh/ubo1.jpg"},
                        "loaded: 4x3, in /usr/share/quillomarsh/"},
        SpritePlaceCase{"HereFirst",
                        "/usr/share/quillomarsh/",
                        {"ubo1.jpg", "/usr/share/quillomarsh/ubo1.jpg"},
                        "loaded: 4x3"},
        SpritePlaceCase{"BrokenHereIsNotPassedOver",
                        "/usr/share/quillomarsh/",
                        {"bad:ubo1.jpg", "/usr/share/quillomarsh/ubo1.jpg"},
                        "refused: not a usable JPEG: picture of 0x3 has no pixels"},
        SpritePlaceCase{"BrokenInstalled",
                        "/usr/share/quillomarsh/",
                        {"bad:/usr/share/quillomarsh/ubo1.jpg"},
                        "refused: not a usable JPEG: picture of 0x3 has no pixels, in "
                        "/usr/share/quillomarsh/"},
        SpritePlaceCase{"Nowhere",
                        "/usr/share/quillomarsh/",
                        {},
                        "refused: cannot open: No such file or directory"},
        SpritePlaceCase{"NotInstalled",
                        "",
                        {"/usr/share/quillomarsh/ubo1.jpg"},
                        "refused: cannot open: No such file or directory"}),
    [](const auto& info) { return std::string(info.param.name); });

// The sprites refused are named once on the error stream, with where they were looked for, when
// the first frame shows: a person who started the program in the wrong folder sees why the
// creatures are invisible.
TEST_F(KitCoreTest, RefusedSpritesAreToldOnceAtTheFirstFrame) {
  backend::dataFolder = "/usr/share/quillomarsh/";
  backend::spriteFile = [](const char* path, Rgb565Image& image) {
    if (std::string(path) != "ubo2.jpg") return false;
    image = Rgb565Image{4, 3, std::vector<std::uint16_t>(12, 0xFFFF)};
    return true;
  };
  backend::toldUser.clear();
  KitSetWindowTitle("Quillomarsh");
  for (const char* name : {"ubo1.jpg", "ubo2.jpg", "ubo3.jpg"})
    KitLoadSprite(name);
  EXPECT_TRUE(backend::toldUser.empty()) << "told before the program had loaded all it will";
  RunFirstFrame();
  RunFirstFrame();
  EXPECT_EQ(backend::toldUser,
            std::vector<std::string>{"Quillomarsh: running without ubo1.jpg, ubo3.jpg: not found "
                                     "or not usable in " +
                                     std::filesystem::current_path().string() +
                                     " nor in /usr/share/quillomarsh/ (Log.txt says why)"});
  backend::dataFolder.clear();
  backend::spriteFile = [](const char*, Rgb565Image&) { return false; };
}

TEST(StartUp, TheFocusIsWhatTheWindowSystemSaysOnceShown) {
  backend::focusedWhenShown = false;
  ASSERT_EQ(KitInit(), 0);
  EXPECT_FALSE(Core().focused);
  EXPECT_NE(backend::logFile.find("the window did not get the focus at start"), std::string::npos);
  KitEnd();
  backend::focusedWhenShown = true;
}

class OwnBackBufferTest : public KitCoreTest {
 protected:
  void SetUp() override {
    KitCoreTest::SetUp();
    pixels.assign(640 * 480, 0x1234);
    Core().back = {pixels.data(), 640, 480, 640};
    CoreWindowSized(640, 480);
    CoreStarted();
  }
  int Count(std::uint16_t colour) const {
    int n = 0;
    for (std::uint16_t p : pixels)
      n += p == colour;
    return n;
  }
  std::vector<std::uint16_t> pixels;
};

// The window shows the program's first picture as soon as it is drawn: the display is measured
// by showing that picture again, not by blank frames before it.
class FirstFrameTest : public OwnBackBufferTest {
 protected:
  void SetUp() override {
    OwnBackBufferTest::SetUp();
    backend::shownFrames = 0;
    backend::onShow = [this] { shown.push_back(pixels[0]); };
  }
  void TearDown() override {
    backend::onShow = [] {};
    OwnBackBufferTest::TearDown();
  }
  std::vector<std::uint16_t> shown;  // the top-left pixel of every frame shown
};

TEST_F(FirstFrameTest, TheFirstPictureIsShownWhileTheDisplayIsMeasured) {
  EXPECT_EQ(backend::shownFrames, 0) << "something was shown before the program drew";
  KitDrawRect(0, 0, 640, 480, 0xFFFF, true);
  KitPresent();
  EXPECT_EQ(shown, std::vector<std::uint16_t>(kPacerProbeFrames, 0xFFFF));
  EXPECT_TRUE(Logged("first frame shown"));
  EXPECT_TRUE(Logged("pacing: the first frame's puts came every")) << backend::logFile;
  KitDrawRect(0, 0, 640, 480, 0x07E0, true);
  KitPresent();
  EXPECT_EQ(shown.size(), kPacerProbeFrames + 1u) << "a later frame is shown once";
  EXPECT_EQ(shown.back(), 0x07E0);
}

// A first frame the window system does not take (a compositor that has not shown the window) is
// not said to be shown: the log says so once a put reaches the window, and only once.
TEST_F(FirstFrameTest, TheFirstFrameIsToldShownOnlyOnceAPutReachesTheWindow) {
  backend::framesHeld = true;
  KitDrawRect(0, 0, 640, 480, 0xFFFF, true);
  KitPresent();
  KitPresent();
  EXPECT_GT(backend::shownFrames, 0);
  EXPECT_FALSE(Logged("first frame shown")) << backend::logFile;
  backend::framesHeld = false;
  KitPresent();
  EXPECT_EQ(shown.back(), 0xFFFF) << "the frame held back was not put again";
  KitDrawRect(0, 0, 640, 480, 0x07E0, true);
  KitPresent();
  std::size_t first = backend::logFile.find("first frame shown");
  EXPECT_NE(first, std::string::npos) << backend::logFile;
  EXPECT_EQ(backend::logFile.find("first frame shown", first + 1), std::string::npos)
      << backend::logFile;
}

// The clear's black is written late, but whatever is shown or read back is as if it were not.
using ClearTest = OwnBackBufferTest;

TEST_F(ClearTest, WhatIsShownAfterAClearIsBlackWhereNothingWasDrawn) {
  KitClearScreen();
  KitDrawRect(10, 10, 20, 20, 0xF800, true);
  KitPresent();
  EXPECT_EQ(Count(0xF800), 100);
  EXPECT_EQ(Count(0x0000), 640 * 480 - 100);
  KitClearScreen();
  KitPresent();
  EXPECT_EQ(Count(0x0000), 640 * 480) << "a clear with nothing over it is shown black";
}

TEST_F(ClearTest, AFillOfTheWholeScreenLeavesNoBlack) {
  KitClearScreen();
  KitDrawRect(-5, -5, 700, 500, 0xFFFF, true);
  KitDrawRect(0, 0, 640, 480, 0x07E0, false);  // an outline covers only the border
  KitPresent();
  EXPECT_EQ(Count(0xFFFF), 638 * 478);
  EXPECT_EQ(Count(0x0000), 0);
  KitClearScreen();
  KitDrawRect(0, 0, 640, 480, 0x07E0, false);
  KitPresent();
  EXPECT_EQ(Count(0x0000), 638 * 478) << "an outline does not hide the clear";
}

// What the window shows: the back buffer's pixels, the messages drawn over them included (a hash
// of them).
struct Picture {
  std::size_t pixels;
  bool operator==(const Picture& other) const { return pixels == other.pixels; }
};

std::size_t HashOf(const std::vector<std::uint16_t>& pixels) {
  return std::hash<std::string_view>()(std::string_view(
      reinterpret_cast<const char*>(pixels.data()), pixels.size() * sizeof pixels[0]));
}

// One frame of a scripted run: the drawing calls and messages of frame `n`, with the sprite
// `sprite` loaded.
using FrameScript = std::function<void(int n, SpriteHandle sprite)>;

struct UnchangedCase {
  const char* name;
  FrameScript frame;
  // Its calls cannot be compared (the first does not cover the screen, or they are more than are
  // kept): every frame is drawn and put whole.
  bool drawnWhole = false;
  // It pauses, uncovers, resizes and holds frames between its frames, which puts more.
  bool windowEvents = false;
};

void PrintTo(const UnchangedCase& c, std::ostream* out) {
  *out << c.name;
}

// The program's idle frame: the clear, the white field, the pointer sprite (another picture on
// the blink frames) and the three buttons.
void IdleFrame(int n, SpriteHandle sprite) {
  KitClearScreen();
  KitDrawRect(0, 0, 640, 480, 0xFFFF, true);
  bool blink = n % 60 == 59 || n % 60 == 0;
  KitDrawSprite(300, 200, blink ? kNoSprite : sprite, true);
  if (blink) KitDrawRect(300, 200, 305, 205, 0x001F, true);
  for (int i = 0; i < 3; i++)
    KitDrawRect(i * 41, 0, i * 41 + 40, 40, 0x07E0, i == 0);
}

// Frames run on the scripted backend frame by frame, once with every frame shown and once with
// unchanged frames skipped: after every frame the window shows the same picture either way.
class UnchangedFrames : public OwnBackBufferTest {
 protected:
  void SetUp() override {
    OwnBackBufferTest::SetUp();
    backend::spriteFile = [](const char*, Rgb565Image& image) {
      image = Rgb565Image{5, 5, std::vector<std::uint16_t>(25, 0xF800)};
      image.pixels[12] = 0;  // keyed out: the field shows through
      return true;
    };
    sprite = KitLoadSprite("ubo1.jpg");
    // The window gets the rectangles of each put that reaches it.
    backend::onShow = [this] { onScreen = {HashOf(backend::window)}; };
  }
  void TearDown() override {
    backend::onShow = [] {};
    backend::window.clear();
    backend::spriteFile = [](const char*, Rgb565Image&) { return false; };
    OverlayGlyphsClose();
    OwnBackBufferTest::TearDown();
  }
  // Starts the frames afresh, as a new run of the program would.
  void Restart(bool everyFrame) {
    FrameDone();  // the back buffer is drawn anew: no calls drew what it holds
    pixels.assign(pixels.size(), 0x1234);
    ASSERT_TRUE(MessagesOpen(nullptr, 640));  // the messages drawn in the program's face
    CoreWindowSized(640, 480);
    CoreStarted();
    Books().showEveryFrame = everyFrame;
    onScreen = {};
    backend::window.assign(pixels.size(), 0);
    backend::shownFrames = 0;
  }
  // Runs `frames` frames; the picture on screen after each.
  std::vector<Picture> Run(const FrameScript& script, int frames, bool everyFrame) {
    Restart(everyFrame);
    backBuffers.clear();
    std::vector<Picture> pictures;
    for (int n = 0; n < frames; n++) {
      KitClearMessages();
      script(n, sprite);
      KitPresent();
      pictures.push_back(onScreen);
      backBuffers.push_back({HashOf(pixels)});
    }
    return pictures;
  }
  SpriteHandle sprite = kNoSprite;
  Picture onScreen;
  std::vector<Picture> backBuffers;  // the back buffer after each frame of the last run
};

class UnchangedFrameTest : public UnchangedFrames,
                           public ::testing::WithParamInterface<UnchangedCase> {};

TEST_P(UnchangedFrameTest, OnlyFramesThatChangeAreShownAndTheWindowShowsTheSame) {
  constexpr int kFrames = 150;
  std::vector<Picture> everyFrame = Run(GetParam().frame, kFrames, true);
  bool counted = !GetParam().windowEvents;
  if (counted) {
    ASSERT_EQ(backend::shownFrames, kPacerProbeFrames - 1 + kFrames);
  }
  int changes = 0;
  for (int n = 1; n < kFrames; n++)
    changes += everyFrame[n] == everyFrame[n - 1] ? 0 : 1;

  std::vector<Picture> wholeBackBuffers = backBuffers;
  std::vector<Picture> skipping = Run(GetParam().frame, kFrames, false);
  if (GetParam().drawnWhole) changes = kFrames - 1;
  if (counted) {
    EXPECT_EQ(backend::shownFrames, kPacerProbeFrames + changes);
  }
  EXPECT_EQ(Core().presents, static_cast<unsigned long long>(kFrames));
  for (int n = 0; n < kFrames; n++) {
    ASSERT_TRUE(backBuffers[n] == wholeBackBuffers[n])
        << "frame " << n << " was drawn otherwise than drawn whole";
    ASSERT_TRUE(skipping[n] == everyFrame[n])
        << "the window showed another picture after frame " << n;
  }
}

// A field as the program makes it, from a seeded generator: creatures born and gone, falling,
// rooted on stems that rise and brown, bites with their messages, the buttons chosen, and
// between frames the window paused, uncovered, resized, or holding its frames.
struct Creature {
  int x, y, stemTop;
  bool rooted, dog;
};

void RandomField(int n, SpriteHandle sprite) {
  static std::mt19937 random;
  static std::vector<Creature> field;
  if (n == 0) {
    random.seed(20261218);
    field.clear();
  }
  auto chance = [](int percent) { return static_cast<int>(random() % 100) < percent; };
  backend::framesHeld = n % 37 == 5 || n % 37 == 6;
  if (n % 41 == 20) CoreWindowEvent(WindowEvent::Uncovered);
  if (n == 60) CoreWindowSized(1300, 990);
  if (n == 90) CoreWindowSized(640, 480);
  if (n % 53 == 30) {
    CoreWindowEvent(WindowEvent::FocusLost);
    backend::waitForEvent = [] {
      CoreWindowEvent(WindowEvent::Uncovered);
      CoreWindowEvent(WindowEvent::FocusGained);
      return true;
    };
    KitPumpMessages();
  }
  IdleFrame(n, sprite);
  if (chance(30)) KitDrawRect(0, 0, 40, 40, 0xF800, true);  // another kind chosen
  for (int births = static_cast<int>(random() % 4); births > 0 && field.size() < 200; births--) {
    field.push_back({static_cast<int>(random() % 630) - 5, static_cast<int>(random() % 200), 0,
                     false, chance(30)});
    KitPrint("%s %d born\n", field.back().dog ? "dog" : "grass", static_cast<int>(field.size()));
  }
  for (std::size_t i = 0; i < field.size(); i++) {
    Creature& c = field[i];
    if (!c.rooted) c.y += 1 + static_cast<int>(random() % 4);
    if (!c.rooted && c.y > 440) {
      c.rooted = !c.dog;
      c.y = 440;
      c.stemTop = 440;
    }
    if (c.dog && c.y >= 440) c.x += static_cast<int>(random() % 5) - 2;
    if (c.rooted && c.stemTop > 300 && chance(50)) c.stemTop--;
    if (c.dog && chance(10))
      KitPrint("dog %d bit grass %d\n", static_cast<int>(i), static_cast<int>(random() % 50));
    if (chance(1)) {
      KitPrint("%d died\n", static_cast<int>(i));
      field.erase(field.begin() + static_cast<std::ptrdiff_t>(i));
      i--;
    }
  }
  for (const Creature& c : field) {
    if (c.rooted)
      KitDrawLine(c.x + 2, 480, c.x + 2, c.stemTop, c.stemTop < 350 ? 0x79E0 : 0x03E0, 1);
    KitDrawSprite(c.x, c.rooted ? c.stemTop - 12 : c.y, sprite, true);  // the stem top bare
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, UnchangedFrameTest,
    ::testing::Values(
        UnchangedCase{"IdleWithBlinks", IdleFrame},
        UnchangedCase{"Pouring",
                      [](int n, SpriteHandle sprite) {
                        IdleFrame(n, sprite);
                        KitDrawSprite(100, n, sprite, true);
                      }},
        // A message shows for one frame: shown with it, and again without it.
        UnchangedCase{"AMessageForOneFrame",
                      [](int n, SpriteHandle sprite) {
                        IdleFrame(n, sprite);
                        if (n == 30) KitPrint("grass %d born\n", n);
                      }},
        // Calls that differ half-way: what came before is drawn late, as if drawn at once.
        UnchangedCase{"DiffersHalfWay",
                      [](int n, SpriteHandle sprite) {
                        IdleFrame(n, sprite);
                        KitDrawLine(0, 479, 639, 0, (n / 20) % 2 == 0 ? 0x0000 : 0xF800, 3);
                        KitDrawRect(200, 100, 260, 160, 0x7BEF, false);
                      }},
        UnchangedCase{"RandomField", RandomField, false, true},
        // Lines of messages, the same but for a number in the middle of one and a line that
        // comes and goes, over squares and a line moving under some of their characters.
        UnchangedCase{"MessagesOverAMovingField",
                      [](int n, SpriteHandle sprite) {
                        IdleFrame(n, sprite);
                        int x = 40 + (n * 7) % 300;
                        KitDrawRect(x, 4 + n % 3, x + 20, 30 + n % 5, n % 2 ? 0xF800 : 0x07E0,
                                    true);
                        KitDrawRect(500 - x, 40, 510 - x, 90, 0x8410, false);
                        KitDrawLine(0, 20 + n % 17, 639, 60, 0x001F, 1);
                        for (int i = 0; i < 6; i++)
                          KitPrint("犬ペムル(%d)は草ペムル(%d)に攻撃！\n", i, i == 2 ? n / 3 : 7);
                        if (n % 10 < 5) KitPrint("ペムル(%d)(タイプ草)が生まれました", n / 10);
                      }},
        UnchangedCase{"FewerCallsThanBefore",
                      [](int n, SpriteHandle sprite) {
                        IdleFrame(n, sprite);
                        if (n < 40 || n % 50 == 0) KitDrawRect(400, 300, 420, 320, 0xF800, true);
                      }},
        // Without a first call that covers the screen, a frame draws over the one before (and
        // its messages over theirs): it is drawn whole.
        UnchangedCase{"NoClear",
                      [](int, SpriteHandle sprite) {
                        KitDrawSprite(3, 10, sprite, false);
                        KitDrawRect(50, 50, 60, 60, 0x07E0, true);
                      },
                      true},
        UnchangedCase{"MoreCallsThanAreKept",
                      [](int n, SpriteHandle sprite) {
                        IdleFrame(n, sprite);
                        for (int i = 0; i < 5000; i++)
                          KitDrawLine(i % 640, 479, i % 640, 400, 0x0000, 1);
                      },
                      true}),
    [](const auto& info) { return std::string(info.param.name); });

// Frames whose calls are drawn before the frame is shown: read back in the middle of the frame
// (a test's look at the back buffer), or more calls than are kept, after frames that could be
// compared. Each frame, run after the others, leaves the back buffer and the window as the same
// frame drawn alone gives them, with every frame drawn where it changed and with every frame
// drawn whole (QUILLOMARSH_SHOW_EVERY_FRAME).
struct DrawnEarlyCase {
  const char* name;
  FrameScript frame;
};

void PrintTo(const DrawnEarlyCase& c, std::ostream* out) {
  *out << c.name;
}

class DrawnEarlyTest : public UnchangedFrames,
                       public ::testing::WithParamInterface<DrawnEarlyCase> {};

TEST_P(DrawnEarlyTest, EachFrameIsWhatDrawingItAloneGives) {
  constexpr int kFrames = 6;
  for (bool everyFrame : {false, true}) {
    std::vector<Picture> shown = Run(GetParam().frame, kFrames, everyFrame);
    std::vector<Picture> back = backBuffers;
    for (int n = 0; n < kFrames; n++) {
      std::vector<Picture> alone =
          Run([&](int, SpriteHandle s) { GetParam().frame(n, s); }, 1, everyFrame);
      EXPECT_EQ(back[n], backBuffers[0])
          << "the back buffer after frame " << n << (everyFrame ? ", every frame drawn whole" : "");
      EXPECT_EQ(shown[n], alone[0])
          << "the window after frame " << n << (everyFrame ? ", every frame drawn whole" : "");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, DrawnEarlyTest,
    ::testing::Values(
        // Two small squares that move a pixel every other frame, read back before a grey line
        // is drawn over the message's rows: the last frame's glyphs are not left behind, and
        // none of this frame's are left out.
        DrawnEarlyCase{"ReadBackInTheMiddle",
                       [](int n, SpriteHandle) {
                         KitClearScreen();
                         KitDrawRect(0, 0, 640, 480, 0xFFFF, true);
                         KitDrawRect(10 + n % 2, 2, 12 + n % 2, 4, 0xF800, true);
                         KitDrawRect(200 + n % 2, 10, 202 + n % 2, 12, 0x001F, true);
                         if (n % 2 == 1) {
                           DrawCallsSoFar();
                           KitDrawLine(0, 6, 639, 6, 0x8410, 1);
                         }
                         KitPrint("犬ペムル(%d)は草ペムル(%d)に攻撃！\n", 10, 20 + n % 3);
                       }},
        // Every other frame makes more calls than are kept, each with its messages.
        DrawnEarlyCase{"MoreCallsThanAreKept",
                       [](int n, SpriteHandle sprite) {
                         IdleFrame(n, sprite);
                         for (int i = 0; n % 2 == 1 && i < 5000; i++)
                           KitDrawLine(i % 640, 479, i % 640, 470, 0x0000, 1);
                         KitPrint("ペムル(%d)(タイプ草)が生まれました\n", n / 2);
                         KitPrint("草ペムル(%d)は死にました…\n", 7);
                       }}),
    [](const auto& info) { return std::string(info.param.name); });

// A creature (32 x 50, at most 64 across) and a wider picture, each a blob with holes keyed out.
bool BlobSprite(const char* path, Rgb565Image& image) {
  bool wide = path[3] == '2';
  int width = wide ? 100 : 32, height = wide ? 90 : 50;
  image = Rgb565Image{width, height, std::vector<std::uint16_t>(width * height, 0)};
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      double dx = (x - width / 2.0) / (width / 2.0), dy = (y - height / 2.0) / (height / 2.0);
      if (dx * dx + dy * dy < 1.0 && (x * 7 + y * 3) % 11 != 0)
        image.pixels[y * width + x] = wide ? 0x001F : 0xF800;
    }
  }
  return true;
}

// With oneByOne, makes the frame too long to compare (4097 calls that write nothing first): the
// calls after are drawn one by one as they come.
void DrawnOneByOneIf(bool oneByOne) {
  for (int i = 0; oneByOne && i <= 4096; i++)
    KitDrawRect(0, 0, 0, 0, 0, true);
}

// Sprites piled on one another, as grass poured at one spot piles up in one column, over the
// edges and partly covering each other: drawn leaving out the rows later sprites cover, the
// back buffer and the window are what drawing every sprite in turn gives (a frame too long to
// compare, whose calls are drawn one by one as they come), frame after frame as the pile moves.
TEST_F(UnchangedFrames, PiledSpritesShowWhatDrawingEachSpriteInTurnShows) {
  backend::spriteFile = BlobSprite;
  SpriteHandle creature = KitLoadSprite("ubo1.jpg"), wide = KitLoadSprite("ubo2.jpg");
  ASSERT_GE(creature, 0);
  ASSERT_GE(wide, 0);
  auto pile = [&](int n, bool oneByOne) {
    DrawnOneByOneIf(oneByOne);
    KitDrawRect(0, 0, 640, 480, 0xFFFF, true);
    KitDrawSprite(250 + n, 150, wide, true);
    for (int i = 0; i < 300; i++)
      KitDrawSprite(300 + (i % 3) * 7 + (i % 40 == 0 ? n : 0), 430 - i - n % 3, creature, true);
    for (int i = 0; i < 200; i++)
      KitDrawSprite(-40 + (i * 53) % 720, -60 + (i * 37 + n * 5) % 600,
                    i % 7 == 0 ? wide : creature, true);
    KitDrawLine(0, 479, 639, 0, 0x07E0, 3);
    KitDrawSprite(310 - n, 200, wide, true);
  };
  constexpr int kFrames = 6;
  std::vector<Picture> oneByOneShown =
      Run([&](int n, SpriteHandle) { pile(n, true); }, kFrames, false);
  std::vector<Picture> oneByOne = backBuffers;
  std::vector<Picture> leftOutShown =
      Run([&](int n, SpriteHandle) { pile(n, false); }, kFrames, false);
  EXPECT_EQ(backBuffers, oneByOne);
  EXPECT_EQ(leftOutShown, oneByOneShown);
}

// Stems piled in a few columns, as grass poured at one spot stands on them, each a sprite over
// it: drawn leaving out the rows the later stems of a column write, the back buffer and the window
// are what drawing every call in turn gives, frame after frame as the stems rise and fall. The
// stems reach the ground or stop short of it, leave gaps between them, run either way, lie off
// the screen's edges or across its top and bottom, and some are thicker than a pixel.
TEST_F(UnchangedFrames, PiledStemsShowWhatDrawingEachCallInTurnShows) {
  backend::spriteFile = BlobSprite;
  SpriteHandle creature = KitLoadSprite("ubo1.jpg");
  ASSERT_GE(creature, 0);
  auto stems = [&](int n, bool oneByOne) {
    DrawnOneByOneIf(oneByOne);
    KitDrawRect(0, 0, 640, 480, 0xFFFF, true);
    for (int i = 0; i < 400; i++) {
      int x = (i % 5 == 4) ? (i % 2 == 0 ? -1 : 640) : 300 + (i % 4) * 3;
      int top = (i * 97 + n * (i % 3 == 0 ? 1 : -1) * 7) % 520 - 20;
      int foot = i % 3 == 0 ? 480 : top + 10 + (i * 31) % 200;
      ColorValue color = i % 2 == 0 ? 0x03E0 : 0x79E0;
      if (i % 7 == 0) std::swap(top, foot);
      KitDrawLine(x, foot, x, top, color, i % 11 == 0 ? 2 : 1);
      if (i % 4 == 0) KitDrawSprite(x - 16, std::min(top, foot), creature, true);
    }
  };
  constexpr int kFrames = 6;
  std::vector<Picture> oneByOneShown =
      Run([&](int n, SpriteHandle) { stems(n, true); }, kFrames, false);
  std::vector<Picture> oneByOne = backBuffers;
  std::vector<Picture> leftOutShown =
      Run([&](int n, SpriteHandle) { stems(n, false); }, kFrames, false);
  EXPECT_EQ(backBuffers, oneByOne);
  EXPECT_EQ(leftOutShown, oneByOneShown);
}

// What printing gives: the text formatted as the C library formats it (cut at 1023 bytes, and at
// a NUL a %c puts), and its lines as the overlay lays that text out.
KIT_PRINTF_FORMAT(2, 3) void AppendFormatted(std::string& text, const char* format, ...) {
  char formatted[1024];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(formatted, sizeof formatted, format, arguments);
  va_end(arguments);
  text += formatted;
}

std::vector<std::string> LinesOf(const OverlayText& overlay) {
  std::vector<std::string> lines;
  for (int row = 0; row < overlay.count; row++)
    lines.emplace_back(OverlayRow(overlay, row).text);
  return lines;
}

// Messages are kept unformatted and formatted only where their lines can show: each case prints
// through KitPrint and is formatted by the C library, and the lines shown are those of the text
// the library gives, for formats of every kind (those kept for later and those formatted at once)
// and for more messages than show.
#define PRINTS(...)                        \
  [](std::string* text) {                  \
    if (text == nullptr) {                 \
      KitPrint(__VA_ARGS__);               \
    } else {                               \
      AppendFormatted(*text, __VA_ARGS__); \
    }                                      \
  }

struct PrintCase {
  const char* name;
  std::vector<void (*)(std::string*)> prints;
  int times;  // the prints, this many times over
};

void PrintTo(const PrintCase& c, std::ostream* out) {
  *out << c.name;
}

class PrintTest : public UnchangedFrames, public ::testing::WithParamInterface<PrintCase> {};

TEST_P(PrintTest, TheLinesShownAreThoseOfTheFormattedText) {
  std::string text;
  Restart(false);
  KitClearMessages();
  for (int n = 0; n < GetParam().times; n++) {
    for (auto print : GetParam().prints) {
      print(nullptr);
      print(&text);
    }
  }
  OverlayText expected{};
  OverlayReset(expected, 640, OverlayAdvance);
  OverlayAppend(expected, text.c_str());
  EXPECT_EQ(LinesOf(MessagesToShow()), LinesOf(expected));
}

const char kNotEnded[4] = {'a', 'b', 'c', 'd'};  // no NUL: a precision keeps %s inside it
const std::string kLong(1500, 'x');

// %hhd, %hd and %hhu take an int and print it converted to the narrower type, as C's printf does;
// clang's format check wants an argument of the narrower type itself, so it is quiet here alone.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wformat"
#endif
void (*const kSizes)(std::string*) = PRINTS("%hhd %hd %ld %lld %zu %hhu %lx\n", 300, 70000,
                                            LONG_MIN, -9000000000000LL,
                                            static_cast<std::size_t>(123456789), 511, 0xABCDEFUL);
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

INSTANTIATE_TEST_SUITE_P(
    Formats, PrintTest,
    ::testing::Values(
        PrintCase{
            "Integers", {PRINTS("%d %i %u %o %x %X|%d\n", -12, 34, 56u, 8u, 255u, 255u, 0)}, 1},
        PrintCase{"FlagsWidthsPrecisions",
                  {PRINTS("[%5d][%-5d][%05d][%+d][% d][%#x][%#o][%.3d][%8.3x]\n", 42, 42, 42, 42,
                          42, 255u, 8u, 7, 255u)},
                  1},
        PrintCase{"Sizes", {kSizes}, 1},
        PrintCase{"CharactersAndAPercent", {PRINTS("%c%c%c 100%%\n", 'a', 'b', 'c')}, 1},
        PrintCase{"ANulCharacterEndsTheMessage", {PRINTS("ab%cde\n", 0), PRINTS("next\n")}, 1},
        PrintCase{"Strings",
                  {PRINTS("%s|%8s|%-8s|%.2s|%6.3s\n", "犬ペムル", "ab", "ab", "xyz", kNotEnded)},
                  1},
        PrintCase{"AStringWithLineBreaks", {PRINTS("one %s three\n", "two\nand a half\n")}, 1},
        PrintCase{"FormattedAtOnce",
                  {PRINTS("%f %e %g|%p|%*d|%-*d|%.*s\n", 1.5, 2.25, 0.1,
                          static_cast<void*>(nullptr), 6, 42, 4, 7, 2, "abc")},
                  1},
        PrintCase{"ConversionsLongerThanTheyAreKept",
                  {PRINTS("[%.000000000000000000000000000000000005d][%8.00000000000000000000000000"
                          "000000000000000000000000000000000003s]\n",
                          42, "abcdef")},
                  1},
        PrintCase{"ALongStringCutWithItsPadding",
                  {PRINTS("%1800s|\n", kLong.c_str()), PRINTS("%s\n", kLong.c_str())},
                  1},
        PrintCase{
            "MessagesWithoutLineBreaks", {PRINTS("ペムル(%d)", 7), PRINTS(" and %s ", "more")}, 40},
        PrintCase{"MoreThanShow",
                  {PRINTS("犬ペムル(%d)は草ペムル(%d)に攻撃！\n", 12, 345),
                   PRINTS("草ペムル(%d)は死にました…\n", 6)},
                  400},
        PrintCase{"MoreThanAreKeptWithoutABreak", {PRINTS("%s%d", "ペムル", 123456)}, 6000},
        PrintCase{"MoreTextWithoutABreakThanIsKept", {PRINTS("%.*s", 1000, kLong.c_str())}, 200}),
    [](const auto& info) { return std::string(info.param.name); });

#undef PRINTS

// A repaint puts the whole of the last frame; a frame after it, or after a pause, is compared
// with what the window shows, and shown only where it differs.
TEST_F(UnchangedFrames, AfterARepaintOrAPauseOnlyWhatChangedIsShown) {
  Run(IdleFrame, 20, false);
  Picture last = onScreen;
  backend::window.assign(backend::window.size(), 0);  // the window system lost what it showed
  CoreWindowEvent(WindowEvent::Uncovered);
  EXPECT_TRUE(onScreen == last) << "the repaint showed another picture than the last one shown";
  int shown = backend::shownFrames;
  IdleFrame(20, sprite);
  KitPresent();
  EXPECT_EQ(backend::shownFrames, shown) << "the same frame was shown again after the repaint";

  Core().focused = false;
  backend::waitForEvent = [] { return Core().focused = true; };
  ASSERT_EQ(KitPumpMessages(), 0);
  IdleFrame(21, sprite);
  KitDrawRect(600, 400, 610, 420, 0x001F, true);
  KitPresent();
  ASSERT_EQ(backend::shownFrames, shown + 1) << "the frame after the pause was not shown";
  ASSERT_EQ(backend::lastPut.count, 1);
  EXPECT_EQ(backend::lastPut.rects[0].left, 600);
  EXPECT_EQ(backend::lastPut.rects[0].top, 400);
  EXPECT_EQ(backend::lastPut.rects[0].width, 10);
  EXPECT_EQ(backend::lastPut.rects[0].height, 20);
  EXPECT_TRUE(backend::window == pixels);
  std::string told = "unchanged frames are skipped";
  std::size_t first = backend::logFile.find(told);
  EXPECT_NE(first, std::string::npos) << backend::logFile;
  EXPECT_EQ(backend::logFile.find(told, first + 1), std::string::npos) << "said more than once";
}

// A window resized away and back before the kit looked at its events lost its picture; the kit
// reports the sizes its events carry: only the last (SDL keeps the newest size event alone), or
// each in turn (Windows sends each). Either way a size report puts the whole window, and the
// next frame, which changes a little, leaves it showing all of the back buffer.
struct AwayAndBackCase {
  const char* name;
  std::vector<std::pair<int, int>> reported;
};

void PrintTo(const AwayAndBackCase& c, std::ostream* out) {
  *out << c.name;
}

class ResizedAwayAndBack : public UnchangedFrames,
                           public ::testing::WithParamInterface<AwayAndBackCase> {};

TEST_P(ResizedAwayAndBack, TheWindowShowsAllOfTheFrameAgain) {
  Run(IdleFrame, 20, false);
  ASSERT_TRUE(backend::window == pixels);
  backend::window.assign(backend::window.size(), 0);  // the window system lost what it showed
  int whole = backend::wholePuts;
  for (const auto& [width, height] : GetParam().reported)
    CoreWindowSized(width, height);
  EXPECT_EQ(backend::wholePuts, whole + static_cast<int>(GetParam().reported.size()))
      << "a size report did not put the whole window";
  IdleFrame(20, sprite);
  KitDrawRect(600, 400, 610, 420, 0x001F, true);
  KitPresent();
  int lost = 0;
  for (std::size_t i = 0; i < pixels.size(); i++)
    lost += backend::window[i] != pixels[i];
  EXPECT_EQ(lost, 0) << "pixels the window lost and was not given again";
}

INSTANTIATE_TEST_SUITE_P(Reports, ResizedAwayAndBack,
                         ::testing::Values(AwayAndBackCase{"OnlyTheLastSize", {{640, 480}}},
                                           AwayAndBackCase{"EachSize", {{700, 500}, {640, 480}}},
                                           AwayAndBackCase{"EnlargedAndBack",
                                                           {{1300, 990}, {640, 480}}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A frame that did not reach the window (the compositor held every buffer) is shown with the
// next one, whether that changes anything or not, with all that changed since the window's last.
TEST_F(UnchangedFrames, AFrameThatDidNotReachTheWindowIsShownWithTheNext) {
  Run(IdleFrame, 5, false);
  int shown = backend::shownFrames;
  backend::framesHeld = true;
  IdleFrame(5, sprite);
  KitDrawRect(10, 100, 20, 110, 0xF800, true);
  KitPresent();
  EXPECT_EQ(backend::shownFrames, shown + 1);
  IdleFrame(6, sprite);
  KitDrawRect(10, 100, 20, 110, 0xF800, true);
  KitDrawRect(500, 300, 510, 310, 0x07E0, true);
  KitPresent();
  EXPECT_EQ(backend::shownFrames, shown + 2) << "a changed frame was not tried";
  backend::framesHeld = false;
  IdleFrame(7, sprite);
  KitDrawRect(10, 100, 20, 110, 0xF800, true);
  KitDrawRect(500, 300, 510, 310, 0x07E0, true);
  KitPresent();
  EXPECT_EQ(backend::shownFrames, shown + 3) << "the unchanged frame was skipped: the window "
                                                "never got the last two";
  EXPECT_TRUE(backend::window == pixels) << "the window lacks what the held frames changed";
  IdleFrame(8, sprite);
  KitDrawRect(10, 100, 20, 110, 0xF800, true);
  KitDrawRect(500, 300, 510, 310, 0x07E0, true);
  KitPresent();
  EXPECT_EQ(backend::shownFrames, shown + 3) << "once shown, the same frame is skipped";
}

// A frame that did not reach the window, then the window uncovered and put whole (which shows
// that frame), then a frame that returns to the picture before it: the window must show that
// picture again, as the core's book follows the whole put too.
TEST_F(UnchangedFrames, AHeldFrameUncoveredThenReturnedToShowsWhatWasBefore) {
  auto blinking = [this](bool blink) {
    IdleFrame(5, sprite);
    if (blink) KitDrawRect(200, 300, 230, 330, 0xF800, true);
    KitClearMessages();
    if (blink) KitPrint("grass 7 born\n");
  };
  Run(IdleFrame, 6, false);
  std::vector<std::uint16_t> before = backend::window;
  backend::framesHeld = true;
  blinking(true);
  KitPresent();
  backend::framesHeld = false;
  CoreWindowEvent(WindowEvent::Uncovered);
  EXPECT_TRUE(backend::window == pixels) << "the uncovered window does not show the held frame";
  EXPECT_FALSE(backend::window == before);
  blinking(false);
  KitPresent();
  EXPECT_TRUE(backend::window == before) << "the blink and its message stayed on the screen";
  EXPECT_TRUE(backend::window == pixels);
}

// Frames skipped and frames shown, with a message each: none allocates, once running.
TEST_F(UnchangedFrames, ASteadyFrameAllocatesNothing) {
  Restart(false);
  backend::onShow = [] {};
  auto frames = [this](int from, int to) {
    for (int n = from; n < to; n++) {
      KitClearMessages();
      IdleFrame(n, sprite);
      if (n >= 200) {
        KitDrawSprite(100, n % 400, sprite, true);
        KitPrint("grass %d\n", n % 100);
      }
      KitPresent();
    }
  };
  frames(190, 210);  // the scripted backend's own log and lines grow to their size here
  long before = AllocationsSoFar();
  frames(0, 400);  // idle, then pouring
  EXPECT_EQ(AllocationsSoFar() - before, 0);
  EXPECT_LT(backend::shownFrames, 400) << "no frame was skipped";
}

// Frames not shown keep their slots: an idle run keeps sixty frames a second.
TEST_F(UnchangedFrames, SkippedFramesKeepSixtyASecond) {
  Restart(false);
  for (int n = 0; n < 2; n++) {  // the first frame, and the first the clock paces
    IdleFrame(n, sprite);
    KitPresent();
  }
  double start = backend::clock;
  for (int n = 2; n < 122; n++) {
    IdleFrame(n, sprite);
    KitPresent();
  }
  EXPECT_LT(backend::shownFrames, kPacerProbeFrames + 10);
  EXPECT_NEAR(backend::clock - start, 120.0 / 60, 1.0 / 60);
}

// Where the user's window puts the screen, and the screen pixel under a window pixel there.
struct WindowSizeCase {
  const char* name;
  int width, height;
  int scale, left, top;
  std::vector<std::pair<KitPointer, KitPointer>> pointer;  // window pixel, screen pixel
};

void PrintTo(const WindowSizeCase& c, std::ostream* out) {
  *out << c.name;
}

class WindowSizeTest : public KitCoreTest, public ::testing::WithParamInterface<WindowSizeCase> {};

TEST_P(WindowSizeTest, TheScreenIsPlacedInTheWindowAndThePointerFollows) {
  const WindowSizeCase& c = GetParam();
  CoreWindowSized(c.width, c.height);
  EXPECT_EQ(Core().place.scale, c.scale);
  EXPECT_EQ(Core().place.left, c.left);
  EXPECT_EQ(Core().place.top, c.top);
  for (const auto& [window, screen] : c.pointer) {
    KitPointer got = ScreenPixelAt(window.x, window.y);
    EXPECT_EQ(got.x, screen.x) << "window pixel " << window.x << "," << window.y;
    EXPECT_EQ(got.y, screen.y) << "window pixel " << window.x << "," << window.y;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, WindowSizeTest,
    ::testing::Values(
        WindowSizeCase{"AsOpened",
                       640,
                       480,
                       1,
                       0,
                       0,
                       {{{0, 0}, {0, 0}}, {{639, 479}, {639, 479}}, {{-1, 480}, {-1, 480}}}},
        WindowSizeCase{"DesktopAtTwice",
                       1280,
                       960,
                       2,
                       0,
                       0,
                       {{{1, 1}, {0, 0}}, {{2, 3}, {1, 1}}, {{1279, 959}, {639, 479}}}},
        // Maximised on a 1920 x 1200 desktop under a title bar: 2x, centred; over the black
        // border the pointer is off the screen, not clamped to it.
        WindowSizeCase{"Maximised",
                       1920,
                       1177,
                       2,
                       320,
                       108,
                       {{{361, 149}, {20, 20}},
                        {{0, 0}, {-160, -54}},
                        {{1919, 1176}, {799, 534}},
                        {{319, 107}, {-1, -1}}}},
        WindowSizeCase{"JustShortOfTwice",
                       1279,
                       960,
                       1,
                       319,
                       240,
                       {{{319, 240}, {0, 0}}, {{958, 719}, {639, 479}}}},
        WindowSizeCase{"FullScreenAt4K",
                       3840,
                       2160,
                       4,
                       640,
                       120,
                       {{{643, 123}, {0, 0}}, {{644, 124}, {1, 1}}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OwnBackBufferTest, ResizingShowsTheLastFrameAgainSaysTheFactorAndIsNoPause) {
  backend::shownFrames = 0;
  CoreWindowSized(640, 480);
  for (int frame = 0; frame < 2; frame++) {  // the second, unchanged, is not shown
    KitDrawRect(0, 0, 640, 480, 0xFFFF, true);
    KitPresent();
  }
  backend::wholePuts = 0;
  int shown = backend::shownFrames;
  ASSERT_EQ(shown, kPacerProbeFrames);
  CoreWindowSized(1920, 1177);
  EXPECT_EQ(backend::wholePuts, 1) << "the frame was not shown in its new place";
  EXPECT_TRUE(Logged("the screen is shown at 2x in a 1920 x 1177 window")) << backend::logFile;
  CoreWindowSized(1930, 1177);  // dragged a little wider: the same factor, said once
  std::string said = "the screen is shown at 2x";
  EXPECT_EQ(backend::logFile.find(said, backend::logFile.find(said) + 1), std::string::npos);
  EXPECT_EQ(backend::wholePuts, 2);
  EXPECT_EQ(backend::lastPut.rects[0].width, 1930);
  EXPECT_EQ(KitPumpMessages(), 0);
  EXPECT_EQ(backend::waits, 0) << "resizing paused it";
  shown = backend::shownFrames;
  KitDrawRect(0, 0, 640, 480, 0xFFFF, true);
  KitPresent();
  EXPECT_EQ(backend::shownFrames, shown) << "the repaint put it whole: the same frame again";
  KitDrawRect(0, 0, 640, 480, 0x07E0, true);
  KitPresent();
  EXPECT_EQ(backend::shownFrames, shown + 1) << "a changed frame was not shown";
}

}  // namespace
