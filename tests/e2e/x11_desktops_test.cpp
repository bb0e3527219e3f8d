// The program on the X11 window managers people run (openbox, fluxbox, i3 tiling, mutter): the
// window shows its first frame on the screen, the pointer pours, closing it the manager's way ends
// it with 0 and a second copy ends with -1. And under a manager of the test's own that drops its
// map requests, or shows its frame late, so that the server refuses the window the focus. And
// under managers told to start the window minimised: it waits, paused, until it is restored.
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../test_jpeg.h"
#include "test_sprites.h"
#include "x_session.h"

// After GoogleTest, whose names Xlib's macros (None) would clash with.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace std::chrono_literals;

namespace {

// A window manager as a desktop runs it. In the command, @HOME@ stands for a home folder of the
// test's own (what the manager writes there stays there) and @CONFIG@ for a file holding
// `config`.
struct Desktop {
  const char* name;
  const char* binary;  // installed by scripts/packages/test.txt
  std::vector<std::string> command;
  const char* config;
  bool tiling;  // it sizes the window to its tile: the screen is shown enlarged, centred
};

void PrintTo(const Desktop& d, std::ostream* out) {
  *out << d.name;
}

// i3's own configuration asks first-time users to make one with a wizard: this one is what a
// user's holds, without the bar (which needs a status program).
constexpr const char* kI3Config =
    "font pango:monospace 8\n"
    "focus_follows_mouse no\n"
    "bindsym Mod1+Shift+q kill\n";

const Desktop kDesktops[] = {
    {"Openbox", "openbox", {"openbox"}, nullptr, false},
    {"Fluxbox", "fluxbox", {"fluxbox"}, nullptr, false},
    {"I3Tiling", "i3", {"i3", "-c", "@CONFIG@"}, kI3Config, true},
    // GNOME's manager on X11, with the session bus it expects.
    {"Mutter",
     "mutter",
     {"dbus-run-session", "--", "mutter", "--x11", "--replace", "--sm-disable"},
     nullptr,
     false},
};

bool Installed(const std::string& binary) {
  return std::system(("command -v '" + binary + "' > /dev/null 2>&1").c_str()) == 0;
}

// A run's exit code (or that it still runs), what it wrote and its log, for a failing test.
std::string Describe(ProgramRun& run) {
  int code = run.WaitForExit(0ms);
  return "pid " + std::to_string(run.pid()) +
         (code == -1000 ? " still runs" : " exited with " + std::to_string(code)) +
         "; its output:\n" + run.Output() + "its Log.txt:\n" + run.Log() + "\n";
}

// Where the program shows its screen in a window of this size: at the largest whole factor that
// fits, centred.
struct Place {
  int scale, left, top;
};

Place PlaceIn(int width, int height) {
  int scale = std::max(1, std::min(width / 640, height / 480));
  return {scale, std::max(0, (width - 640 * scale) / 2), std::max(0, (height - 480 * scale) / 2)};
}

// The screen's 640 x 480 pixels in a picture of the window, one of each scale x scale square.
Screenshot ScreenPixels(const Screenshot& window) {
  Screenshot screen;
  if (window.width < 640 || window.height < 480) return screen;
  Place place = PlaceIn(window.width, window.height);
  screen.width = 640;
  screen.height = 480;
  screen.pixels.resize(640 * 480);
  for (int y = 0; y < 480; y++) {
    for (int x = 0; x < 640; x++)
      screen.pixels[y * 640 + x] =
          window.At(place.left + x * place.scale, place.top + y * place.scale);
  }
  return screen;
}

class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = MakeTempDir();
    workDir = root + "/work";
    lockDir = root + "/runtime";
    home = root + "/home";
    for (const std::string& dir : {workDir, lockDir, home})
      mkdir(dir.c_str(), 0700);
    WriteTestSprites(workDir);
  }

  void TearDown() override {
    if (HasFailure() && window != nullptr) {
      const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
      std::string name = test->name();
      std::replace(name.begin(), name.end(), '/', '-');
      std::string png = std::string(E2E_OUTPUT_DIR) + "/x11-" + name + ".png";
      if (last.SavePng(png)) std::printf("last screenshot: %s\n", png.c_str());
      std::printf("%s\nthe server's windows:\n%s", window->Whereabouts().c_str(),
                  display->Windows().c_str());
    }
    program.reset();
    window.reset();
    display.reset();
    std::system(("rm -rf '" + root + "'").c_str());
  }

  // The manager's command with its home, runtime folder and configuration the test's own.
  std::vector<std::string> ManagerCommand(const Desktop& desktop) const {
    std::vector<std::string> command = {"env",
                                        "HOME=" + home,
                                        "XDG_CONFIG_HOME=" + home + "/.config",
                                        "XDG_CACHE_HOME=" + home + "/.cache",
                                        "XDG_DATA_HOME=" + home + "/.local/share",
                                        "XDG_RUNTIME_DIR=" + lockDir,
                                        "GSETTINGS_BACKEND=memory"};
    std::string config = home + "/config";
    if (desktop.config != nullptr) std::ofstream(config) << desktop.config;
    for (std::string word : desktop.command) {
      if (word == "@CONFIG@") word = config;
      command.push_back(word);
    }
    return command;
  }

  void Open(const std::vector<std::string>& manager) {
    display = std::make_unique<VirtualDisplay>(manager);
    window = std::make_unique<ProgramWindow>(*display);
  }

  void Start() { program = std::make_unique<ProgramRun>(PROGRAM_PATH, workDir, lockDir, *display); }

  // Waits for the screen to show what `done` looks for, in the screen's own pixels.
  bool WaitForScreenPixels(std::chrono::milliseconds limit,
                           const std::function<bool(const Screenshot&)>& done) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    do {
      last = window->GrabScreen();
      Screenshot screen = ScreenPixels(last);
      if (screen.width > 0 && done(screen)) return true;
      std::this_thread::sleep_for(10ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
  }

  // The window pixel over the middle of screen pixel x, y.
  std::pair<int, int> WindowPixel(int x, int y) const {
    auto [width, height] = window->Size();
    Place place = PlaceIn(width, height);
    return {place.left + x * place.scale + place.scale / 2,
            place.top + y * place.scale + place.scale / 2};
  }

  // Grass poured at screen pixel 300, 200 as a person pours it: the window given the focus
  // through its title bar, the left button held until the grass shows. Where another window takes
  // the focus meanwhile (fluxbox's message that it could not set the wallpaper comes when it
  // will, perhaps just after the focus was found on the program's window), the button is let go
  // as soon as the server says so and it is tried again.
  bool PourGrass() {
    for (int attempt = 0; attempt < 3; attempt++) {
      window->FocusThroughItsTitleBar();
      auto [x, y] = WindowPixel(300, 200);
      window->MovePointer(x, y);
      window->PressButton(kLeft);
      bool poured = false;
      WaitForScreenPixels(5s, [&](const Screenshot& s) {
        poured = s.Count(kCreature, 300, 200, 331, 249) > 1000;
        return poured || !window->Focused();
      });
      window->ReleaseButton(kLeft);
      if (poured) return true;
    }
    return false;
  }

  static bool FirstFrame(const Screenshot& s) {
    return Near(s.At(600, 450), kWhite, 8) && Near(s.At(20, 20), kGreen, 8) &&
           Near(s.At(41, 0), kRed, 8);
  }

  std::unique_ptr<VirtualDisplay> display;
  std::unique_ptr<ProgramWindow> window;
  std::unique_ptr<ProgramRun> program;
  Screenshot last;
  std::string root, workDir, lockDir, home;
};

