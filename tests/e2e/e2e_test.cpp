// The program as a person uses it: started in a virtual X server, driven by XTest pointer and
// button events, and judged by the pixels of its window.
#include <X11/Xatom.h>
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>

#include "../test_jpeg.h"
#include "test_sprites.h"
#include "x_session.h"

using namespace std::chrono_literals;

namespace {

// The frame number the last log line that starts with `event` gives ("... at frame N"), or -1.
long long FrameOfLast(const std::string& log, const std::string& event) {
  std::size_t at = log.rfind(event);
  if (at == std::string::npos) return -1;
  std::size_t end = log.find('\n', at);
  std::string line = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
  std::size_t frame = line.rfind(" at frame ");
  return frame == std::string::npos ? -1 : std::atoll(line.c_str() + frame + 10);
}

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    root = MakeTempDir();
    workDir = root + "/work";
    lockDir = root + "/runtime";
    mkdir(workDir.c_str(), 0755);
    mkdir(lockDir.c_str(), 0700);
  }

  void TearDown() override {
    if (HasFailure()) {
      const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
      std::string name = test->name();
      std::replace(name.begin(), name.end(), '/', '-');  // parameterised tests: Suite/Case
      std::string png = std::string(E2E_OUTPUT_DIR) + "/" + name + ".png";
      if (last.SavePng(png)) std::printf("last screenshot: %s\n", png.c_str());
      std::printf("%s\n", window.Whereabouts().c_str());
      if (program != nullptr) std::printf("Log.txt:\n%s\n", program->Log().c_str());
    }
    program.reset();
    std::system(("rm -rf '" + root + "'").c_str());
  }

  void UseTestSprites() { WriteTestSprites(workDir); }

  // A recording and the sprites it was made with, between the work folder and a folder of their
  // own, which another kit's test makes or plays.
  void CopyRecording(const std::string& from, const std::string& to) {
    for (const char* name : {"session.qmr", "ubo1.jpg", "ubo2.jpg", "ubo3.jpg", "ubo4.jpg"}) {
      std::ifstream in(from + "/" + name, std::ios::binary);
      std::ofstream(to + "/" + name, std::ios::binary) << in.rdbuf();
    }
  }

  // Plays the recording in the work folder back as fast as it goes, and waits for its verdict:
  // every one of its frames matched.
  void ReplayAndExpectEveryFrameMatched(const std::string& frames) {
    ProgramRun replay(ProgramPath(), workDir, lockDir, display, {}, false,
                      {"--replay", "session.qmr", "--fast"});
    int code = replay.WaitForExit(120s);
    EXPECT_EQ(code, 0) << Describe(replay);
    std::string verdict = "replay: all " + frames + " frames matched";
    if (frames.empty()) verdict = "replay: all ";
    EXPECT_NE(replay.Output().find(verdict), std::string::npos) << Describe(replay);
    EXPECT_NE(replay.Log().find(verdict), std::string::npos) << replay.Log();
    if (frames.empty()) {
      EXPECT_NE(replay.Output().find(" frames matched"), std::string::npos) << Describe(replay);
    }
  }

  // The frames a finished recording says it holds ("recorded N frames to ..."), or "".
  static std::string RecordedFrames(const std::string& log) {
    std::size_t at = log.find("recorded ");
    if (at == std::string::npos) return "";
    std::size_t end = log.find(' ', at + 9);
    return log.substr(at + 9, end - at - 9);
  }

  // The program under test: this build's, or the one QUILLOMARSH_E2E_PROGRAM names (such as
  // the Windows build's .exe, run under Wine, or the arm64 build's, run under qemu).
  static std::string ProgramPath() {
    const char* other = std::getenv("QUILLOMARSH_E2E_PROGRAM");
    return other != nullptr ? other : PROGRAM_PATH;
  }

  static bool IsWindowsProgram() { return IsWindowsProgramPath(ProgramPath()); }

  // The Windows program copied alone into a folder of the test's own, where no sprites are
  // beside it (a Windows program looks there for what the current directory lacks).
  std::string LoneWindowsProgram() {
    std::string folder = root + "/alone";
    mkdir(folder.c_str(), 0755);
    std::string copy = folder + "/quillomarsh.exe";
    std::ifstream in(ProgramPath(), std::ios::binary);
    std::ofstream(copy, std::ios::binary) << in.rdbuf();
    return copy;
  }

  // Starts the program and waits for its window.
  void Start(const std::vector<std::pair<std::string, std::string>>& environment = {},
             const std::string& path = ProgramPath(),
             const std::vector<std::string>& arguments = {}) {
    program = std::make_unique<ProgramRun>(path, workDir, lockDir, display, environment, false,
                                           arguments);
    ASSERT_TRUE(window.Find(60s)) << "no window appeared: " << Describe(*program)
                                  << "the server's windows:\n"
                                  << display.Windows();
  }

  // A run's exit code (or that it still runs), what it wrote and its log, for a failing test.
  static std::string Describe(ProgramRun& run) {
    int code = run.WaitForExit(0ms);
    return "pid " + std::to_string(run.pid()) +
           (code == -1000 ? " still runs" : " exited with " + std::to_string(code)) +
           "; its output:\n" + run.Output() + "its Log.txt:\n" + run.Log() + "\n";
  }

  bool WaitFor(std::chrono::milliseconds limit,
               const std::function<bool(const Screenshot&)>& done) {
    return WaitForScreen(window, limit, done, last);
  }

  // Holds the left button at x, y until a creature shows there (or `seen` holds), then lets go.
  void DropAt(int x, int y, const std::function<bool(const Screenshot&)>& seen = nullptr) {
    window.MovePointer(x, y);
    window.PressButton(kLeft);
    bool shown = WaitFor(5s, [&](const Screenshot& s) {
      return seen ? seen(s) : s.Count(kCreature, x, y, x + 31, y + 49) > 1000;
    });
    window.ReleaseButton(kLeft);
    ASSERT_TRUE(shown) << "nothing was dropped at " << x << "," << y;
  }

  // Clicks the red button, holding it until the screen shows it selected, and waits for the
  // birth messages written over the buttons to go.
  void ChooseDogs() {
    DropAt(60, 20, [](const Screenshot& s) { return Near(s.At(60, 20), kRed); });
    ASSERT_TRUE(WaitFor(3s, [](const Screenshot& s) { return !MessageShown(s); }));
  }

  // Stem-coloured pixels in the columns x0..x1 of the bottom rows. A stem always reaches the
  // bottom edge, while the messages stay at the top: counted anywhere else, the text's edge
  // blended over a green button can pass for a stem.
  static int StemPixelsAtTheBottom(const Screenshot& s, int x0, int x1) {
    return s.Count(kStemGreen, x0, 440, x1, 479) + s.Count(kStemBrown, x0, 440, x1, 479);
  }

  static bool MessageShown(const Screenshot& s) {
    // The text's black edge in the first line, right of the buttons.
    return s.Count(kBlack, 130, 0, 639, 15, 40) > 30;
  }

  VirtualDisplay display;
  ProgramWindow window{display};
  std::unique_ptr<ProgramRun> program;
  Screenshot last;
  std::string root, workDir, lockDir;
};

