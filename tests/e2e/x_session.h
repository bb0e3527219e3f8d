// End-to-end harness: a private Xvfb server, the real program started in it, and a person's
// view of it: pointer and buttons through XTest, the window's pixels, focus and a polite close.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct Rgb {
  int r, g, b;
};

// A picture of the window's client area.
struct Screenshot {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;

  Rgb At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  // Pixels within `tolerance` of `colour` per channel, in the area x0..x1, y0..y1 inclusive.
  int Count(Rgb colour, int x0, int y0, int x1, int y1, int tolerance = 24) const;
  int Count(Rgb colour, int tolerance = 24) const {
    return Count(colour, 0, 0, width - 1, height - 1, tolerance);
  }
  bool SavePng(const std::string& path) const;
};

bool Near(Rgb a, Rgb b, int tolerance = 24);
bool operator==(const Rgb& a, const Rgb& b);

// Where the program's screen is in a picture of a desktop's output: the top left of its green
// button, the first pixel of the screen, drawn at `scale` device pixels a screen pixel; -1, -1
// where it is not there.
struct Place {
  int x = -1, y = -1;
};
Place FindScreen(const Screenshot& s, int scale);

// A user to run as: compositors that refuse root (sway, cage) and their clients run as "nobody"
// where the tests run as root, else as the tests' own user.
struct RunAs {
  uid_t uid;
  gid_t gid;
};
RunAs UnprivilegedUser();
// Becomes `user` in a child about to exec; false if that cannot be done.
bool BecomeUser(const RunAs& user);

// An Xvfb server on a free display number, torn down with the object; with a window manager
// in it when QUILLOMARSH_E2E_WINDOW_MANAGER names one (such as openbox), or when `windowManager`
// gives the command line of one. Its screen is 1920 x 1200 at `depth` bits.
class VirtualDisplay {
 public:
  explicit VirtualDisplay(const std::vector<std::string>& windowManager = {}, int depth = 24);
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  const std::string& name() const { return name_; }  // e.g. ":3"
  void Kill();  // the server goes away at once, as when a session ends
  // The server's resource database (RESOURCE_MANAGER), as a desktop sets it: "Xft.dpi:\t192\n".
  void SetResources(const std::string& resources);
  Display* x() const { return display_; }
  pid_t serverPid() const { return server_; }  // the Xvfb process, for measuring its CPU time
  bool HasWindowManager() const;
  // The windows on the server, two levels down from the root: id, name, mapped or not; for a
  // failing test to print.
  std::string Windows() const;

 private:
  void StartWindowManager(const std::vector<std::string>& command);

  pid_t server_ = -1;
  pid_t manager_ = -1;
  std::string name_;
  Display* display_ = nullptr;
};

// Whether `program` is a Windows program (".exe"), which runs under Wine.
bool IsWindowsProgramPath(const std::string& program);

// One run of the program in a directory of its own.
class ProgramRun {
 public:
  // Starts `program` in `workDir` on `display`, with its single-copy lock in `lockDir` and these
  // environment variables set (over the X11 session's own); a Windows program (".exe") is
  // started under Wine, and a program built for another processor under the emulator that
  // QUILLOMARSH_E2E_EMULATOR names (qemu-aarch64-static for the arm64 build). Its stdout and stderr
  // go to "output.txt" there, or, with `closedStreams`, it starts with stdin, stdout and stderr
  // closed, as some launchers and services start programs. `arguments` follow the program's name on
  // its command line; it runs as `user` where one is given.
  ProgramRun(const std::string& program, const std::string& workDir, const std::string& lockDir,
             const VirtualDisplay& display,
             const std::vector<std::pair<std::string, std::string>>& environment = {},
             bool closedStreams = false, const std::vector<std::string>& arguments = {},
             const RunAs* user = nullptr);
  ~ProgramRun();  // kills the program if it is still running
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  // The exit code once the program has ended within `limit`, or -1000 if it still runs.
  int WaitForExit(std::chrono::milliseconds limit);
  bool Running();
  pid_t pid() const { return pid_; }
  std::string Output() const;  // what it wrote to stdout and stderr
  std::string Log() const;     // its "Log.txt"
  // Waits until its log holds `text`; false if it does not within `limit`.
  bool WaitForLog(const std::string& text, std::chrono::milliseconds limit) const;