class WindowManagerTest : public DesktopTest, public ::testing::WithParamInterface<Desktop> {};

TEST_P(WindowManagerTest, ShowsPoursAndClosesTheManagersWay) {
  const Desktop& desktop = GetParam();
  if (!Installed(desktop.binary))
    GTEST_SKIP() << desktop.binary << " is not installed (scripts/packages/test.txt has it)";
  ASSERT_NO_FATAL_FAILURE(Open(ManagerCommand(desktop)));
  ASSERT_TRUE(display->HasWindowManager());
  Start();
  ASSERT_TRUE(window->Find(30s)) << "no window appeared: " << Describe(*program);

  // The first frame, on the screen.
  ASSERT_TRUE(WaitForScreenPixels(10s, FirstFrame))
      << "the screen does not show the first frame: " << Describe(*program);
  EXPECT_TRUE(program->WaitForLog("first frame shown", 5s)) << program->Log();
  if (desktop.tiling) {
    auto [width, height] = window->Size();
    EXPECT_GE(PlaceIn(width, height).scale, 2) << "not tiled: " << width << " x " << height;
  }

  ASSERT_TRUE(PourGrass()) << "nothing was poured at 300,200: " << Describe(*program);

  ProgramRun second(PROGRAM_PATH, workDir, lockDir, *display);
  EXPECT_EQ(second.WaitForExit(10s), 255) << Describe(second);
  EXPECT_NE(second.Output().find("cannot start: another copy is already running"),
            std::string::npos)
      << second.Output();

  window->CloseThroughTheWindowManager();
  EXPECT_EQ(program->WaitForExit(10s), 0) << Describe(*program);
  EXPECT_NE(program->Log().find("shut down after"), std::string::npos) << program->Log();
  EXPECT_EQ(program->Output().find("X Error"), std::string::npos) << program->Output();
}

