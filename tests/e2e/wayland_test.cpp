// The program on a Wayland desktop: weston, on its X11 backend inside a private Xvfb server, as
// the compositor; the program's window found in weston's output by its buttons, driven by XTest
// through the X server weston reads its input from, and judged by the output's pixels.
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "../test_jpeg.h"
#include "test_sprites.h"
#include "x_session.h"

using namespace std::chrono_literals;

namespace {

// weston on the virtual X server: its output is one X window, `scale` device pixels to each of
// its logical ones. Its socket is in a runtime folder of its own.
class Weston {
 public:
  Weston(const VirtualDisplay& display, const std::string& runtime, int scale) {
    socket_ = runtime + "/wayland-test";
    pid_ = fork();
    if (pid_ == 0) {
      setenv("DISPLAY", display.name().c_str(), 1);
      setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
      unsetenv("WAYLAND_DISPLAY");
      std::string log = runtime + "/weston.log";
      // The output's size in its logical pixels: its X window is `scale` times larger.
      std::string size = "--width=" + std::to_string(scale > 1 ? 780 : 1024);
      std::string height = "--height=" + std::to_string(scale > 1 ? 590 : 700);
      std::string scaled = "--scale=" + std::to_string(scale);
      execlp("weston", "weston", "--backend=x11-backend.so", "--use-pixman", "--no-config",
             "--idle-time=0", "--socket=wayland-test", size.c_str(), height.c_str(), scaled.c_str(),
             ("--log=" + log).c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Weston() { Kill(SIGTERM); }
  // Ends the compositor with `signal`, as when a desktop session ends or its compositor fails.
  void Kill(int signal) {
    if (pid_ <= 0) return;
    kill(pid_, signal);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  // Its socket, as an absolute WAYLAND_DISPLAY.
  const std::string& socket() const { return socket_; }
  bool WaitUntilListening(std::chrono::milliseconds limit) const {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (std::filesystem::exists(socket_)) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

 private:
  pid_t pid_ = -1;
  std::string socket_;
};

class WaylandTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    root = MakeTempDir();
    workDir = root + "/work";
    runtime = root + "/runtime";
    lockDir = root + "/lock";
    mkdir(workDir.c_str(), 0755);
    mkdir(runtime.c_str(), 0700);
    mkdir(lockDir.c_str(), 0700);
    WriteTestSprites(workDir);
    weston = std::make_unique<Weston>(display, runtime, scale());
    ASSERT_TRUE(weston->WaitUntilListening(30s)) << ReadWestonLog();
    ASSERT_TRUE(output.Find(30s)) << "weston showed no output";
    // Pointer motion sent before weston has drawn its desktop (the background's grey, where the
    // output starts black) is lost. Then the pointer, which starts inside weston's X window, is
    // brought in from outside over weston's own desktop, as a person's pointer comes in.
    ASSERT_TRUE(WaitFor(30s, [](const Screenshot& s) {
      return !Near(s.At(s.width - 8, s.height - 8), kBlack, 16);
    })) << "weston drew no desktop";
    output.EnterFromOutside(8, 300);
  }

  void TearDown() override {
    if (HasFailure()) {
      const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
      std::string name = test->name();
      std::replace(name.begin(), name.end(), '/', '-');
      std::string png = std::string(E2E_OUTPUT_DIR) + "/Wayland-" + name + ".png";
      if (last.SavePng(png)) std::printf("last screenshot: %s\n", png.c_str());
      std::printf("%s; the program's screen at %d,%d in weston's output\n",
                  output.Whereabouts().c_str(), place.x, place.y);
      if (program != nullptr) std::printf("Log.txt:\n%s\n", program->Log().c_str());
    }
    program.reset();
    weston.reset();
    std::system(("rm -rf '" + root + "'").c_str());
  }

  int scale() const { return GetParam(); }

  std::string ReadWestonLog() const {
    std::ifstream in(runtime + "/weston.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Starts the program as a client of weston and waits for its first frame in the output.
  void Start(const std::string& waylandDisplay = "") {
    std::string socket = waylandDisplay.empty() ? weston->socket() : waylandDisplay;
    program = std::make_unique<ProgramRun>(
        PROGRAM_PATH, workDir, lockDir, display,
        std::vector<std::pair<std::string, std::string>>{{"WAYLAND_DISPLAY", socket}});
    ASSERT_TRUE(WaitFor(30s, [&](const Screenshot& s) {
      place = FindScreen(s, scale());
      return place.x >= 0;
    })) << "no window with the buttons in weston's output";
  }

  bool WaitFor(std::chrono::milliseconds limit,
               const std::function<bool(const Screenshot&)>& done) {
    return WaitForScreen(output, limit, done, last);
  }

  // The output's pixel for screen pixel x, y (its top left device pixel).
  int X(int x) const { return place.x + x * scale(); }
  int Y(int y) const { return place.y + y * scale(); }
  Rgb At(const Screenshot& s, int x, int y) const { return s.At(X(x), Y(y)); }
  int Count(const Screenshot& s, Rgb colour, int x0, int y0, int x1, int y1) const {
    return s.Count(colour, X(x0), Y(y0), X(x1 + 1) - 1, Y(y1 + 1) - 1);
  }
  void MoveTo(int x, int y) { output.MovePointer(X(x) + scale() / 2, Y(y) + scale() / 2); }

  // Whether the pointer sprite's square is drawn at screen pixel x, y: the program was told the
  // pointer is there. The compositor draws its own cursor over part of it.
  bool PointerSpriteAt(const Screenshot& s, int x, int y) const {
    int seen = Count(s, kPointing, x - 10, y - 10, x + 10, y + 10) +
               Count(s, kBlinking, x - 10, y - 10, x + 10, y + 10);
    return seen > 200 * scale() * scale();
  }

  // Moves the pointer to screen pixel x, y and waits until the program shows it saw it there, so
  // that a press that follows lands on its window.
  void PointAt(int x, int y) {
    MoveTo(x, y);
    ASSERT_TRUE(WaitFor(10s, [&](const Screenshot& s) { return PointerSpriteAt(s, x, y); }))
        << "no pointer sprite under the pointer at " << x << "," << y;
  }

  // Holds the left button at screen pixel x, y until `seen` holds, then lets go.
  void HoldAt(int x, int y, int button, const std::function<bool(const Screenshot&)>& seen) {
    ASSERT_NO_FATAL_FAILURE(PointAt(x, y));
    output.PressButton(button);
    bool shown = WaitFor(20s, seen);
    output.ReleaseButton(button);
    ASSERT_TRUE(shown) << "nothing happened at " << x << "," << y;
  }

  // Another client of weston's, which weston gives the focus as its window appears.
  pid_t StartOtherClient() const {
    pid_t other = fork();
    if (other == 0) {
      setenv("WAYLAND_DISPLAY", weston->socket().c_str(), 1);
      setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
      execlp("weston-flower", "weston-flower", static_cast<char*>(nullptr));
      _exit(127);
    }
    return other;
  }

  int Stems(const Screenshot& s, int x0, int x1) const {
    return Count(s, kStemGreen, x0, 440, x1, 479) + Count(s, kStemBrown, x0, 440, x1, 479);
  }

  VirtualDisplay display;
  ProgramWindow output{display, "Weston Compositor - screen0"};
  std::unique_ptr<Weston> weston;
  std::unique_ptr<ProgramRun> program;
  Screenshot last;
  Place place;
  std::string root, workDir, runtime, lockDir;
};

TEST_P(WaylandTest, RunsNativelyWithItsButtonsPointerSpriteAndWhiteField) {
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_NE(program->Log().find("video driver: wayland (a Wayland session)"), std::string::npos)
      << program->Log();
  // No GPU draws here (weston on pixman, Mesa's rasterizer): the kit's own shared memory.
  EXPECT_NE(program->Log().find("putting through wl_shm buffers of the kit's own"),
            std::string::npos)
      << program->Log();
  // Told without making a renderer (which loads and starts Mesa's rasterizer only to hear that
  // it is one), where the machine has no render node to reach a GPU through.
  std::error_code noDri;
  bool renderNode = false;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", noDri))
    renderNode = renderNode || entry.path().filename().string().rfind("renderD", 0) == 0;
  if (!renderNode) {
    EXPECT_NE(program->Log().find("no GPU would draw: the machine has no GPU render node"),
              std::string::npos)
        << program->Log();
  }
  ASSERT_NO_FATAL_FAILURE(PointAt(400, 300));
  const Screenshot& s = last;
  EXPECT_EQ(Count(s, kGreen, 0, 0, 38, 38), 39 * 39 * scale() * scale());
  EXPECT_EQ(Count(s, kRed, 40, 0, 78, 38), (4 * 39 - 4) * scale() * scale());
  EXPECT_EQ(Count(s, kBlue, 80, 0, 118, 38), (4 * 39 - 4) * scale() * scale());
  EXPECT_TRUE(Near(At(s, 600, 450), kWhite, 8));
  EXPECT_TRUE(Near(At(s, 639, 479), kWhite, 8)) << "the window is smaller than 640 x 480";
  // Crisp at any scale: every screen pixel is one square of the output's device pixels (with
  // the compositor's cursor moved off the window, over the desktop's panel).
  output.MovePointer(4, 4);
  auto crisp = [&](const Screenshot& shot) {
    for (int y = 0; y < 480; y++) {
      for (int x = 0; x < 640; x++) {
        Rgb c = At(shot, x, y);
        for (int d = 1; d < scale(); d++) {
          if (!(shot.At(X(x) + d, Y(y)) == c && shot.At(X(x), Y(y) + d) == c)) return false;
        }
      }
    }
    return true;
  };
  EXPECT_TRUE(WaitFor(10s, crisp)) << "a screen pixel is not one square of device pixels";
}

TEST_P(WaylandTest, GrassPoursAndGrowsAStemDogsWalkWithoutOneAndTheRightButtonRemovesAll) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(HoldAt(300, 100, kLeft, [&](const Screenshot& s) {
    return Count(s, kCreature, 300, 100, 331, 149) > 1000 * scale() * scale();
  }));
  EXPECT_TRUE(WaitFor(20s, [&](const Screenshot& s) { return Near(At(s, 316, 479), kStemGreen); }))
      << "no stem under the grass";
  // The red button: dogs, which walk the bottom without a stem.
  ASSERT_NO_FATAL_FAILURE(
      HoldAt(60, 20, kLeft, [&](const Screenshot& s) { return Near(At(s, 45, 30), kRed); }));
  // Held until dogs lie at the bottom: they fall as soon as they are born.
  ASSERT_NO_FATAL_FAILURE(HoldAt(500, 100, kLeft, [&](const Screenshot& s) {
    return Count(s, kCreature, 400, 430, 639, 479) > 500 * scale() * scale();
  }));
  EXPECT_EQ(Stems(last, 400, 639), 0) << "a dog has a stem";
  // Held over the field, the right button removes every creature.
  ASSERT_NO_FATAL_FAILURE(HoldAt(200, 300, kRight, [&](const Screenshot& s) {
    return Count(s, kCreature, 0, 41, 639, 479) == 0 && Stems(s, 0, 639) == 0;
  }));
}

// weston gives a new window the focus: the program pauses, and runs again once clicked.
TEST_P(WaylandTest, AnotherClientTakingTheFocusPausesItUntilItIsClicked) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(program->WaitForLog("first frame shown", 20s));
  ASSERT_NO_FATAL_FAILURE(PointAt(300, 300));
  // weston may hand the focus over once the window shows: count from here.
  auto count = [&](const std::string& what) { return Occurrences(program->Log(), what); };
  int pauses = count("paused: window inactive"), resumes = count("resumed");
  pid_t other = StartOtherClient();
  bool paused = WaitForCondition(20s, [&] { return count("paused: window inactive") > pauses; });
  int resumedMeanwhile = count("resumed") - resumes;
  kill(other, SIGTERM);
  waitpid(other, nullptr, 0);
  ASSERT_TRUE(paused) << "it did not pause when another client took the focus";
  EXPECT_EQ(resumedMeanwhile, 0);
  MoveTo(300, 300);
  output.PressButton(kLeft);
  output.ReleaseButton(kLeft);
  EXPECT_TRUE(WaitForCondition(20s, [&] { return count("resumed") > resumes; }))
      << "it did not run again once clicked";
}

// Unchanged frames are skipped on Wayland too, and a frame the compositor could not take yet is
// shown with the next: start after start, with the focus at start and with another client taking
// it as the window appears, the window follows the pointer once it has the focus.
TEST_P(WaylandTest, StartAfterStartTheWindowShowsNewFramesAfterSkippingUnchangedOnes) {
  constexpr int kStarts = 20;  // each scale: 40 in all
  for (int start = 0; start < kStarts; start++) {
    SCOPED_TRACE("start " + std::to_string(start));
    bool focusTaken = start % 2 == 1;
    ASSERT_NO_FATAL_FAILURE(Start());
    if (focusTaken) {
      pid_t other = StartOtherClient();
      bool paused = program->WaitForLog("paused: window inactive", 20s);
      kill(other, SIGTERM);
      waitpid(other, nullptr, 0);
      ASSERT_TRUE(paused) << program->Log();
      // Clicked with the right button, which removes nothing where there is nothing: it has the
      // focus again, and runs.
      MoveTo(620, 460);
      output.PressButton(kRight);
      output.ReleaseButton(kRight);
      EXPECT_TRUE(program->WaitForLog("resumed", 20s)) << "it did not run again once clicked";
    }
    EXPECT_TRUE(program->WaitForLog("unchanged frames are skipped", 20s)) << program->Log();
    int x = 150 + 20 * start, y = 200 + 5 * start;
    ASSERT_NO_FATAL_FAILURE(PointAt(x, y));
    program.reset();
    ASSERT_TRUE(WaitFor(20s, [&](const Screenshot& s) { return FindScreen(s, scale()).x < 0; }))
        << "the window stayed after its program ended";
  }
}

TEST_P(WaylandTest, ClosedItExitsWithZeroAndASecondCopyExitsWithMinusOne) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(program->WaitForLog("first frame shown", 20s));
  ProgramRun second(PROGRAM_PATH, workDir, lockDir, display,
                    {{"WAYLAND_DISPLAY", weston->socket()}});
  EXPECT_EQ(second.WaitForExit(20s), 255);
  ASSERT_NO_FATAL_FAILURE(PointAt(300, 300));
  // The close button of the title bar the decoration draws, at the window's top right.
  output.MovePointer(X(640) - 16 * scale(), Y(0) - 12 * scale());
  output.PressButton(kLeft);
  output.ReleaseButton(kLeft);
  EXPECT_EQ(program->WaitForExit(20s), 0) << "the close button did not end it";
}

// The compositor going away is not the user closing the window: the program says the display was
// lost, in its log and on stderr, and ends with 2.
TEST_P(WaylandTest, TheCompositorGoingAwayEndsItWithAFailureThatSaysSo) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(program->WaitForLog("first frame shown", 20s));
  weston->Kill(SIGKILL);
  EXPECT_EQ(program->WaitForExit(20s), 2);
  std::string said = "the display was lost: the connection to the Wayland compositor was closed";
  EXPECT_NE(program->Log().find("  " + said + "\n"), std::string::npos) << program->Log();
  EXPECT_EQ(program->Log().find("shut down after"), std::string::npos) << program->Log();
  EXPECT_NE(program->Output().find("Quillomarsh: " + said + "\n"), std::string::npos)
      << program->Output();
}

// A session recorded on another kit (X11, Windows, a browser), with the sprites it was made
// with, plays back here with every frame matched: the picture is the back buffer's, whatever the
// output's scale.
TEST_P(WaylandTest, ARecordingMadeElsewherePlaysBackWithEveryFrameMatched) {
  const char* folder = std::getenv("QUILLOMARSH_E2E_REPLAY");
  if (folder == nullptr) GTEST_SKIP() << "no recording from elsewhere was named";
  ASSERT_TRUE(std::filesystem::exists(std::string(folder) + "/session.qmr"))
      << "no recording in " << folder;
  // The recording, and the sprites it was made with.
  for (const char* name : {"session.qmr", "ubo1.jpg", "ubo2.jpg", "ubo3.jpg", "ubo4.jpg"})
    std::filesystem::copy_file(std::string(folder) + "/" + name, workDir + "/" + name,
                               std::filesystem::copy_options::overwrite_existing);
  ProgramRun replay(PROGRAM_PATH, workDir, lockDir, display,
                    {{"WAYLAND_DISPLAY", weston->socket()}}, false,
                    {"--replay", "session.qmr", "--fast"});
  EXPECT_EQ(replay.WaitForExit(120s), 0) << replay.Output() << replay.Log();
  EXPECT_NE(replay.Log().find("video driver: wayland"), std::string::npos) << replay.Log();
  EXPECT_NE(replay.Output().find("replay: all "), std::string::npos) << replay.Output();
  EXPECT_NE(replay.Output().find(" frames matched"), std::string::npos) << replay.Output();
}

INSTANTIATE_TEST_SUITE_P(Scales, WaylandTest, ::testing::Values(1, 2),
                         [](const auto& info) { return std::to_string(info.param) + "x"; });

// A compositor SDL cannot reach: the program runs on X11 (XWayland) instead, and says so. There
// the desktop's scale is Xft.dpi alone, which a Wayland desktop sets for the X programs it does not
// enlarge itself; GDK_SCALE may be meant for one that does, and would enlarge the window twice.
struct XWaylandCase {
  const char* name;
  const char* gdkScale;   // or null
  const char* resources;  // or null
  int width;              // the window's, in X pixels
};

void PrintTo(const XWaylandCase& c, std::ostream* out) {
  *out << c.name;
}

class WaylandFallbackTest : public ::testing::TestWithParam<XWaylandCase> {};

TEST_P(WaylandFallbackTest, WithoutItsCompositorItRunsOnX11AtXftDpisScale) {
  std::string root = MakeTempDir(), lock = root + "/lock";
  mkdir(lock.c_str(), 0700);
  WriteTestSprites(root);
  VirtualDisplay display;
  if (GetParam().resources != nullptr) display.SetResources(GetParam().resources);
  ProgramWindow window(display);
  std::vector<std::pair<std::string, std::string>> environment = {
      {"WAYLAND_DISPLAY", root + "/nothing"}};
  if (GetParam().gdkScale != nullptr) environment.emplace_back("GDK_SCALE", GetParam().gdkScale);
  ProgramRun run(PROGRAM_PATH, root, lock, display, environment);
  ASSERT_TRUE(window.Find(30s)) << "no X11 window";
  EXPECT_TRUE(run.WaitForLog(
      "video driver: x11 (a Wayland session whose compositor SDL cannot reach)", 20s))
      << run.Log();
  XWindowAttributes attributes;
  ASSERT_NE(XGetWindowAttributes(display.x(), window.id(), &attributes), 0);
  EXPECT_EQ(attributes.width, GetParam().width);
  window.Close();
  EXPECT_EQ(run.WaitForExit(20s), 0);
  std::system(("rm -rf '" + root + "'").c_str());
}

INSTANTIATE_TEST_SUITE_P(
    XWayland, WaylandFallbackTest,
    ::testing::Values(XWaylandCase{"Unscaled", nullptr, nullptr, 640},
                      XWaylandCase{"GdkScaleIsLeftToTheCompositor", "2", nullptr, 640},
                      XWaylandCase{"XftDpiEnlarges", nullptr, "Xft.dpi:\t192\n", 1280}),
    [](const auto& info) { return std::string(info.param.name); });

// A compositor that takes the window and never shows it (it never sends the window's first
// configure): SDL waits for that inside SDL_ShowWindow, for ever; through libdecor, as the program
// asks SDL for, and through xdg-shell alone. And one that takes the connection and never answers,
// which SDL waits for as it starts.
struct StuckCase {
  const char* name;
  bool answers;               // the tests' compositor, else a socket that never answers
  const char* allowLibdecor;  // SDL_VIDEO_WAYLAND_ALLOW_LIBDECOR, or null
  const char* said;           // the log's line: why it cannot start, or how its start was ended
  const char* before;         // a line logged before SDL was waited for
  int signal;                 // sent once the program waits in SDL; 0 for none
};

void PrintTo(const StuckCase& c, std::ostream* out) {
  *out << c.name;
}

// The compositor or the silent socket, made for each case, a replay in the file the program is
// to record to, and the program started on it.
class StuckStartTest : public ::testing::TestWithParam<StuckCase> {
 protected:
  void SetUp() override {
    root = MakeTempDir();
    runtime = root + "/runtime";
    lock = root + "/lock";
    socket = runtime + "/wayland-never-shows";
    asked = root + "/toplevel-asked";
    mkdir(runtime.c_str(), 0700);
    mkdir(lock.c_str(), 0700);
    WriteTestSprites(root);
    if (GetParam().answers) {
      compositor = fork();
      if (compositor == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        execl(NEVER_CONFIGURING_COMPOSITOR, NEVER_CONFIGURING_COMPOSITOR, socket.c_str(),
              asked.c_str(), static_cast<char*>(nullptr));
        _exit(127);
      }
    } else {
      sockaddr_un address = {};
      address.sun_family = AF_UNIX;
      std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
      silent = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      ASSERT_GE(silent, 0);
      ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
      ASSERT_EQ(listen(silent, 4), 0);
    }
    ASSERT_TRUE(WaitForCondition(30s, [&] { return std::filesystem::exists(socket); }))
        << "the compositor made no socket";
    // A replay made on SDL's dummy driver, ended by SIGTERM once its first frame was shown.
    ProgramRun recording(PROGRAM_PATH, root, lock, display, {{"SDL_VIDEODRIVER", "dummy"}}, false,
                         {"--record", "session.qmr"});
    ASSERT_TRUE(recording.WaitForLog("first frame shown", 30s)) << recording.Log();
    kill(recording.pid(), SIGTERM);
    ASSERT_EQ(recording.WaitForExit(30s), 0) << recording.Log();
    earlier = FileBytes(root + "/session.qmr");
    ASSERT_EQ(earlier.rfind("QMREPLAY", 0), 0u) << "no replay was recorded";
    std::remove((root + "/Log.txt").c_str());
    std::remove((root + "/output.txt").c_str());
  }