TEST_F(EndToEnd, WindowShowsItsCaptionIconWhiteFieldButtonsAndPointerSprite) {
  UseTestSprites();
  ASSERT_NO_FATAL_FAILURE(Start());
  XWindowAttributes attributes;
  ASSERT_NE(XGetWindowAttributes(display.x(), window.id(), &attributes), 0);
  EXPECT_EQ(attributes.width, 640);
  EXPECT_EQ(attributes.height, 480);

  Atom icon = XInternAtom(display.x(), "_NET_WM_ICON", False);
  Atom type;
  int format;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  XGetWindowProperty(display.x(), window.id(), icon, 0, 2, False, XA_CARDINAL, &type, &format,
                     &count, &left, &data);
  ASSERT_EQ(count, 2u) << "no icon";
  EXPECT_EQ(reinterpret_cast<unsigned long*>(data)[0], 32u);
  EXPECT_EQ(reinterpret_cast<unsigned long*>(data)[1], 32u);
  XFree(data);

  window.MovePointer(400, 300);
  bool pointed = WaitFor(5s, [](const Screenshot& s) {
    return Near(s.At(400, 300), kPointing) || Near(s.At(400, 300), kBlinking);
  });
  ASSERT_TRUE(pointed) << "no pointer sprite at the pointer";
  const Screenshot& s = last;
  char caption[64] = "";
  char* name = nullptr;
  if (XFetchName(display.x(), window.id(), &name) != 0) {
    std::snprintf(caption, sizeof caption, "%s", name);
    XFree(name);
  }
  EXPECT_STREQ(caption, "Quillomarsh");
  // The hot spot's square sits centred under the pointer; the sprite's black is keyed out.
  EXPECT_EQ(s.Count(s.At(400, 300), 392, 292, 408, 308, 24), 17 * 17);
  int spriteLeft = 400 - kHotX, spriteTop = 300 - kHotY;
  int notWhite = 0;
  for (int y = spriteTop; y < spriteTop + 290; y++) {
    for (int x = spriteLeft; x < spriteLeft + 296; x++) {
      bool nearSquare = std::abs(x - 400) <= 14 && std::abs(y - 300) <= 14;
      if (!nearSquare && !Near(s.At(x, y), kWhite, 8)) notWhite++;
    }
  }
  EXPECT_EQ(notWhite, 0);
  EXPECT_TRUE(Near(s.At(600, 450), kWhite, 8));
  // Green filled over x 0..38, y 0..38; red and blue outlined.
  EXPECT_EQ(s.Count(kGreen, 0, 0, 38, 38, 8), 39 * 39);
  EXPECT_EQ(s.Count(kGreen, 39, 0, 39, 40, 8) + s.Count(kGreen, 0, 39, 39, 39, 8), 0);
  EXPECT_EQ(s.Count(kRed, 40, 0, 78, 38, 8), 4 * 39 - 4);
  EXPECT_EQ(s.Count(kRed, 40, 0, 40, 38, 8), 39);
  EXPECT_EQ(s.Count(kRed, 40, 38, 78, 38, 8), 39);
  EXPECT_EQ(s.Count(kBlue, 80, 0, 118, 38, 8), 4 * 39 - 4);
  EXPECT_EQ(s.Count(kBlue, 118, 0, 118, 38, 8), 39);
  EXPECT_EQ(s.Count(kWhite, 41, 1, 77, 37, 8), 37 * 37);
}

TEST_F(EndToEnd, GrassFallsRootsRisesOnAStemBrownsAndDies) {
  UseTestSprites();
  ASSERT_NO_FATAL_FAILURE(Start());
  // While the left button is held: a creature at the pointer, the grabbing sprite, a message.
  DropAt(300, 100, [](const Screenshot& s) {
    return s.Count(kCreature, 300, 100, 331, 149) > 1000 && MessageShown(s) &&
           s.Count(kGrabbing, 290, 90, 310, 99) > 100;
  });
  EXPECT_TRUE(WaitFor(3s, [](const Screenshot& s) { return !MessageShown(s); }))
      << "the message stayed after the button was let go";

  auto creatureTop = [](const Screenshot& s) {
    for (int y = 0; y < s.height; y++) {
      if (Near(s.At(316, y), kCreature)) return y;
    }
    return -1;
  };
  ASSERT_TRUE(WaitFor(5s, [](const Screenshot& s) {
    return Near(s.At(316, 479), kStemGreen) && s.Count(kCreature, 300, 380, 331, 479) > 0;
  })) << "no dark green stem under a landed creature";
  int landedTop = creatureTop(last);
  ASSERT_TRUE(WaitFor(10s, [&](const Screenshot& s) {
    int top = creatureTop(s);
    return top >= 0 && top < landedTop - 10 && Near(s.At(316, 479), kStemGreen);
  })) << "it did not rise on its stem";
  ASSERT_TRUE(WaitFor(20s, [](const Screenshot& s) { return Near(s.At(316, 479), kStemBrown); }))
      << "the stem never turned brown";
  ASSERT_TRUE(WaitFor(20s, [](const Screenshot& s) {
    return s.Count(kCreature) == 0 && s.Count(kStemBrown) == 0 && s.Count(kStemGreen) == 0;
  })) << "the grass never died";
}

TEST_F(EndToEnd, RedButtonMakesDogsThatWalkTheBottomWithoutAStem) {
  UseTestSprites();
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(ChooseDogs());
  EXPECT_EQ(last.Count(kRed, 41, 1, 77, 37, 8), 37 * 37) << "red is not filled";
  EXPECT_EQ(last.Count(kGreen, 1, 1, 37, 37, 8), 0) << "green is still filled";
  EXPECT_EQ(last.Count(kGreen, 0, 0, 38, 0, 8), 39) << "green lost its outline";

  ASSERT_NO_FATAL_FAILURE(DropAt(400, 100));
  // The click itself dropped a grass at the red button (x 60, stem at 76); nothing else roots.
  auto bottomRow = [](const Screenshot& s) {
    std::vector<bool> row(s.width);
    for (int x = 0; x < s.width; x++)
      row[x] = Near(s.At(x, 470), kCreature);
    return row;
  };
  ASSERT_TRUE(WaitFor(
      5s, [](const Screenshot& s) { return s.Count(kCreature, 300, 430, 500, 479) > 500; }));
  // Watched while they take ten steps (each a frame at least), no dog grows a stem.
  auto before = bottomRow(last);
  for (int step = 0; step < 10; step++) {
    ASSERT_TRUE(WaitFor(5s, [&](const Screenshot& s) {
      EXPECT_EQ(StemPixelsAtTheBottom(s, 0, 69) + StemPixelsAtTheBottom(s, 84, 639), 0)
          << "a dog has a stem";
      return bottomRow(s) != before;
    })) << "the dogs stand still";
    ASSERT_FALSE(HasFailure());
    before = bottomRow(last);
  }
}

TEST_F(EndToEnd, HoldingTheRightButtonRemovesEveryCreature) {
  UseTestSprites();
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(DropAt(200, 100));
  ASSERT_NO_FATAL_FAILURE(DropAt(450, 200));
  ASSERT_NO_FATAL_FAILURE(ChooseDogs());
  ASSERT_NO_FATAL_FAILURE(DropAt(320, 300));
  window.MovePointer(560, 300);
  window.PressButton(kRight);
  bool cleared = WaitFor(10s, [](const Screenshot& s) {
    return s.Count(kCreature) == 0 && s.Count(kStemGreen) + s.Count(kStemBrown) == 0;
  });
  window.ReleaseButton(kRight);
  ASSERT_TRUE(cleared) << "creatures were left";
  // Frames drawn after the button was let go (the pointer sprite has followed the pointer to
  // each new place) show none come back.
  for (int x : {100, 500}) {
    window.MovePointer(x, 300);
    ASSERT_TRUE(WaitFor(5s, [&](const Screenshot& s) {
      return Near(s.At(x, 300), kPointing) || Near(s.At(x, 300), kBlinking);
    })) << "the pointer sprite did not follow the pointer";
    EXPECT_EQ(last.Count(kCreature), 0);
  }
}