INSTANTIATE_TEST_SUITE_P(X11, WindowManagerTest, ::testing::ValuesIn(kDesktops),
                         [](const auto& info) { return std::string(info.param.name); });

// A window manager of the test's own. It drops the first `drops` map requests of every window
// (all of them where negative), as openbox does with those that come between its taking the
// display and its handling of events, and maps the rest. With `lateFrames`, it puts each window
// it maps into a frame that it maps two seconds later: meanwhile the window is mapped but not
// viewable (the program waits half a second for a frame to show before it goes on without, as it
// does for a window put on a workspace not shown). It gives each window the focus once it shows,
// speaks no EWMH, and lets windows be configured as they ask. With `iconic`, it starts each window
// iconic instead, as a rule of openbox's or fluxbox's for the program does (WM_STATE IconicState,
// not mapped), shows it when asked to make it active (_NET_ACTIVE_WINDOW, as a taskbar asks) and
// iconifies it again when asked (WM_CHANGE_STATE, as XIconifyWindow asks).
class TestWindowManager {
 public:
  TestWindowManager(const std::string& display, int drops, bool lateFrames, bool iconic = false) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      close(ready[0]);
      Run(display, drops, lateFrames, iconic, ready[1]);
      _exit(0);
    }
    close(ready[1]);
    char c = 0;
    taken_ = read(ready[0], &c, 1) == 1 && c == 'y';
    close(ready[0]);
  }
  ~TestWindowManager() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  TestWindowManager(const TestWindowManager&) = delete;
  TestWindowManager& operator=(const TestWindowManager&) = delete;
  bool taken() const { return taken_; }  // it redirects the root window's children

 private:
  static int NoteError(Display*, XErrorEvent*) { return 0; }

  // Sets the window's WM_STATE, as an ICCCM manager does.
  static void SetState(Display* x, Window window, long state) {
    Atom wmState = XInternAtom(x, "WM_STATE", False);
    long value[2] = {state, 0};
    XChangeProperty(x, window, wmState, wmState, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(value), 2);
  }

  static void Run(const std::string& name, int drops, bool lateFrames, bool iconic, int ready) {
    Display* x = XOpenDisplay(name.c_str());
    if (x == nullptr) return;
    XSetErrorHandler(NoteError);
    Window root = DefaultRootWindow(x);
    XSelectInput(x, root, SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(x, False);
    XWindowAttributes rootAttributes;
    XGetWindowAttributes(x, root, &rootAttributes);
    bool taken = (rootAttributes.your_event_mask & SubstructureRedirectMask) != 0;
    if (write(ready, taken ? "y" : "n", 1) != 1 || !taken) return;
    close(ready);
    std::map<Window, int> requests;
    // Frames to map, when, and the window in each.
    std::map<Window, std::pair<std::chrono::steady_clock::time_point, Window>> framesDue;
    for (;;) {
      auto now = std::chrono::steady_clock::now();
      for (auto frame = framesDue.begin(); frame != framesDue.end();) {
        if (frame->second.first > now) {
          ++frame;
          continue;
        }
        XMapWindow(x, frame->first);
        XSetInputFocus(x, frame->second.second, RevertToPointerRoot, CurrentTime);
        frame = framesDue.erase(frame);
      }
      XFlush(x);
      if (XPending(x) == 0) {
        pollfd connection = {ConnectionNumber(x), POLLIN, 0};
        poll(&connection, 1, 10);
        continue;
      }
      XEvent event;
      XNextEvent(x, &event);
      if (event.type == MapRequest) {
        Window window = event.xmaprequest.window;
        int seen = ++requests[window];
        if (drops < 0 || seen <= drops) continue;
        if (iconic) {
          SetState(x, window, seen == 1 ? IconicState : NormalState);
          if (seen == 1) continue;
        }
        XWindowAttributes attributes;
        if (lateFrames && XGetWindowAttributes(x, window, &attributes) != 0) {
          Window frame = XCreateSimpleWindow(x, root, attributes.x, attributes.y, attributes.width,
                                             attributes.height, 0, 0, 0);
          XReparentWindow(x, window, frame, 0, 0);
          framesDue[frame] = {now + 2s, window};
          XMapWindow(x, window);
          continue;
        }
        XMapWindow(x, window);
        XSetInputFocus(x, window, RevertToPointerRoot, CurrentTime);
      } else if (event.type == ClientMessage && iconic) {
        const XClientMessageEvent& message = event.xclient;
        if (message.message_type == XInternAtom(x, "_NET_ACTIVE_WINDOW", False)) {
          SetState(x, message.window, NormalState);
          XMapWindow(x, message.window);
          XSetInputFocus(x, message.window, RevertToPointerRoot, CurrentTime);
        } else if (message.message_type == XInternAtom(x, "WM_CHANGE_STATE", False) &&
                   message.data.l[0] == IconicState) {
          SetState(x, message.window, IconicState);
          XUnmapWindow(x, message.window);
        }
      } else if (event.type == ConfigureRequest) {
        const XConfigureRequestEvent& asked = event.xconfigurerequest;
        XWindowChanges changes = {
            asked.x,     asked.y,     asked.width, asked.height, asked.border_width,
            asked.above, asked.detail};
        XConfigureWindow(x, asked.window, static_cast<unsigned>(asked.value_mask), &changes);
      }
    }
  }

  pid_t pid_ = -1;
  bool taken_ = false;
};