  void TearDown() override {
    if (compositor > 0) {
      kill(compositor, SIGTERM);
      waitpid(compositor, nullptr, 0);
    }
    if (silent >= 0) close(silent);
    std::system(("rm -rf '" + root + "'").c_str());
  }

  // The program on the compositor, recording to the replay's file; the signal the case sends at
  // its default, as a terminal or a desktop starts a program (a shell's background job has SIGINT
  // ignored).
  std::unique_ptr<ProgramRun> Start() {
    std::vector<std::pair<std::string, std::string>> environment = {{"WAYLAND_DISPLAY", socket}};
    if (GetParam().allowLibdecor != nullptr)
      environment.emplace_back("SDL_VIDEO_WAYLAND_ALLOW_LIBDECOR", GetParam().allowLibdecor);
    struct sigaction fallback = {}, before = {};
    fallback.sa_handler = SIG_DFL;
    int signal = GetParam().signal;
    if (signal != 0) sigaction(signal, &fallback, &before);
    auto run = std::make_unique<ProgramRun>(PROGRAM_PATH, root, lock, display, environment, false,
                                            std::vector<std::string>{"--record", "session.qmr"});
    if (signal != 0) sigaction(signal, &before, nullptr);
    return run;
  }

  // Whether the program waits inside SDL by now: it asked the compositor for its window's
  // toplevel (in SDL_ShowWindow), or its connection waits on the silent socket (in SDL_Init).
  bool Stuck() const {
    if (GetParam().answers) return std::filesystem::exists(asked);
    pollfd waiting = {silent, POLLIN, 0};
    return poll(&waiting, 1, 0) == 1;
  }