// The two ways frames reach an X server: the window surface the kit writes (its choice here,
// where no GPU would draw) and SDL's renderer (GL on Mesa's rasterizer here, as where a GPU draws).
struct PutPath {
  const char* name;
  std::vector<std::pair<std::string, std::string>> environment;
  const char* logged;  // what the log says of it
};

void PrintTo(const PutPath& p, std::ostream* out) {
  *out << p.name;
}

const PutPath kWindowSurface{"WindowSurface", {}, "putting through the window surface"};
const PutPath kRenderer{
    "Renderer", {{"SDL_FRAMEBUFFER_ACCELERATION", "1"}}, "putting through SDL's renderer"};

// Both for a Linux program (this build's or another processor's); the Windows program has one way,
// its blit.
std::vector<PutPath> PutPaths() {
  const char* other = std::getenv("QUILLOMARSH_E2E_PROGRAM");
  if (other != nullptr && IsWindowsProgramPath(other)) return {{"Default", {}, ""}};
  return {kWindowSurface, kRenderer};
}

class PutPathTest : public EndToEnd, public ::testing::WithParamInterface<PutPath> {};

TEST_P(PutPathTest, AnotherWindowTakingTheFocusPausesEverythingUntilItComesBack) {
  UseTestSprites();
  ASSERT_NO_FATAL_FAILURE(Start(GetParam().environment));
  EXPECT_NE(program->Log().find(GetParam().logged), std::string::npos) << program->Log();
  OtherWindow other(display);
  window.MovePointer(500, 300);
  ASSERT_NO_FATAL_FAILURE(DropAt(400, 5));
  // A window manager may hand the focus around while the window appears: count from here.
  int pauses = Occurrences(program->Log(), "paused: window inactive");
  other.Focus();
  ASSERT_TRUE(WaitForCondition(
      5s, [&] { return Occurrences(program->Log(), "paused: window inactive") > pauses; }))
      << "it did not pause" << [&] {
           Window focus = 0;
           int revert = 0;
           XGetInputFocus(display.x(), &focus, &revert);
           return " focus " + std::to_string(focus) + " other " + std::to_string(other.id()) +
                  " program " + std::to_string(window.id());
         }();
  int resumes = Occurrences(program->Log(), "resumed");
  long long pausedAt = FrameOfLast(program->Log(), "paused: window inactive");
  ASSERT_GT(pausedAt, 0) << program->Log();
  Screenshot paused = window.Grab();
  ASSERT_GT(paused.Count(kCreature), 0);

  // Covered and uncovered while paused, it shows its last frame again, and still nothing moves.
  other.Cover(window);
  ASSERT_TRUE(WaitFor(5s, [&](const Screenshot& s) { return s.pixels != paused.pixels; }))
      << "the other window never covered it";
  other.Uncover();
  EXPECT_TRUE(WaitFor(5s, [&](const Screenshot& s) { return s.pixels == paused.pixels; }))
      << "the uncovered window did not show its last frame again";
  EXPECT_EQ(Occurrences(program->Log(), "resumed"), resumes) << "it ran while covered";
  EXPECT_TRUE(program->Running());

  window.Focus();
  EXPECT_TRUE(WaitFor(5s, [&](const Screenshot& s) { return s.pixels != paused.pixels; }))
      << "nothing moved on after the focus came back";
  // No frame ran from the pause to its end, however long the covering took.
  ASSERT_TRUE(
      WaitForCondition(5s, [&] { return Occurrences(program->Log(), "resumed") > resumes; }));
  EXPECT_EQ(FrameOfLast(program->Log(), "resumed"), pausedAt) << program->Log();
}

INSTANTIATE_TEST_SUITE_P(Paths, PutPathTest, ::testing::ValuesIn(PutPaths()),
                         [](const auto& info) { return std::string(info.param.name); });

// What an idle window shows: the pointer sprite resting, and its blink.
struct IdlePictures {
  Screenshot pointing, blinking;
};

class UnchangedFramesTest : public PutPathTest {
 protected:
  IdlePictures Idle(bool everyFrame) {
    auto environment = GetParam().environment;
    if (everyFrame) environment.emplace_back("QUILLOMARSH_SHOW_EVERY_FRAME", "1");
    IdlePictures seen;
    Start(environment);
    if (HasFatalFailure()) return seen;
    window.MovePointer(300, 250);
    // Once the pointer rests (and frames are skipped, where they are), both pictures of the
    // pointer sprite: the resting one seen twice in a row, then a blink. A blink lasts a frame
    // or two, too short to be seen twice; once the pointer rests it is a whole picture, as the X
    // server puts a frame and reads a window back each in one request.
    const char* told = everyFrame ? "every frame is shown" : "unchanged frames are skipped";
    EXPECT_TRUE(program->WaitForLog(told, 10s)) << program->Log();
    Screenshot before;
    bool both = WaitFor(30s, [&](const Screenshot& s) {
      bool again = s.pixels == before.pixels;
      before = s;
      if (again && Near(s.At(300, 250), kPointing, 0)) seen.pointing = s;
      if (seen.pointing.width > 0 && Near(s.At(300, 250), kBlinking, 0)) seen.blinking = s;
      return seen.pointing.width > 0 && seen.blinking.width > 0;
    });
    EXPECT_TRUE(both) << "the pointer sprite did not blink";
    EXPECT_EQ(Occurrences(program->Log(), told), 1) << program->Log();
    window.Close();
    EXPECT_EQ(program->WaitForExit(10s), 0);
    program.reset();
    return seen;
  }
};