class OwnManagerTest : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    // This test's own manager takes the display: none other may.
    unsetenv("QUILLOMARSH_E2E_WINDOW_MANAGER");
    ASSERT_NO_FATAL_FAILURE(Open({}));
  }
};

// The first request dropped: the program asks again after ten seconds and plays.
TEST_F(OwnManagerTest, TheWindowIsAskedForAgainAndShows) {
  TestWindowManager manager(display->name(), 1, false);
  ASSERT_TRUE(manager.taken());
  Start();
  ASSERT_TRUE(window->Find(30s)) << "no window appeared: " << Describe(*program);
  ASSERT_TRUE(WaitForScreenPixels(10s, FirstFrame))
      << "the screen does not show the first frame: " << Describe(*program);
  EXPECT_NE(program->Log().find("the window manager has not shown the window in 10 s: asking "
                                "again"),
            std::string::npos)
      << program->Log();
  window->Close();
  EXPECT_EQ(program->WaitForExit(10s), 0) << Describe(*program);
}

// Every request dropped: the program ends with -1 and says why, in its log and on stderr.
TEST_F(OwnManagerTest, AWindowNeverShownEndsTheProgramWithAReason) {
  TestWindowManager manager(display->name(), -1, false);
  ASSERT_TRUE(manager.taken());
  Start();
  EXPECT_EQ(program->WaitForExit(40s), 255) << Describe(*program);
  std::string reason = "the window manager never showed the window (asked twice, 10 s each)";
  EXPECT_NE(program->Output().find("Quillomarsh: cannot start: " + reason), std::string::npos)
      << program->Output();
  EXPECT_NE(program->Log().find(reason), std::string::npos) << program->Log();
  EXPECT_EQ(program->Log().find("first frame shown"), std::string::npos) << program->Log();
}

// The window mapped inside a frame not mapped yet: the X server refuses it the focus (SDL asks
// for it where the manager speaks no EWMH); the log says so once and the program plays on.
TEST_F(OwnManagerTest, AFocusRefusedBeforeTheFrameShowsIsToldOnceAndPlayGoesOn) {
  TestWindowManager manager(display->name(), 0, true);
  ASSERT_TRUE(manager.taken());
  Start();
  ASSERT_TRUE(window->Find(30s)) << "no window appeared: " << Describe(*program);
  ASSERT_TRUE(WaitForScreenPixels(10s, FirstFrame))
      << "the screen does not show the first frame: " << Describe(*program);
  ASSERT_TRUE(PourGrass()) << "nothing was poured at 300,200: " << Describe(*program);
  EXPECT_EQ(Occurrences(program->Log(), "the X server refused X_SetInputFocus (BadMatch"), 1)
      << program->Log();
  EXPECT_NE(program->Log().find("): going on without it"), std::string::npos) << program->Log();
  window->Close();
  EXPECT_EQ(program->WaitForExit(10s), 0) << Describe(*program);
}