  VirtualDisplay display;
  std::string root, runtime, lock, socket, asked;
  std::string earlier;  // the replay's bytes before the program stuck in SDL was started
  pid_t compositor = -1;
  int silent = -1;  // the socket that never answers: it takes connections and reads nothing
};

// The seconds a log line holding `text` is stamped with; -1 where there is none.
double StampOf(const std::string& log, const std::string& text) {
  std::size_t at = log.find(text);
  if (at == std::string::npos) return -1;
  std::size_t start = log.rfind('\n', at);
  return std::atof(log.c_str() + (start == std::string::npos ? 0 : start + 1));
}

// Left alone, the program ends once its bound is past, with 255, saying why on stderr and in its
// log, and never says a frame was shown; the replay in the file it was to record to (one it made
// itself) is left as it was.
class NeverShownTest : public StuckStartTest {};

TEST_P(NeverShownTest, WhereTheCompositorNeverShowsTheWindowItEndsSayingSo) {
  const StuckCase& c = GetParam();
  std::unique_ptr<ProgramRun> run = Start();
  EXPECT_TRUE(run->WaitForLog(c.before, 30s)) << run->Log();
  // Its bound, twenty seconds, and room for a loaded machine.
  int code = run->WaitForExit(60s);
  std::string said = c.said;
  EXPECT_EQ(code, 255) << run->Log();
  EXPECT_NE(run->Output().find("Quillomarsh: cannot start: " + said + "\n"), std::string::npos)
      << run->Output();
  std::string log = run->Log();
  EXPECT_NE(log.find("  " + said + "\n"), std::string::npos) << log;
  EXPECT_NE(log.find("  start-up failed\n", log.find(said)), std::string::npos) << log;
  EXPECT_EQ(log.find("first frame shown"), std::string::npos) << log;
  // Stamped as the log's lines are, once the bound was past.
  EXPECT_GE(StampOf(log, said), StampOf(log, c.before) + 20) << log;
  EXPECT_TRUE(FileBytes(root + "/session.qmr") == earlier) << "the replay was not left as it was";
}

constexpr const char* kNeverShowed = "the Wayland compositor never showed the window (waited 20 s)";

INSTANTIATE_TEST_SUITE_P(
    Wayland, NeverShownTest,
    ::testing::Values(StuckCase{"ThroughLibdecor", true, nullptr, kNeverShowed,
                                "video driver: wayland (a Wayland session)", 0},
                      StuckCase{"ThroughXdgShell", true, "0", kNeverShowed,
                                "video driver: wayland (a Wayland session)", 0},
                      StuckCase{"NeverAnswering", false, nullptr,
                                "the display server never answered as SDL started (waited 20 s)",
                                "Quillomarsh starting", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Asked to end while it waits (Ctrl-C, the desktop's logout, `kill`, the terminal closed), it ends
// at once, well before its bound, with 0 as a quit does, saying so in its log: nothing on stderr,
// no frame shown, nothing said of a start that failed, the replay in its file left as it was.
class EndedWhileStuckTest : public StuckStartTest {};

TEST_P(EndedWhileStuckTest, ASignalEndsTheStartAtOnce) {
  const StuckCase& c = GetParam();
  std::unique_ptr<ProgramRun> run = Start();
  ASSERT_TRUE(run->WaitForLog(c.before, 30s)) << run->Log();
  ASSERT_TRUE(WaitForCondition(30s, [&] { return Stuck() || !run->Running(); }))
      << "it never waited in SDL\n"
      << run->Log();
  ASSERT_TRUE(run->Running()) << run->Log();
  kill(run->pid(), c.signal);
  // Within half its bound, however loaded the machine: the bound's own end takes 20 s.
  int code = run->WaitForExit(10s);
  ASSERT_NE(code, -1000) << "still running 10 s after " << sigabbrev_np(c.signal) << "\n"
                         << run->Log();
  EXPECT_EQ(code, 0) << run->Log();
  std::string log = run->Log();
  EXPECT_NE(log.find("  " + std::string(c.said) + "\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("start-up failed"), std::string::npos) << log;
  EXPECT_EQ(log.find("first frame shown"), std::string::npos) << log;
  EXPECT_EQ(run->Output().find("never"), std::string::npos) << run->Output();
  EXPECT_EQ(run->Output().find("cannot start"), std::string::npos) << run->Output();
  EXPECT_TRUE(FileBytes(root + "/session.qmr") == earlier) << "the replay was not left as it was";
}

INSTANTIATE_TEST_SUITE_P(
    Wayland, EndedWhileStuckTest,
    ::testing::Values(
        StuckCase{"SigtermThroughLibdecor", true, nullptr,
                  "start-up ended by SIGTERM while waiting for the Wayland compositor to show "
                  "the window",
                  "video driver: wayland (a Wayland session)", SIGTERM},
        StuckCase{"SigintThroughXdgShell", true, "0",
                  "start-up ended by SIGINT while waiting for the Wayland compositor to show the "
                  "window",
                  "video driver: wayland (a Wayland session)", SIGINT},
        StuckCase{"SighupThroughLibdecor", true, nullptr,
                  "start-up ended by SIGHUP while waiting for the Wayland compositor to show the "
                  "window",
                  "video driver: wayland (a Wayland session)", SIGHUP},
        StuckCase{"SigtermNeverAnswering", false, nullptr,
                  "start-up ended by SIGTERM while waiting for the display server to answer as "
                  "SDL started",
                  "Quillomarsh starting", SIGTERM},
        StuckCase{"SigintNeverAnswering", false, nullptr,
                  "start-up ended by SIGINT while waiting for the display server to answer as "
                  "SDL started",
                  "Quillomarsh starting", SIGINT}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