// Frames that repeat the last one are not shown again; the window shows the same all the same.
TEST_P(UnchangedFramesTest, AnIdleWindowShowsTheSameWhetherUnchangedFramesAreShownOrNot) {
  UseTestSprites();
  IdlePictures every = Idle(true);
  ASSERT_FALSE(HasFailure());
  IdlePictures skipping = Idle(false);
  ASSERT_FALSE(HasFailure());
  EXPECT_TRUE(skipping.pointing.pixels == every.pointing.pixels);
  EXPECT_TRUE(skipping.blinking.pixels == every.blinking.pixels);
  if (HasFailure()) {
    skipping.pointing.SavePng(std::string(E2E_OUTPUT_DIR) + "/skipping-pointing.png");
    every.pointing.SavePng(std::string(E2E_OUTPUT_DIR) + "/every-frame-pointing.png");
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, UnchangedFramesTest, ::testing::ValuesIn(PutPaths()),
                         [](const auto& info) { return std::string(info.param.name); });

// Another program that keeps the focus, as a desktop's focus-stealing prevention does for the
// terminal a program is started from: whenever the focus leaves its window, it takes it back.
class FocusKeeper {
 public:
  FocusKeeper(const VirtualDisplay& display, Window keeper)
      : thread_([this, name = display.name(), keeper] {
          Display* x = XOpenDisplay(name.c_str());
          while (x != nullptr && !stop_) {
            Window focus = 0;
            int revert = 0;
            XGetInputFocus(x, &focus, &revert);
            if (focus != keeper) XSetInputFocus(x, keeper, RevertToParent, CurrentTime);
            XSync(x, False);
            std::this_thread::sleep_for(2ms);
          }
          if (x != nullptr) XCloseDisplay(x);
        }) {}
  ~FocusKeeper() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The window shows its first frame at once although it never gets the focus, then waits,
// paused, and runs once it is given the focus.
TEST_F(EndToEnd, StartedWhileAnotherWindowKeepsTheFocusItShowsItsFirstFrameAndWaits) {
  UseTestSprites();
  OtherWindow other(display);
  other.Focus();
  FocusKeeper keeper(display, other.id());
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_TRUE(WaitFor(10s, [](const Screenshot& s) {
    return Near(s.At(600, 450), kWhite, 0) && Near(s.At(20, 20), kGreen, 0) &&
           Near(s.At(41, 0), kRed, 0);
  })) << "the window did not show its first frame while another window had the focus";
  EXPECT_TRUE(program->WaitForLog("paused: window inactive", 10s));
  keeper.Stop();
  int resumes = Occurrences(program->Log(), "resumed");
  // Given the focus as a person gives it: a click into the other window, whose focus the window
  // manager did not give and may not know of, then one into the program's.
  bool resumed = false;
  for (int attempt = 0; attempt < 10 && !resumed; attempt++) {
    other.Focus();
    window.Focus();
    resumed =
        WaitForCondition(1s, [&] { return Occurrences(program->Log(), "resumed") > resumes; });
  }
  EXPECT_TRUE(resumed) << "it did not run once focused";
}

// The user enlarges the window (maximised where a window manager runs): the screen is shown at
// the largest whole factor that fits, centred and crisp, the rest of the window black, and the
// pointer and clicks land on the screen pixel under them; restored, it is the screen's size.
TEST_F(EndToEnd, AnEnlargedWindowShowsTheScreenAtTheLargestWholeFactorCentred) {
  UseTestSprites();
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_EQ(window.Size(), std::make_pair(640, 480));
  // The pointer sprite resting with its hot spot at window pixel x, y: two grabs alike. A window
  // manager may move the window after it has resized it: the pointer is put back over x, y of
  // the window wherever it has gone.
  auto restingAt = [&](int x, int y) {
    window.MovePointer(x, y);
    Screenshot before;
    bool still = WaitFor(10s, [&](const Screenshot& s) {
      window.KeepPointerAt(x, y);
      bool same = s.pixels == before.pixels && Near(s.At(x, y), kPointing, 0);
      before = s;
      return same;
    });
    EXPECT_TRUE(still) << "no still frame with the pointer sprite at " << x << "," << y;
    return last;
  };
  Screenshot small = restingAt(300, 250);
  int pauses = Occurrences(program->Log(), "paused");

  // Maximised on the 1920 x 1200 desktop under a window manager; without one, dragged to
  // 1200 x 800 in its place (at 1x still, but centred in black).
  window.Enlarge(1200, 800);
  ASSERT_TRUE(WaitForCondition(10s, [&] { return window.Size().first >= 1200; }))
      << "the window could not be enlarged";
  // Plain variables, not a structured binding: the lambdas below capture them, which clang
  // before 16 does not allow of a binding.
  const std::pair<int, int> size = window.Size();
  const int width = size.first, height = size.second;
  int scale = std::min(width / 640, height / 480);
  if (display.HasWindowManager()) {
    ASSERT_EQ(scale, 2) << width << " x " << height;
  }
  int left = (width - 640 * scale) / 2, top = (height - 480 * scale) / 2;
  Screenshot large = restingAt(left + 300 * scale, top + 250 * scale);
  ASSERT_FALSE(HasFailure());
  ASSERT_EQ(large.width, width);
  int wrong = 0, notBlack = 0;
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      bool onScreen = x >= left && x < left + 640 * scale && y >= top && y < top + 480 * scale;
      const Rgb& shown = large.At(x, y);
      if (onScreen && !(shown == small.At((x - left) / scale, (y - top) / scale))) wrong++;
      if (!onScreen && !(shown == kBlack)) notBlack++;
    }
  }
  EXPECT_EQ(wrong, 0) << "device pixels that are not their screen pixel at " << scale << "x";
  EXPECT_EQ(notBlack, 0) << "pixels around the screen that are not black";
  // Another window passing over all of it, the black around the screen too, leaves it as it was
  // (the pointer sprite may have blinked in between).
  {
    OtherWindow other(display);
    other.Cover(window);
    ASSERT_TRUE(WaitFor(5s, [&](const Screenshot& s) { return s.pixels != large.pixels; }))
        << "the other window never covered it";
    other.Uncover();
    int pointerX = left + 300 * scale, pointerY = top + 250 * scale;
    auto asBefore = [&](const Screenshot& s) {
      for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
          bool nearPointer =
              std::abs(x - pointerX) < 40 * scale && std::abs(y - pointerY) < 40 * scale;
          if (!nearPointer && !(s.At(x, y) == large.At(x, y))) return false;
        }
      }
      return true;
    };
    EXPECT_TRUE(WaitFor(5s, asBefore)) << "the uncovered window is not put whole, border and all";
    if (HasFailure()) last.SavePng(std::string(E2E_OUTPUT_DIR) + "/uncovered-enlarged.png");
  }
  window.Focus();
  window.MovePointer(left + 300 * scale, top + 250 * scale);
  pauses = Occurrences(program->Log(), "paused");
  ASSERT_TRUE(WaitForCondition(5s, [&] {
    return Occurrences(program->Log(), "resumed") == pauses;
  })) << "it did not run on once it had the focus again";
  // The log tells of each new factor, with the window's inside as the program has it. Under
  // Wine 10 the X window also holds a few rows of the Windows frame's border, so there the
  // inside need only fit in it at the same factor.
  if (scale > 1) {
    std::string line = "the screen is shown at " + std::to_string(scale) + "x in a ";
    EXPECT_TRUE(program->WaitForLog(line, 5s)) << program->Log();
    std::string log = program->Log();
    std::size_t at = log.rfind(line);
    int insideWidth = 0, insideHeight = 0;
    if (at != std::string::npos)
      std::sscanf(log.c_str() + at + line.size(), "%d x %d", &insideWidth, &insideHeight);
    EXPECT_EQ(insideWidth, width) << log;
    if (IsWindowsProgram()) {
      EXPECT_LE(insideHeight, height) << log;
      EXPECT_EQ(std::min(insideWidth / 640, insideHeight / 480), scale) << log;
    } else {
      EXPECT_EQ(insideHeight, height) << log;
    }
  }
  // A click on the red button's screen pixel 60, 20 chooses it.
  window.MovePointer(left + 60 * scale + 1, top + 20 * scale + 1);
  window.PressButton(kLeft);
  EXPECT_TRUE(WaitFor(5s, [&](const Screenshot& s) {
    return Near(s.At(left + 60 * scale, top + 20 * scale), kRed);
  })) << "the click did not land on the red button";
  window.ReleaseButton(kLeft);
  EXPECT_EQ(Occurrences(program->Log(), "paused"), pauses) << "enlarging it paused it";

  window.Restore(640, 480);
  ASSERT_TRUE(WaitForCondition(10s, [&] { return window.Size() == std::make_pair(640, 480); }))
      << "restored, the window is " << window.Size().first << " x " << window.Size().second;
  if (scale > 1) {
    EXPECT_TRUE(WaitForCondition(5s, [&] {
      return Occurrences(program->Log(), "the screen is shown at 1x in a 640 x 480 window") == 2;
    })) << program->Log();
  }
  window.MovePointer(300, 250);
  EXPECT_TRUE(WaitFor(5s, [&](const Screenshot& s) {
    window.KeepPointerAt(300, 250);
    return s.width == 640 && Near(s.At(300, 250), kPointing, 0) && Near(s.At(60, 20), kRed);
  })) << "restored, the window does not show the screen at 1x";
}