// The window's WM_STATE, as the window manager set it: NormalState, IconicState, or
// WithdrawnState where it set none.
long WmState(Display* x, Window window) {
  Atom wmState = XInternAtom(x, "WM_STATE", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* value = nullptr;
  long state = WithdrawnState;
  if (XGetWindowProperty(x, window, wmState, 0, 2, False, wmState, &type, &format, &count, &after,
                         &value) == Success &&
      value != nullptr && format == 32 && count >= 1)
    state = reinterpret_cast<const long*>(value)[0];
  if (value != nullptr) XFree(value);
  return state;
}

// A window named `name` that a window manager manages (it has set its WM_STATE), mapped or not,
// `depth` levels down from `parent` at most (a manager puts a client into a frame); 0 where none.
Window ManagedWindowNamed(Display* x, Window parent, const std::string& name, int depth) {
  Window root, grandparent, *children = nullptr, found = 0;
  unsigned count = 0;
  if (XQueryTree(x, parent, &root, &grandparent, &children, &count) == 0) return 0;
  for (unsigned i = 0; i < count && found == 0; i++) {
    char* title = nullptr;
    if (XFetchName(x, children[i], &title) != 0 && title != nullptr) {
      if (name == title && WmState(x, children[i]) != WithdrawnState) found = children[i];
      XFree(title);
    }
    if (found == 0 && depth > 0) found = ManagedWindowNamed(x, children[i], name, depth - 1);
  }
  if (children != nullptr) XFree(children);
  return found;
}

// Asks the window manager to show the window and make it active, as a taskbar does when its
// button is clicked.
void ActivateAsATaskbarDoes(Display* x, Window window) {
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(x, "_NET_ACTIVE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = 2;  // asked for by a pager or taskbar, as the user's
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &event);
  XSync(x, False);
}

// A window manager told to start the program's window minimised: a real one with the rule in its
// configuration (`config`, written to `configFile` in the manager's home; @CONFIG@ in the
// command names it there), or, without a binary, the test's own.
struct IconicDesktop {
  const char* name;
  const char* binary;
  std::vector<std::string> command;
  const char* configFile;
  const char* config;
};

void PrintTo(const IconicDesktop& d, std::ostream* out) {
  *out << d.name;
}

// openbox's per-application rule, in a configuration of its own.
constexpr const char* kOpenboxIconic =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
    "  <applications>\n"
    "    <application class=\"quillomarsh\"><iconic>yes</iconic></application>\n"
    "  </applications>\n"
    "</openbox_config>\n";

// fluxbox's apps file, which it keeps where it keeps the rest of a first run's defaults.
constexpr const char* kFluxboxMinimised =
    "[app] (class=quillomarsh)\n"
    "  [Minimized] {yes}\n"
    "[end]\n";

const IconicDesktop kIconicDesktops[] = {
    {"OwnManager", nullptr, {}, nullptr, nullptr},
    {"Openbox", "openbox", {"openbox", "--config-file", "@CONFIG@"}, "config", kOpenboxIconic},
    {"Fluxbox", "fluxbox", {"fluxbox"}, ".fluxbox/apps", kFluxboxMinimised},
};

class IconicStartTest : public DesktopTest, public ::testing::WithParamInterface<IconicDesktop> {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    const IconicDesktop& desktop = GetParam();
    if (desktop.binary == nullptr) {
      unsetenv("QUILLOMARSH_E2E_WINDOW_MANAGER");  // the test's own manager takes the display
      ASSERT_NO_FATAL_FAILURE(Open({}));
      manager = std::make_unique<TestWindowManager>(display->name(), 0, false, true);
      ASSERT_TRUE(manager->taken());
      return;
    }
    if (!Installed(desktop.binary))
      GTEST_SKIP() << desktop.binary << " is not installed (scripts/packages/test.txt has it)";
    std::string file = home + "/" + desktop.configFile;
    std::system(("mkdir -p \"$(dirname '" + file + "')\"").c_str());
    std::ofstream(file) << desktop.config;
    ASSERT_NO_FATAL_FAILURE(
        Open(ManagerCommand({desktop.name, desktop.binary, desktop.command, nullptr, false})));
    ASSERT_TRUE(display->HasWindowManager());
  }

  void TearDown() override {
    DesktopTest::TearDown();
    manager.reset();
  }

  // The program's window, iconic: waits until the manager has it so.
  Window IconicWindow(std::chrono::milliseconds limit) const {
    Window found = 0;
    WaitForCondition(limit, [&] {
      found = ManagedWindowNamed(display->x(), DefaultRootWindow(display->x()), "Quillomarsh", 2);
      return found != 0 && WmState(display->x(), found) == IconicState;
    });
    return found != 0 && WmState(display->x(), found) == IconicState ? found : 0;
  }

  static bool Buttons(const Screenshot& s) {
    return Near(s.At(20, 20), kGreen, 8) && Near(s.At(41, 0), kRed, 8);
  }

  std::unique_ptr<TestWindowManager> manager;
};