 private:
  pid_t pid_ = -1;
  int exitCode_ = -1000;
  std::string workDir_;
};

// The program's window as a person sees and uses it.
class ProgramWindow {
 public:
  explicit ProgramWindow(const VirtualDisplay& display, std::string title = "Quillomarsh")
      : display_(display), title_(std::move(title)) {}

  // Waits for a mapped top-level window with the title; false if none within `limit`.
  bool Find(std::chrono::milliseconds limit);
  Window id() const { return window_; }
  int CountWindowsNamedLikeIt() const;

  Screenshot Grab() const;
  // What the screen shows where the window is (through a compositing manager too), in the
  // window's coordinates.
  Screenshot GrabScreen() const;
  // Moves the pointer to window coordinates (which may lie outside the window).
  void MovePointer(int x, int y) const;
  // Moves the pointer out of the window, then in to window coordinates x, y, as a person's
  // pointer comes in: the window is told the pointer entered it.
  void EnterFromOutside(int x, int y) const;
  // Puts the pointer over window coordinates x, y unless it is there: called while waiting, it
  // follows a window that moves (a window manager maximising it resizes it before it moves it).
  void KeepPointerAt(int x, int y) const;
  // Where the pointer and the window are on the X screen, for a failing test to print.
  std::string Whereabouts() const;
  void PressButton(int button) const;
  void ReleaseButton(int button) const;
  // Asks the window to close, as a window manager does (WM_DELETE_WINDOW).
  void Close() const;
  // Asks the window manager to close it, as a taskbar or `wmctrl -c` does (_NET_CLOSE_WINDOW):
  // the manager sends the window its own request.
  void CloseThroughTheWindowManager() const;
  void Focus() const;
  // Gives it the focus as a person does without touching its contents: a click of the left
  // button on its title bar, which the window manager draws just above it.
  void FocusThroughItsTitleBar() const;
  // Whether the X server has the keyboard's focus on it (or within it) now.
  bool Focused() const;
  // Enlarges the window as a person does: maximised by the window manager where one runs (as
  // its title bar's button does), else resized to `width` x `height` in its place (as dragging
  // its corner does; it must stay on the screen to be read back); and back to the size it had.
  void Enlarge(int width, int height) const;
  void Restore(int width, int height) const;
  // The window's size now, in pixels.
  std::pair<int, int> Size() const;

 private:
  // Maximised, or not, by the window manager; without one, resized to width x height.
  void Resize(bool maximised, int width, int height) const;

  const VirtualDisplay& display_;
  std::string title_;
  Window window_ = 0;
};

// A second client's window beside the program's, to take the focus from it.
class OtherWindow {
 public:
  explicit OtherWindow(const VirtualDisplay& display);
  ~OtherWindow();
  void Focus() const;
  Window id() const { return window_; }
  // Moves it over the program's window, on top; and back to its corner.
  void Cover(const ProgramWindow& program) const;
  void Uncover() const;

 private:
  Display* x_;
  Window window_;
};

// Polls until `done` holds for a fresh screenshot, within `limit`. The last screenshot is kept in
// `last`, for the test to look at or save.
bool WaitForScreen(const ProgramWindow& window, std::chrono::milliseconds limit,
                   const std::function<bool(const Screenshot&)>& done, Screenshot& last);

// How often `part` stands in `text`: how many times the program has logged a line, say.
int Occurrences(const std::string& text, const std::string& part);

// Polls `done` until it holds, within `limit`.
bool WaitForCondition(std::chrono::milliseconds limit, const std::function<bool()>& done);

// The bytes of the file at `path` ("" where it cannot be read).
std::string FileBytes(const std::string& path);
// A display name no X server answers to here: a number whose socket and lock file are not there,
// far past those servers started on the first free one take.
std::string DisplayWithNoServer();

// The name of the user the tests run as, as the system has it (Wine names its user folder so).
std::string UserName();