// Which way frames go, and the reason the log gives, for what the machine or the user says.
struct PathChoice {
  const char* name;
  std::vector<std::pair<std::string, std::string>> environment;
  const char* logged;
};

void PrintTo(const PathChoice& c, std::ostream* out) {
  *out << c.name;
}

class PathChoiceTest : public EndToEnd, public ::testing::WithParamInterface<PathChoice> {};

TEST_P(PathChoiceTest, FramesGoTheCheapestWayThatShowsThemAndTheLogSaysWhy) {
  if (IsWindowsProgram()) GTEST_SKIP() << "one put path";
  UseTestSprites();
  ASSERT_NO_FATAL_FAILURE(Start(GetParam().environment));
  EXPECT_TRUE(WaitFor(5s, [](const Screenshot& s) { return Near(s.At(600, 450), kWhite, 0); }));
  EXPECT_TRUE(program->WaitForLog(GetParam().logged, 5s)) << program->Log();
}

INSTANTIATE_TEST_SUITE_P(
    Choices, PathChoiceTest,
    ::testing::Values(
        // Xvfb has no DRI: no GL context is made to find out that GL would be software.
        PathChoice{"XServerWithoutDirectRendering",
                   {},
                   "putting through the window surface (SDL_PIXELFORMAT_RGB888), converted by "
                   "the kit: no GPU would draw: the X server offers no direct rendering"},
        PathChoice{"MesaToldToRasterize",
                   {{"LIBGL_ALWAYS_SOFTWARE", "1"}},
                   "no GPU would draw: LIBGL_ALWAYS_SOFTWARE=1"},
        PathChoice{"GlOnLlvmpipe",
                   {{"SDL_RENDER_DRIVER", "opengl"}},
                   "no GPU would draw: opengl renderer on llvmpipe"},
        PathChoice{"SdlSoftwareRenderer",
                   {{"SDL_RENDER_DRIVER", "software"}},
                   "no GPU would draw: software renderer (not accelerated)"},
        PathChoice{"SurfaceAskedFor",
                   {{"SDL_FRAMEBUFFER_ACCELERATION", "0"}},
                   "converted by the kit: SDL_FRAMEBUFFER_ACCELERATION=0"},
        PathChoice{"RendererAskedFor",
                   {{"SDL_FRAMEBUFFER_ACCELERATION", "1"}},
                   "putting through SDL's renderer: opengl renderer on llvmpipe"}),
    [](const auto& info) { return std::string(info.param.name); });

// On a 16-bit screen the window surface is RGB565, which the kit does not write: having made
// that surface, the program falls back to SDL's renderer and shows the field all the same.
TEST_F(EndToEnd, OnASixteenBitScreenTheRendererTakesOverFromTheWindowSurface) {
  if (IsWindowsProgram()) GTEST_SKIP() << "the SDL kit's put paths";
  VirtualDisplay shallow({}, 16);
  ProgramWindow shallowWindow{shallow};
  ProgramRun run(ProgramPath(), workDir, lockDir, shallow, {{"SDL_FRAMEBUFFER_ACCELERATION", "0"}});
  ASSERT_TRUE(shallowWindow.Find(60s)) << "no window appeared: " << run.Output() << run.Log();
  EXPECT_TRUE(run.WaitForLog("putting through SDL's renderer", 5s)) << run.Log();
  EXPECT_NE(run.Log().find("the window surface is SDL_PIXELFORMAT_RGB565, which the kit does not "
                           "write"),
            std::string::npos)
      << run.Log();
  EXPECT_TRUE(WaitForScreen(
      shallowWindow, 5s,
      [](const Screenshot& s) { return s.width == 640 && Near(s.At(600, 450), kWhite, 8); }, last))
      << "the white field is not shown";
  shallowWindow.Close();
  EXPECT_EQ(run.WaitForExit(10s), 0);
}

// The window surface and SDL's renderer show the very same pixels, at 100 % and enlarged: a
// still frame (the pointer sprite, many colours, resting; the buttons) from each, compared.
class SamePixelsTest : public EndToEnd, public ::testing::WithParamInterface<int> {
 protected:
  Screenshot StillFrame(const PutPath& path) {
    auto environment = path.environment;
    if (GetParam() > 1) environment.emplace_back("GDK_SCALE", std::to_string(GetParam()));
    Start(environment);
    if (HasFatalFailure()) return {};
    EXPECT_NE(program->Log().find(path.logged), std::string::npos) << program->Log();
    int scale = GetParam();
    window.MovePointer(300 * scale, 250 * scale);
    // Two grabs in a row alike, with the sprite's corner where the pointer puts it.
    Screenshot before;
    bool still = WaitFor(10s, [&](const Screenshot& s) {
      bool same =
          s.pixels == before.pixels && Near(s.At(300 * scale, 250 * scale), Rgb{40, 40, 200});
      before = s;
      return same;
    });
    EXPECT_TRUE(still) << "no still frame with the pointer sprite";
    window.Close();
    EXPECT_EQ(program->WaitForExit(10s), 0);
    program.reset();
    return last;
  }
};

TEST_P(SamePixelsTest, BothPresentPathsShowTheSameFrame) {
  if (IsWindowsProgram()) GTEST_SKIP() << "one put path";
  // A pointer sprite of many colours, the same on blink frames, so that every frame is alike.
  auto colours = MakeJpeg(
      296, 290, JpegKind::Rgb,
      [](int x, int y) {
        if (std::abs(x - kHotX) <= 10 && std::abs(y - kHotY) <= 10) return TestRgb{40, 40, 200};
        return TestRgb{(x * 7) % 256, (y * 5) % 256, (x * y) % 256};
      },
      true);
  for (const char* name : {"ubo2.jpg", "ubo3.jpg", "ubo4.jpg"})
    WriteFile(workDir + "/" + name, colours);
  Screenshot surface = StillFrame(kWindowSurface);
  ASSERT_FALSE(HasFailure());
  Screenshot renderer = StillFrame(kRenderer);
  ASSERT_FALSE(HasFailure());
  ASSERT_EQ(surface.width, 640 * GetParam());
  ASSERT_EQ(renderer.width, surface.width);
  ASSERT_EQ(renderer.height, surface.height);
  int differ = 0;
  std::size_t first = 0;
  for (std::size_t i = 0; i < surface.pixels.size(); i++) {
    if (differ == 0) first = i;
    differ += surface.pixels[i] == renderer.pixels[i] ? 0 : 1;
  }
  const Rgb& a = surface.pixels[first];
  const Rgb& b = renderer.pixels[first];
  EXPECT_EQ(differ, 0) << "pixels differ between the window surface and the renderer, first at "
                       << first % surface.width << "," << first / surface.width << ": " << a.r
                       << "," << a.g << "," << a.b << " against " << b.r << "," << b.g << ","
                       << b.b;
  if (differ != 0) surface.SavePng(std::string(E2E_OUTPUT_DIR) + "/window-surface.png");
}