// Started minimised by the window manager: the program does not end; it says so, runs no frame
// and shows none until the user restores the window, then shows its first frame and plays; it
// pauses when minimised again and plays on when restored, and closing it ends it with 0.
TEST_P(IconicStartTest, TheWindowWaitsPausedUntilRestoredThenPlays) {
  Start();
  ASSERT_TRUE(program->WaitForLog(
      "the window manager started the window minimised: paused until it is restored", 30s))
      << Describe(*program);
  ASSERT_TRUE(program->WaitForLog("paused: window minimised at frame 0", 10s))
      << Describe(*program);
  Window client = IconicWindow(10s);
  ASSERT_NE(client, 0u) << "the manager did not start the window iconic\n" << display->Windows();
  XWindowAttributes attributes;
  ASSERT_NE(XGetWindowAttributes(display->x(), client, &attributes), 0);
  EXPECT_NE(attributes.map_state, IsViewable);
  EXPECT_TRUE(program->Running()) << Describe(*program);
  EXPECT_EQ(program->Log().find("first frame shown"), std::string::npos) << program->Log();

  ActivateAsATaskbarDoes(display->x(), client);
  ASSERT_TRUE(window->Find(10s)) << "the restored window is not shown: " << Describe(*program);
  ASSERT_TRUE(WaitForScreenPixels(10s, FirstFrame))
      << "the screen does not show the first frame: " << Describe(*program);
  ASSERT_TRUE(program->WaitForLog("first frame shown", 5s)) << program->Log();
  std::string log = program->Log();
  EXPECT_NE(log.find("the window manager has shown the window it started minimised"),
            std::string::npos)
      << log;
  // No frame ran while it was minimised, and the first was shown once it was restored.
  // "resumed after <seconds> s at frame 0", before the first frame was shown.
  std::size_t resumed = log.find("resumed after ");
  ASSERT_NE(resumed, std::string::npos) << log;
  std::size_t seconds = resumed + std::strlen("resumed after ");
  std::size_t unit = log.find_first_not_of("0123456789.", seconds);
  const std::string atFrameZero = " s at frame 0\n";
  ASSERT_TRUE(unit != std::string::npos && unit > seconds &&
              log.compare(unit, atFrameZero.size(), atFrameZero) == 0)
      << log;
  EXPECT_LT(resumed, log.find("first frame shown")) << log;

  ASSERT_TRUE(PourGrass()) << "nothing was poured at 300,200: " << Describe(*program);

  // Minimised and restored again, now that SDL counts the window shown: the pause follows (told
  // of as minimised, or as inactive where the focus left first), and ends once it is restored.
  int pauses = Occurrences(program->Log(), "paused: window");
  int resumes = Occurrences(program->Log(), "resumed after");
  XIconifyWindow(display->x(), window->id(), DefaultScreen(display->x()));
  XSync(display->x(), False);
  EXPECT_TRUE(WaitForCondition(10s, [&] {
    std::string now = program->Log();
    return Occurrences(now, "paused: window") > pauses &&
           now.rfind("paused: window") > now.rfind("resumed after");
  })) << program->Log();
  ActivateAsATaskbarDoes(display->x(), window->id());
  EXPECT_TRUE(WaitForCondition(10s, [&] {
    return Occurrences(program->Log(), "resumed after") > resumes;
  })) << program->Log();
  EXPECT_TRUE(WaitForScreenPixels(10s, Buttons))
      << "the screen does not show the game again: " << Describe(*program);

  if (GetParam().binary == nullptr)
    window->Close();
  else
    window->CloseThroughTheWindowManager();
  EXPECT_EQ(program->WaitForExit(10s), 0) << Describe(*program);
  EXPECT_EQ(program->Output().find("X Error"), std::string::npos) << program->Output();
}

INSTANTIATE_TEST_SUITE_P(X11, IconicStartTest, ::testing::ValuesIn(kIconicDesktops),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