INSTANTIATE_TEST_SUITE_P(Scales, SamePixelsTest, ::testing::Values(1, 2),
                         [](const auto& info) { return std::to_string(info.param) + "x"; });

TEST_F(EndToEnd, SecondCopyExitsAtOnceAndTheFirstRunsOn) {
  UseTestSprites();
  ASSERT_NO_FATAL_FAILURE(Start());
  std::string firstLog = program->Log();
  ProgramRun second(ProgramPath(), workDir, lockDir, display);
  EXPECT_EQ(second.WaitForExit(10s), 255);
  EXPECT_NE(second.Output().find("Quillomarsh: cannot start: another copy is already running"),
            std::string::npos)
      << second.Output();
  EXPECT_EQ(window.CountWindowsNamedLikeIt(), 1);
  EXPECT_EQ(program->Log().rfind(firstLog, 8), 0u) << "the second copy touched the first's log";
  EXPECT_TRUE(program->Running());
  ASSERT_NO_FATAL_FAILURE(DropAt(300, 100));  // the first still answers
}

// Two copies started at the same moment, several times over: exactly one runs, and the other
// exits at once with -1, whichever of them is first to look.
TEST_F(EndToEnd, OfTwoCopiesStartedTogetherExactlyOneRuns) {
  UseTestSprites();
  for (int attempt = 0; attempt < 3; attempt++) {
    auto one = std::make_unique<ProgramRun>(ProgramPath(), workDir, lockDir, display);
    auto two = std::make_unique<ProgramRun>(ProgramPath(), workDir, lockDir, display);
    // They share a folder, and so the one Log.txt: the running copy's (a refused one leaves it).
    ASSERT_TRUE(window.Find(60s)) << "no window appeared (attempt " << attempt << "): the first "
                                  << Describe(*one) << "the second " << Describe(*two)
                                  << "the server's windows:\n"
                                  << display.Windows();
    bool oneEnded = false, twoEnded = false;
    ASSERT_TRUE(WaitForCondition(30s,
                                 [&] {
                                   oneEnded = oneEnded || !one->Running();
                                   twoEnded = twoEnded || !two->Running();
                                   return oneEnded || twoEnded;
                                 }))
        << "both copies run (attempt " << attempt << ")";
    std::unique_ptr<ProgramRun>& refused = oneEnded ? one : two;
    std::unique_ptr<ProgramRun>& running = oneEnded ? two : one;
    EXPECT_EQ(refused->WaitForExit(1s), 255) << "attempt " << attempt;
    ASSERT_TRUE(running->Running()) << "neither copy runs (attempt " << attempt << ")";
    EXPECT_TRUE(running->WaitForLog("first frame shown", 30s));
    EXPECT_EQ(window.CountWindowsNamedLikeIt(), 1);
    window.Close();
    EXPECT_EQ(running->WaitForExit(30s), 0) << "attempt " << attempt;
  }
}

// A session played with the mouse, recorded, then played back: pouring grass, the dogs' button,
// dogs poured, a pause while another window has the focus, and the right button removing them.
// Every frame of the playback shows the picture it showed as it was played.
TEST_F(EndToEnd, ASessionRecordedWithTheMousePlaysBackWithEveryFrameMatched) {
  UseTestSprites();
  ASSERT_NO_FATAL_FAILURE(Start({}, ProgramPath(), {"--record", "session.qmr"}));
  EXPECT_TRUE(program->WaitForLog("recording to session.qmr", 10s)) << program->Log();
  OtherWindow other(display);
  window.Focus();
  // Grass poured along a path, until it has taken root there.
  window.MovePointer(200, 150);
  window.PressButton(kLeft);
  for (int x = 200; x <= 400; x += 25) {
    window.MovePointer(x, 150 + x / 10);
    ASSERT_TRUE(WaitFor(5s,
                        [&](const Screenshot& s) {
                          return s.Count(kCreature, x, 150 + x / 10, x + 31, 199 + x / 10) > 1000;
                        }))
        << "no grass at " << x;
  }
  window.ReleaseButton(kLeft);
  ASSERT_TRUE(WaitFor(20s, [](const Screenshot& s) {
    return StemPixelsAtTheBottom(s, 200, 440) > 40;
  })) << "the grass did not root";
  ASSERT_NO_FATAL_FAILURE(ChooseDogs());
  ASSERT_NO_FATAL_FAILURE(DropAt(480, 120));
  int pauses = Occurrences(program->Log(), "paused: window inactive");
  other.Focus();
  ASSERT_TRUE(WaitForCondition(5s, [&] {
    return Occurrences(program->Log(), "paused: window inactive") > pauses;
  })) << program->Log();
  int resumes = Occurrences(program->Log(), "resumed");
  window.Focus();
  ASSERT_TRUE(WaitForCondition(5s, [&] {
    return Occurrences(program->Log(), "resumed") > resumes;
  })) << program->Log();
  // The right button held until every creature is gone.
  window.MovePointer(320, 300);
  window.PressButton(kRight);
  bool removed = WaitFor(20s, [](const Screenshot& s) {
    return s.Count(kCreature) == 0 && StemPixelsAtTheBottom(s, 0, 639) == 0;
  });
  window.ReleaseButton(kRight);
  ASSERT_TRUE(removed) << "the creatures were not all removed";
  window.Close();
  ASSERT_EQ(program->WaitForExit(10s), 0) << Describe(*program);
  std::string frames = RecordedFrames(program->Log());
  ASSERT_FALSE(frames.empty()) << program->Log();
  if (const char* keep = std::getenv("QUILLOMARSH_E2E_KEEP_RECORDING")) {
    mkdir(keep, 0755);
    CopyRecording(workDir, keep);
  }
  program.reset();
  ReplayAndExpectEveryFrameMatched(frames);
}

// A session recorded by another kit (under Wine, in a browser), with the sprites it was made
// with, plays back here with every frame matched.
TEST_F(EndToEnd, ARecordingMadeElsewherePlaysBackWithEveryFrameMatched) {
  const char* folder = std::getenv("QUILLOMARSH_E2E_REPLAY");
  if (folder == nullptr) GTEST_SKIP() << "no recording from elsewhere was named";
  struct stat made = {};
  ASSERT_EQ(stat((std::string(folder) + "/session.qmr").c_str(), &made), 0)
      << "no recording in " << folder;
  CopyRecording(folder, workDir);
  ReplayAndExpectEveryFrameMatched("");
}

// Ended by SIGTERM, as a session's end or a service manager ends it, the recording holds every
// frame made and plays back to its last.
TEST_F(EndToEnd, ARecordingEndedBySigtermPlaysBackToItsLastFrame) {
  if (IsWindowsProgram()) GTEST_SKIP() << "Windows has no SIGTERM";
  UseTestSprites();
  ASSERT_NO_FATAL_FAILURE(Start({}, ProgramPath(), {"--record", "session.qmr"}));
  ASSERT_NO_FATAL_FAILURE(DropAt(300, 200));
  kill(program->pid(), SIGTERM);
  ASSERT_EQ(program->WaitForExit(10s), 0) << Describe(*program);
  std::string frames = RecordedFrames(program->Log());
  ASSERT_FALSE(frames.empty()) << program->Log();
  program.reset();
  ReplayAndExpectEveryFrameMatched(frames);
}

// A start that fails (DISPLAY names no server, where the Windows build's window cannot be made;
// another copy runs) leaves the replay in the file --record names as it was, byte for byte: the
// file is emptied only once the window shows. A start that succeeds then records over it a
// session that plays back.
TEST_F(EndToEnd, AFailedStartLeavesTheReplayInTheFileToRecordAsItWas) {
  UseTestSprites();
  const std::string file = workDir + "/session.qmr";
  ASSERT_NO_FATAL_FAILURE(Start({}, ProgramPath(), {"--record", "session.qmr"}));
  ASSERT_NO_FATAL_FAILURE(DropAt(300, 200));
  window.Close();
  ASSERT_EQ(program->WaitForExit(10s), 0) << Describe(*program);
  program.reset();
  const std::string earlier = FileBytes(file);
  ASSERT_EQ(earlier.rfind("QMREPLAY", 0), 0u) << "no replay was recorded";
  struct Case {
    const char* why;
    bool anotherCopyRuns;  // else the display DISPLAY names has no server
    const char* told;
    const char* toldOnWindows;  // under Wine, whose windows cannot be made there
  };
  for (const Case& c :
       {Case{"no X server", false, "no display to open the window on", "cannot open the window: "},
        Case{"a second copy", true, "another copy is already running",
             "another copy is already running"}}) {
    SCOPED_TRACE(c.why);
    std::vector<std::pair<std::string, std::string>> environment;
    if (c.anotherCopyRuns) {
      ASSERT_NO_FATAL_FAILURE(Start());
    } else {
      environment.emplace_back("DISPLAY", DisplayWithNoServer());
    }
    std::remove((workDir + "/output.txt").c_str());
    ProgramRun failing(ProgramPath(), workDir, lockDir, display, environment, false,
                       {"--record", "session.qmr"});
    EXPECT_EQ(failing.WaitForExit(30s), 255) << Describe(failing);
    EXPECT_NE(failing.Output().find(std::string("Quillomarsh: cannot start: ") +
                                    (IsWindowsProgram() ? c.toldOnWindows : c.told)),
              std::string::npos)
        << Describe(failing);
    EXPECT_TRUE(FileBytes(file) == earlier) << "the replay was not left as it was";
    if (c.anotherCopyRuns) {
      window.Close();
      EXPECT_EQ(program->WaitForExit(10s), 0) << Describe(*program);
      program.reset();
    }
  }
  ASSERT_NO_FATAL_FAILURE(Start({}, ProgramPath(), {"--record", "session.qmr"}));
  EXPECT_TRUE(program->WaitForLog("recording to session.qmr", 10s)) << program->Log();
  ASSERT_NO_FATAL_FAILURE(DropAt(200, 300));
  window.Close();
  ASSERT_EQ(program->WaitForExit(10s), 0) << Describe(*program);
  std::string frames = RecordedFrames(program->Log());
  ASSERT_FALSE(frames.empty()) << program->Log();
  program.reset();
  EXPECT_FALSE(FileBytes(file) == earlier) << "the earlier replay was not recorded over";
  ReplayAndExpectEveryFrameMatched(frames);
}

// Run against another SDL than the one it was built with (sdl2-compat, SDL2's interface over
// SDL3, in a folder of its own): the log names the one it runs on, and the one it was built with.
TEST_F(EndToEnd, TheLogNamesTheSdlItRunsOnAndTheOneItWasBuiltWith) {
  const char* expected = std::getenv("QUILLOMARSH_E2E_SDL_VERSION");
  if (expected == nullptr || IsWindowsProgram())
    GTEST_SKIP() << "runs on the SDL it was built with";
  UseTestSprites();
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_NE(program->Log().find(std::string("starting (SDL ") + expected + ", built with "),
            std::string::npos)
      << program->Log();
}

TEST_F(EndToEnd, ClosingTheWindowExitsWithZeroAndFreesTheLock) {
  UseTestSprites();
  ASSERT_NO_FATAL_FAILURE(Start());
  window.Close();
  EXPECT_EQ(program->WaitForExit(10s), 0);
  EXPECT_NE(program->Log().find("shut down after"), std::string::npos);
  ASSERT_NO_FATAL_FAILURE(Start());  // a new start works
  window.Close();
  EXPECT_EQ(program->WaitForExit(10s), 0);
}

// The program says the display went away, in its log and on stderr, and ends with 2 (under Wine,
// Wine itself ends with the display).
TEST_F(EndToEnd, XServerGoingAwayEndsTheProgramPromptlyWithAFailure) {
  UseTestSprites();
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(WaitFor(5s, [](const Screenshot& s) { return Near(s.At(600, 450), kWhite); }));
  display.Kill();
  int code = program->WaitForExit(10s);
  EXPECT_NE(code, -1000) << "still running without its display";
  EXPECT_NE(code, 0);
  if (IsWindowsProgram()) return;
  EXPECT_EQ(code, 2);
  std::string said = "the display was lost: the connection to the X server was closed";
  EXPECT_NE(program->Log().find("  " + said + "\n"), std::string::npos) << program->Log();
  EXPECT_NE(program->Log().find("ended after "), std::string::npos) << program->Log();
  EXPECT_NE(program->Output().find("Quillomarsh: " + said + "\n"), std::string::npos)
      << program->Output();
}

// The Windows session ending (the user logs off, the system shuts down) takes the desktop away:
// the Windows program says so and ends with 2, as the native one does when its display goes.
TEST_F(EndToEnd, TheWindowsSessionEndingEndsItWithTwoAndSaysSo) {
  if (!IsWindowsProgram()) GTEST_SKIP() << "a Windows session";
  UseTestSprites();
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(program->WaitForLog("first frame shown", 20s)) << program->Log();
  ASSERT_EQ(std::system("wineboot --end-session"), 0);  // in the test's own prefix
  EXPECT_EQ(program->WaitForExit(20s), 2);
  EXPECT_NE(program->Log().find("  the display was lost: the Windows session is ending\r\n"),
            std::string::npos)
      << program->Log();
}

// Started with its standard streams closed (as some launchers and services start programs), it
// shows its first frame and answers a click, even where it has something to say on stderr (here,
// that its sprites are missing); it ends on SIGTERM with 0, and a new copy starts after it. (A
// Windows GUI program has no such streams.)
TEST_F(EndToEnd, StartedWithItsStandardStreamsClosedItRunsEndsOnSigtermAndMakesWay) {
  if (IsWindowsProgram()) GTEST_SKIP() << "a Windows GUI program has no standard streams";
  program = std::make_unique<ProgramRun>(ProgramPath(), workDir, lockDir, display,
                                         std::vector<std::pair<std::string, std::string>>{}, true);
  ASSERT_TRUE(window.Find(60s)) << "no window appeared";
  ASSERT_TRUE(WaitFor(10s, [](const Screenshot& s) {
    return Near(s.At(20, 20), kGreen, 0) && Near(s.At(600, 450), kWhite, 0);
  })) << "no first frame";
  ASSERT_NO_FATAL_FAILURE(DropAt(60, 20, [](const Screenshot& s) {
    return Near(s.At(60, 30), kRed, 0);
  })) << "the red button did not answer";
  kill(program->pid(), SIGTERM);
  EXPECT_EQ(program->WaitForExit(10s), 0);
  EXPECT_NE(program->Log().find("shut down after"), std::string::npos) << program->Log();
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_TRUE(program->WaitForLog("first frame shown", 20s)) << program->Log();
  window.Close();
  EXPECT_EQ(program->WaitForExit(10s), 0);
}

TEST_F(EndToEnd, WithoutSpritesTheFieldButtonsAndStemsStillWork) {
  ASSERT_NO_FATAL_FAILURE(Start({}, IsWindowsProgram() ? LoneWindowsProgram() : ProgramPath()));
  window.MovePointer(400, 300);
  ASSERT_TRUE(WaitFor(5s, [](const Screenshot& s) {
    return s.Count(kWhite, 0, 41, 639, 479, 8) == 640 * 439 &&
           s.Count(kGreen, 0, 0, 38, 38, 8) == 39 * 39 &&
           s.Count(kRed, 40, 0, 78, 38, 8) == 4 * 39 - 4;
  })) << "not a plain white field with its buttons";
  ASSERT_NO_FATAL_FAILURE(DropAt(300, 100, MessageShown));
  EXPECT_TRUE(WaitFor(5s, [](const Screenshot& s) { return Near(s.At(316, 479), kStemGreen); }))
      << "no stem grew";
  std::string log = program->Log();
  for (const char* name : {"ubo1.jpg", "ubo2.jpg", "ubo3.jpg", "ubo4.jpg"}) {
    EXPECT_NE(log.find(std::string("sprite \"") + name + "\" refused"), std::string::npos) << name;
  }
}

// Where the current directory takes no log (here a folder holds its name), the log goes to the
// user's own folder for program state, and says so.
TEST_F(EndToEnd, ALogTheCurrentDirectoryCannotTakeGoesToTheUsersStateFolder) {
  UseTestSprites();
  ASSERT_EQ(mkdir((workDir + "/Log.txt").c_str(), 0755), 0);
  std::string state = root + "/state", logFolder = state + "/quillomarsh/";
  if (IsWindowsProgram()) {
    // Wine's local application data is in the prefix, under the user's name.
    std::string users = std::string(std::getenv("WINEPREFIX")) + "/drive_c/users/";
    logFolder = users + UserName() + "/AppData/Local/Quillomarsh/";
    std::system(("rm -rf '" + logFolder + "'").c_str());
  }
  ASSERT_NO_FATAL_FAILURE(Start({{"XDG_STATE_HOME", state}}));
  ASSERT_NO_FATAL_FAILURE(DropAt(300, 100));
  window.Close();
  EXPECT_EQ(program->WaitForExit(10s), 0);
  std::ifstream in(logFolder + "Log.txt");
  std::string log((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(log.find("the current directory cannot be written: the log is kept in "),
            std::string::npos)
      << logFolder << ": " << log;
  EXPECT_NE(log.find("shut down after"), std::string::npos) << log;
}

// A Windows program started in a folder without sprites (from a shortcut elsewhere, a console)
// finds the ones beside it.
TEST_F(EndToEnd, TheWindowsProgramFindsTheSpritesBesideIt) {
  if (!IsWindowsProgram()) GTEST_SKIP() << "an installed Linux program looks in share/quillomarsh";
  ASSERT_NO_FATAL_FAILURE(Start());
  window.MovePointer(400, 300);
  EXPECT_TRUE(WaitFor(5s, [](const Screenshot& s) { return !Near(s.At(400, 300), kWhite, 8); }))
      << "no pointer sprite";
  EXPECT_TRUE(program->WaitForLog("sprite \"ubo1.jpg\" loaded: 32x50, in Z:", 5s))
      << program->Log();
}

}  // namespace

namespace {

// A desktop scaled for a high-density screen, told the ways desktops tell it.
struct ScaledDesktop {
  const char* name;
  const char* gdkScale;   // GDK_SCALE, or null
  const char* resources;  // the X server's resources, or null
};

void PrintTo(const ScaledDesktop& c, std::ostream* out) {
  *out << c.name;
}

class ScaledDesktopTest : public EndToEnd, public ::testing::WithParamInterface<ScaledDesktop> {};

TEST_P(ScaledDesktopTest, ShowsTheScreenEnlargedCrispWithThePointerInScreenPixels) {
  UseTestSprites();
  std::vector<std::pair<std::string, std::string>> environment;
  if (GetParam().gdkScale != nullptr) environment.emplace_back("GDK_SCALE", GetParam().gdkScale);
  if (GetParam().resources != nullptr) display.SetResources(GetParam().resources);
  ASSERT_NO_FATAL_FAILURE(Start(environment));
  XWindowAttributes attributes;
  ASSERT_NE(XGetWindowAttributes(display.x(), window.id(), &attributes), 0);
  EXPECT_EQ(attributes.width, 1280);
  EXPECT_EQ(attributes.height, 960);

  // Screen pixel (300, 200) is window pixels 600..601, 400..401: a drop there lands at it.
  ASSERT_NO_FATAL_FAILURE(DropAt(601, 401, [](const Screenshot& s) {
    return s.Count(kCreature, 600, 400, 663, 499) == 64 * 100;
  }));
  // Its left edge is sharp: white right up to the creature's first column.
  Screenshot dropped = last;
  EXPECT_TRUE(Near(dropped.At(599, 460), kWhite, 8) && Near(dropped.At(600, 460), kCreature, 8))
      << "the creature's left edge is blurred";
  // Every screen pixel is a 2 x 2 square of one colour, with no blur between them: the green
  // button covers window pixels 0..77, then white.
  ASSERT_TRUE(WaitFor(5s, [](const Screenshot& s) { return !MessageShown(s); }));
  EXPECT_EQ(last.Count(kGreen, 0, 60, 77, 77, 8), 78 * 18);
  EXPECT_EQ(last.Count(kWhite, 78, 80, 79, 100, 8), 2 * 21);
  for (int y = 0; y < last.height; y += 2) {
    for (int x = 0; x < last.width; x += 2) {
      Rgb c = last.At(x, y);
      ASSERT_TRUE(last.At(x + 1, y) == c && last.At(x, y + 1) == c && last.At(x + 1, y + 1) == c)
          << "screen pixel " << x / 2 << "," << y / 2 << " is not one square";
    }
  }
}

// Where the system itself is set to 200 % (a Wine prefix whose LogPixels is 192), the test run
// says so and this case joins in.
std::vector<ScaledDesktop> SystemScaled() {
  const char* scale = std::getenv("QUILLOMARSH_E2E_SYSTEM_SCALE");
  if (scale == nullptr || std::string(scale) != "2") return {};
  return {ScaledDesktop{"SystemSetting", nullptr, nullptr}};
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ScaledDesktopTest);
INSTANTIATE_TEST_SUITE_P(System, ScaledDesktopTest, ::testing::ValuesIn(SystemScaled()),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Desktops, ScaledDesktopTest,
                         ::testing::Values(ScaledDesktop{"GdkScale", "2", nullptr},
                                           ScaledDesktop{"XftDpi", nullptr,
                                                         "Xft.dpi:\t192\nXft.antialias:\t1\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EndToEnd, AtOneHundredPercentTheWindowIsTheScreensSize) {
  UseTestSprites();
  display.SetResources("Xft.dpi:\t144\n");  // 150 %: no whole factor, so nothing changes
  ASSERT_NO_FATAL_FAILURE(Start());
  XWindowAttributes attributes;
  ASSERT_NE(XGetWindowAttributes(display.x(), window.id(), &attributes), 0);
  EXPECT_EQ(attributes.width, 640);
  EXPECT_EQ(attributes.height, 480);
}

}  // namespace
