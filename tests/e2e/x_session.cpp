// The end-to-end harness over Xlib and XTest.
#include "x_session.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <grp.h>
#include <png.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

#include "test_sprites.h"

using namespace std::chrono_literals;

bool operator==(const Rgb& a, const Rgb& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b;
}

// Each channel is compared on its own and the limit is inclusive: with a tolerance of 10, a red of
// 200 matches 210 but not 211. A tolerance of 0 asks for equality.
bool Near(Rgb a, Rgb b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

// Both corners belong to the rectangle, so 0, 0, 9, 9 looks at 100 pixels. The bounds are clipped
// to the shot, and a rectangle outside it, a reversed one or an empty shot gives 0.
int Screenshot::Count(Rgb colour, int x0, int y0, int x1, int y1, int tolerance) const {
  int n = 0;
  for (int y = std::max(y0, 0); y <= std::min(y1, height - 1); y++) {
    for (int x = std::max(x0, 0); x <= std::min(x1, width - 1); x++) {
      n += Near(At(x, y), colour, tolerance);
    }
  }
  return n;
}

bool Screenshot::SavePng(const std::string& path) const {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr || width == 0) {
    if (file != nullptr) std::fclose(file);
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports a failure in a later call by jumping back here, where setjmp then returns
  // non-zero. This path has to release what the normal end of the method releases.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // One row is reused for the whole image, three bytes to a pixel in the order red, green, blue:
  // pixel 2 starts at byte 6.
  std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      Rgb p = At(x, y);
      row[3 * x] = static_cast<png_byte>(p.r);
      row[3 * x + 1] = static_cast<png_byte>(p.g);
      row[3 * x + 2] = static_cast<png_byte>(p.b);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Closing flushes what stdio still buffers, so a full disk may show up here and must count as a
  // failure.
  return std::fclose(file) == 0;
}

Place FindScreen(const Screenshot& s, int scale) {
  int side = 39 * scale;
  for (int y = 0; y + side < s.height; y++) {
    for (int x = 0; x + side < s.width; x++) {
      if (!(s.At(x, y) == kGreen)) continue;
      bool corner =
          (x == 0 || !(s.At(x - 1, y) == kGreen)) && (y == 0 || !(s.At(x, y - 1) == kGreen));
      if (corner && s.At(x + side - 1, y + side - 1) == kGreen && !(s.At(x + side, y) == kGreen))
        return {x, y};
    }
  }
  return {};
}

RunAs UnprivilegedUser() {
  if (geteuid() != 0) return {geteuid(), getegid()};
  const passwd* nobody = getpwnam("nobody");
  return nobody != nullptr ? RunAs{nobody->pw_uid, nobody->pw_gid} : RunAs{65534, 65534};
}

bool BecomeUser(const RunAs& user) {
  if (geteuid() == user.uid) return true;
  return setgroups(0, nullptr) == 0 && setgid(user.gid) == 0 && setuid(user.uid) == 0;
}

namespace {

// A request on a window that has just gone (the program closing) is not a reason for the test
// to end, as Xlib's default handler would have it.
int IgnoreXError(Display*, XErrorEvent*) {
  return 0;
}

// Children die with the test process, however it ends.
void DieWithParent() {
  // Has to run in the child between fork and exec: a fork clears this setting, while exec keeps
  // it. The kernel ties it to the thread that forked, so a child started from a short-lived thread
  // dies with that thread.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
}

}  // namespace

// The order matters: the server must report its number before name_ exists, the connection needs
// the name, and the window manager needs both. The depth ends the screen argument, so 16 gives
// "1920x1200x16".
VirtualDisplay::VirtualDisplay(const std::vector<std::string>& windowManager, int depth) {
  std::string screen = "1920x1200x" + std::to_string(depth);
  XSetErrorHandler(IgnoreXError);
  int ready[2];
  if (pipe(ready) != 0) throw std::runtime_error("pipe");
  server_ = fork();
  if (server_ == 0) {
    DieWithParent();
    // Descriptor 3 is the one named to Xvfb by -displayfd, so the display number arrives in the
    // parent's end of the pipe.
    dup2(ready[1], 3);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    // With -noreset the server keeps its state, such as root window properties, when its last
    // client disconnects.
    execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", screen.c_str(), "-nolisten", "tcp",
           "-noreset", static_cast<char*>(nullptr));
    // Reached when exec fails. _exit skips the exit handlers and stdio buffers copied from the
    // test process; the parent then reads the end of the pipe and throws.
    _exit(127);
  }
  // The parent must give up its own write end, or the read below would never see the end of the
  // pipe if Xvfb dies, and would hang.
  close(ready[1]);
  // Xvfb picks a free display number itself and writes it once it accepts clients.
  std::string number;
  char c;
  while (read(ready[0], &c, 1) == 1 && c != '\n')
    number += c;
  close(ready[0]);
  if (number.empty()) throw std::runtime_error("Xvfb did not start");
  name_ = ":" + number;
  display_ = XOpenDisplay(name_.c_str());
  if (display_ == nullptr) throw std::runtime_error("cannot open " + name_);
  const char* manager = std::getenv("QUILLOMARSH_E2E_WINDOW_MANAGER");
  // A command given by the test wins over the environment variable. The variable is taken as one
  // program name and is not split at spaces; unset or empty, it means no window manager.
  if (!windowManager.empty()) {
    StartWindowManager(windowManager);
  } else if (manager != nullptr && *manager != '\0') {
    StartWindowManager({manager});
  }
}

namespace {
// Declared ahead for the VirtualDisplay methods. The definitions stand in a later unnamed
// namespace, which within one source file is the same namespace.
bool WindowManagerRuns(Display* x);
std::string WindowName(Display* x, Window window);
}  // namespace

bool VirtualDisplay::HasWindowManager() const {
  return WindowManagerRuns(display_);
}

void VirtualDisplay::StartWindowManager(const std::vector<std::string>& command) {
  manager_ = fork();
  if (manager_ == 0) {
    DieWithParent();
    // A process group of its own, so that what it starts ends with it (dbus-run-session, ended,
    // leaves mutter's session bus running).
    setpgid(0, 0);
    setenv("DISPLAY", name_.c_str(), 1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> arguments;
    for (const std::string& word : command)
      arguments.push_back(const_cast<char*>(word.c_str()));
    arguments.push_back(nullptr);
    execvp(arguments[0], arguments.data());
    _exit(127);
  }
  if (manager_ > 0) setpgid(manager_, manager_);  // before anything may signal the group
  // A window manager announces itself by selecting redirection on the root window before it is
  // ready: openbox reads its settings, theme and fonts first (seconds on a busy machine), and a
  // window mapped meanwhile is never mapped at all: its request is lost, and the program asks
  // again only after ten seconds. So a window of the test's own is mapped, again every quarter of
  // a second, until the manager shows it.
  auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!WindowManagerRuns(display_)) {
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error(command[0] + " did not take the display within 60 s");
    std::this_thread::sleep_for(10ms);
  }
  Window probe = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 8, 8, 0, 0, 0);
  XWindowAttributes attributes{};
  for (int tick = 0; XGetWindowAttributes(display_, probe, &attributes) != 0 &&
                     attributes.map_state != IsViewable;
       tick++) {
    if (std::chrono::steady_clock::now() > deadline) {
      XDestroyWindow(display_, probe);
      throw std::runtime_error(command[0] + " took the display but mapped no window within 60 s");
    }
    if (tick % 25 == 0) {
      XMapWindow(display_, probe);
      XSync(display_, False);
    }
    std::this_thread::sleep_for(10ms);
  }
  XDestroyWindow(display_, probe);
  XSync(display_, False);
}

// Lists the root's children and their children, enough to show client windows inside a manager's
// frames. The lambda is held in a std::function so that it can call itself.
std::string VirtualDisplay::Windows() const {
  std::string list;
  std::function<void(Window, int)> walk = [&](Window parent, int depth) {
    Window root, grandparent, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display_, parent, &root, &grandparent, &children, &count) == 0) return;
    for (unsigned i = 0; i < count; i++) {
      // Zeroed, so that a window that has gone since the tree was read is listed as 0x0 and
      // unmapped and not with leftover values.
      XWindowAttributes attributes{};
      XGetWindowAttributes(display_, children[i], &attributes);
      char line[200];
      // The "%*s" with an empty string pads by 2 * depth spaces: none for a child of the root, two
      // for a window inside it.
      std::snprintf(line, sizeof line, "%*s0x%lx \"%s\" %dx%d %s\n", 2 * depth, "", children[i],
                    WindowName(display_, children[i]).c_str(), attributes.width, attributes.height,
                    attributes.map_state == IsViewable ? "mapped" : "unmapped");
      list += line;
      if (depth < 1) walk(children[i], depth + 1);
    }
    if (children != nullptr) XFree(children);
  };
  walk(DefaultRootWindow(display_), 0);
  return list.empty() ? "no windows\n" : list;
}

VirtualDisplay::~VirtualDisplay() {
  // Asked to end, as a session ends it; killed where it does not (fluxbox now and then locks up
  // in its handler of SIGTERM). Its whole group, and what is left of the group killed before the
  // manager is reaped: till then the group's id is no one else's.
  if (manager_ > 0) {
    kill(-manager_, SIGTERM);
    siginfo_t ended{};
    if (!WaitForCondition(5s, [&] {
          ended.si_pid = 0;
          return waitid(P_PID, manager_, &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                 ended.si_pid == manager_;
        })) {
      kill(manager_, SIGKILL);
    }
    kill(-manager_, SIGKILL);
    waitpid(manager_, nullptr, 0);
  }
  if (display_ != nullptr) XCloseDisplay(display_);
  if (server_ > 0) {
    kill(server_, SIGTERM);
    waitpid(server_, nullptr, 0);
  }
}

// Replaces the whole RESOURCE_MANAGER property of the root window. Xlib reads it when a client
// connects, so a program has to start after this call to see the text that way.
void VirtualDisplay::SetResources(const std::string& resources) {
  XChangeProperty(display_, DefaultRootWindow(display_), XA_RESOURCE_MANAGER, XA_STRING, 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(resources.data()),
                  static_cast<int>(resources.size()));
  XSync(display_, False);
}

// Simulates the server dying under the program. The harness closes its own connection first,
// because Xlib ends the process when it finds a connection broken. The null pointer and the -1
// tell the destructor that nothing is left to do for either.
void VirtualDisplay::Kill() {
  XCloseDisplay(display_);
  display_ = nullptr;
  kill(server_, SIGKILL);
  waitpid(server_, nullptr, 0);
  server_ = -1;
}

bool IsWindowsProgramPath(const std::string& program) {
  return program.size() > 4 && program.compare(program.size() - 4, 4, ".exe") == 0;
}

ProgramRun::ProgramRun(const std::string& program, const std::string& workDir,
                       const std::string& lockDir, const VirtualDisplay& display,
                       const std::vector<std::pair<std::string, std::string>>& environment,
                       bool closedStreams, const std::vector<std::string>& arguments,
                       const RunAs* user)
    : workDir_(workDir) {
  const char* emulator = std::getenv("QUILLOMARSH_E2E_EMULATOR");
  std::vector<const char*> words;  // made before the fork: the child only execs
  if (IsWindowsProgramPath(program)) {
    words.push_back("wine");
  } else if (emulator != nullptr && *emulator != '\0') {
    words.push_back(emulator);
  }
  words.push_back(program.c_str());
  for (const std::string& argument : arguments)
    words.push_back(argument.c_str());
  words.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    DieWithParent();
    if (chdir(workDir.c_str()) != 0) _exit(126);
    if (user != nullptr && !BecomeUser(*user)) _exit(126);
    DieWithParent();  // a change of user clears it
    setenv("DISPLAY", display.name().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", lockDir.c_str(), 1);
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("WAYLAND_DISPLAY");  // an X11 session, unless the test names a compositor
    for (const auto& [name, value] : environment)
      setenv(name.c_str(), value.c_str(), 1);
    int out = open("output.txt", O_WRONLY | O_CREAT | O_APPEND, 0644);
    dup2(out, 1);
    dup2(out, 2);
    close(out);
    if (closedStreams) {
      close(0);
      close(1);
      close(2);
    }
    // The Windows build runs under Wine, another processor's under its emulator.
    execvp(words[0], const_cast<char* const*>(words.data()));
    _exit(127);
  }
}

// Running() also collects a child that has already ended. Its pid may then belong to another
// process, so the signal is sent only while the child is uncollected.
ProgramRun::~ProgramRun() {
  if (Running()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool ProgramRun::Running() {
  return WaitForExit(0ms) == -1000;
}

// -1000 stands for "not ended yet" and is also the result when the limit passes. An exit code
// comes back as it is; death by a signal gives -100 minus its number, so SIGKILL (9) gives -109.
// The result is kept because waitpid can collect a child just once; later calls return it at once.
int ProgramRun::WaitForExit(std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (exitCode_ == -1000) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -100 - WTERMSIG(status);
      break;
    }
    // Checked after the poll, so a limit of 0 ms still looks once, which Running() relies on.
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(5ms);
  }
  return exitCode_;
}

namespace {

std::string ReadWholeFile(const std::string& path) {
  // A file that does not exist yet reads as empty text, so callers can poll before the program has
  // created it.
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

}  // namespace

std::string ProgramRun::Log() const {
  return ReadWholeFile(workDir_ + "/Log.txt");
}
std::string ProgramRun::Output() const {
  return ReadWholeFile(workDir_ + "/output.txt");
}

// Reads the whole log again at each try, so text already in the file counts at once. The log is
// looked at least once, even with a limit of zero.
bool ProgramRun::WaitForLog(const std::string& text, std::chrono::milliseconds limit) const {
  auto deadline = std::chrono::steady_clock::now() + limit;
  do {
    if (Log().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(10ms);
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

namespace {

// WM_NAME, or _NET_WM_NAME for a client that sets only that (weston's output window).
std::string WindowName(Display* x, Window window) {
  char* name = nullptr;
  if (XFetchName(x, window, &name) != 0 && name != nullptr) {
    std::string result = name;
    XFree(name);
    return result;
  }
  Atom type;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  // The length of 256 counts units of 32 bits, so up to 1024 bytes of the name are read.
  if (XGetWindowProperty(x, window, XInternAtom(x, "_NET_WM_NAME", False), 0, 256, False,
                         XInternAtom(x, "UTF8_STRING", False), &type, &format, &count, &left,
                         &data) != Success ||
      data == nullptr) {
    return "";
  }
  std::string result(reinterpret_cast<char*>(data), count);
  XFree(data);
  return result;
}

// Whether a window with the name, mapped or not, is inside `parent`, down to `depth` levels more.
bool HoldsWindowNamed(Display* x, Window parent, const std::string& name, int depth) {
  Window root, grandparent, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(x, parent, &root, &grandparent, &children, &count) == 0) return false;
  bool holds = false;
  for (unsigned i = 0; i < count && !holds; i++)
    holds = WindowName(x, children[i]) == name ||
            (depth > 0 && HoldsWindowNamed(x, children[i], name, depth - 1));
  if (children != nullptr) XFree(children);
  return holds;
}

// Viewable windows with the name among the root's children, or theirs where a window manager
// has put each client window into a frame of its own. A frame may bear its client's name (mutter
// 44 on draws its frames in a client of its own, which names each after the window inside): the
// window with the name innermost is the program's.
void FindWindowsNamed(Display* x, Window parent, const std::string& name, int depth,
                      std::vector<Window>& found) {
  Window root, grandparent, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(x, parent, &root, &grandparent, &children, &count) == 0) return;
  for (unsigned i = 0; i < count; i++) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(x, children[i], &attributes) == 0 ||
        attributes.map_state != IsViewable) {
      continue;
    }
    if (WindowName(x, children[i]) == name) {
      // Its client, once shown, where it holds one (mapped or not yet).
      if (depth > 0 && HoldsWindowNamed(x, children[i], name, depth - 1))
        FindWindowsNamed(x, children[i], name, depth - 1, found);
      else
        found.push_back(children[i]);
    } else if (depth > 0) {
      FindWindowsNamed(x, children[i], name, depth - 1, found);
    }
  }
  if (children != nullptr) XFree(children);
}

std::vector<Window> TopLevelWindowsNamed(Display* x, const std::string& name) {
  std::vector<Window> found;
  // Depth 2 reaches three levels: the root's children, their children, and the children of those.
  FindWindowsNamed(x, DefaultRootWindow(x), name, 2, found);
  return found;
}

// Whether a window manager runs: it alone may redirect the root window's children.
bool WindowManagerRuns(Display* x) {
  XWindowAttributes root;
  XGetWindowAttributes(x, DefaultRootWindow(x), &root);
  // all_event_masks joins what all clients have selected, so another client's redirection is
  // visible from this connection.
  return (root.all_event_masks & SubstructureRedirectMask) != 0;
}

// A click at window coordinates x, y, as a person gives a window the focus where a window
// manager decides who has it. The middle button: the program reads it but does nothing with it.
void ClickAt(Display* d, Window window, int x, int y) {
  int rootX = 0, rootY = 0;
  Window child;
  XTranslateCoordinates(d, window, DefaultRootWindow(d), x, y, &rootX, &rootY, &child);
  // XTest moves the server's real pointer in screen coordinates, so the click lands on whatever
  // window is on top at that point.
  XTestFakeMotionEvent(d, DefaultScreen(d), rootX, rootY, CurrentTime);
  XTestFakeButtonEvent(d, 2, True, CurrentTime);
  XTestFakeButtonEvent(d, 2, False, CurrentTime);
  XSync(d, False);
}

// Whether the X server's input focus is on `window` (or a window inside it).
bool HasFocus(Display* d, Window window) {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(d, &focus, &revert);
  // Climbs from the focused window towards the root until it meets `window`. A focus of none or
  // PointerRoot names no real window, so the climb stops there and the comparison below fails.
  while (focus != 0 && focus != PointerRoot && focus != window) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(d, focus, &root, &parent, &children, &count) == 0) return false;
    if (children != nullptr) XFree(children);
    if (parent == root) return false;
    focus = parent;
  }
  return focus == window;
}

// Gives `window` the focus as a person does where a window manager decides who has it: a click,
// and another where the first one was let pass (openbox now and then lets a click go by without
// moving the focus), until the X server says it is there.
void ClickToFocus(Display* d, Window window, int x, int y) {
  // At most five clicks, each given a second, so the call returns after about five seconds even if
  // the focus never came.
  for (int i = 0; i < 5; i++) {
    ClickAt(d, window, x, y);
    if (WaitForCondition(1s, [&] { return HasFocus(d, window); })) return;
  }
}

}  // namespace

// Sets window_, which the methods that act on the window use, so it has to succeed before them. A
// failed search leaves window_ as it was, and a limit of zero does not look at all. Of several
// matches the first in the server's tree order is taken.
bool ProgramWindow::Find(std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    auto windows = TopLevelWindowsNamed(display_.x(), title_);
    if (!windows.empty()) {
      window_ = windows.front();
      return true;
    }
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

int ProgramWindow::CountWindowsNamedLikeIt() const {
  return static_cast<int>(TopLevelWindowsNamed(display_.x(), title_).size());
}

namespace {

// A channel of a TrueColor pixel as 0..255, whatever its width (8 bits at depth 24, 5 or 6 at 16).
int Channel(unsigned long pixel, unsigned long mask) {
  // The guard is needed: counting the trailing zeros of 0 is undefined, and the division below
  // would be by zero.
  if (mask == 0) return 0;
  int shift = __builtin_ctzl(mask);
  // Scales the field by its own maximum. With the mask 0xF800 the shift is 11 and the maximum 31,
  // so a field of 31 gives 255 and one of 16 gives 4080 / 31 = 131. An 8-bit field comes out
  // unchanged.
  return static_cast<int>(((pixel & mask) >> shift) * 255 / (mask >> shift));
}

// The pixels of `drawable`, `width` x `height` of them from `left`, `top`.
Screenshot GrabDrawable(Display* x, Drawable drawable, int left, int top, int width, int height) {
  Screenshot shot;
  XImage* image = XGetImage(x, drawable, left, top, width, height, AllPlanes, ZPixmap);
  if (image == nullptr) return shot;
  shot.width = width;
  shot.height = height;
  shot.pixels.resize(static_cast<std::size_t>(shot.width) * shot.height);
  for (int y = 0; y < shot.height; y++) {
    for (int px = 0; px < shot.width; px++) {
      unsigned long p = XGetPixel(image, px, y);
      shot.pixels[static_cast<std::size_t>(y) * shot.width + px] = {
          Channel(p, image->red_mask), Channel(p, image->green_mask), Channel(p, image->blue_mask)};
    }
  }
  XDestroyImage(image);
  return shot;
}

}  // namespace

Screenshot ProgramWindow::Grab() const {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display_.x(), window_, &attributes) == 0) return {};
  return GrabDrawable(display_.x(), window_, 0, 0, attributes.width, attributes.height);
}

Screenshot ProgramWindow::GrabScreen() const {
  Display* x = display_.x();
  XWindowAttributes attributes;
  int left = 0, top = 0;
  Window child;
  if (XGetWindowAttributes(x, window_, &attributes) == 0 ||
      XTranslateCoordinates(x, window_, DefaultRootWindow(x), 0, 0, &left, &top, &child) == 0) {
    return {};
  }
  int width = std::min(attributes.width, DisplayWidth(x, DefaultScreen(x)) - left);
  int height = std::min(attributes.height, DisplayHeight(x, DefaultScreen(x)) - top);
  if (left < 0 || top < 0 || width <= 0 || height <= 0) return {};
  return GrabDrawable(x, DefaultRootWindow(x), left, top, width, height);
}

// XTest takes screen coordinates, so the point is translated first: 10, 20 in a window at 100, 50
// becomes 110, 70.
void ProgramWindow::MovePointer(int x, int y) const {
  Display* d = display_.x();
  int rootX = 0, rootY = 0;
  Window child;
  XTranslateCoordinates(d, window_, DefaultRootWindow(d), x, y, &rootX, &rootY, &child);
  XTestFakeMotionEvent(d, DefaultScreen(d), rootX, rootY, CurrentTime);
  XSync(d, False);
}

// Takes the pointer outside the window first, so that the move to x, y crosses its edge and the
// program is told of an entry. If the window covers all four corners, the pointer goes straight to
// x, y.
void ProgramWindow::EnterFromOutside(int x, int y) const {
  Display* d = display_.x();
  int left = 0, top = 0;
  Window child;
  XTranslateCoordinates(d, window_, DefaultRootWindow(d), 0, 0, &left, &top, &child);
  auto [width, height] = Size();
  int screenWidth = DisplayWidth(d, DefaultScreen(d));
  int screenHeight = DisplayHeight(d, DefaultScreen(d));
  // The first corner of the screen the window does not cover.
  for (auto [cornerX, cornerY] :
       {std::pair{screenWidth - 1, screenHeight - 1}, std::pair{0, screenHeight - 1},
        std::pair{screenWidth - 1, 0}, std::pair{0, 0}}) {
    // The right and bottom edges are exclusive: a window 1920 wide at 0 covers columns 0 to 1919,
    // the last being the corner's column on a screen of that width.
    bool inside =
        cornerX >= left && cornerX < left + width && cornerY >= top && cornerY < top + height;
    if (inside) continue;
    XTestFakeMotionEvent(d, DefaultScreen(d), cornerX, cornerY, CurrentTime);
    XSync(d, False);
    break;
  }
  MovePointer(x, y);
}

// Moves the pointer only if it is elsewhere, so repeated calls add no motion events for the
// program to react to.
void ProgramWindow::KeepPointerAt(int x, int y) const {
  Window root, child;
  int rootX = 0, rootY = 0, atX = -1, atY = -1;
  unsigned mask = 0;
  XQueryPointer(display_.x(), window_, &root, &child, &rootX, &rootY, &atX, &atY, &mask);
  if (atX != x || atY != y) MovePointer(x, y);
}

std::string ProgramWindow::Whereabouts() const {
  Display* d = display_.x();
  std::ostringstream out;
  Window root, child;
  int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
  unsigned mask = 0;
  // Kill() leaves a null display, which must not be handed to Xlib.
  if (d == nullptr) return "no display";
  if (XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rootX, &rootY, &windowX, &windowY,
                    &mask) != 0) {
    out << "the pointer at " << rootX << "," << rootY << " on the screen";
  }
  int left = 0, top = 0;
  if (window_ != 0 &&
      XTranslateCoordinates(d, window_, DefaultRootWindow(d), 0, 0, &left, &top, &child) != 0) {
    auto [width, height] = Size();
    out << "; the window \"" << title_ << "\" at " << left << "," << top << ", " << width << " x "
        << height;
  }
  return out.str();
}

// The press goes to wherever the pointer is, not to window_, so the pointer has to be moved first.
// The button stays down until ReleaseButton, which lets a test drag.
void ProgramWindow::PressButton(int button) const {
  XTestFakeButtonEvent(display_.x(), button, True, CurrentTime);
  XSync(display_.x(), False);
}

void ProgramWindow::ReleaseButton(int button) const {
  XTestFakeButtonEvent(display_.x(), button, False, CurrentTime);
  XSync(display_.x(), False);
}

// Asks the program to close, as a window manager does for its close button. The program decides
// what follows; neither its window nor its connection is destroyed from here.
void ProgramWindow::Close() const {
  Display* x = display_.x();
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = window_;
  event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(x, window_, False, NoEventMask, &event);
  XSync(x, False);
}

void ProgramWindow::CloseThroughTheWindowManager() const {
  Display* x = display_.x();
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = window_;
  event.xclient.message_type = XInternAtom(x, "_NET_CLOSE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = CurrentTime;
  event.xclient.data.l[1] = 2;  // asked for by a pager or taskbar, as the user's
  XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &event);
  XSync(x, False);
}

// With a window manager the click lands at 320, 240, so the window must be large enough to contain
// that point. Without one the server is told directly, which needs a viewable window.
void ProgramWindow::Focus() const {
  if (WindowManagerRuns(display_.x())) {
    ClickToFocus(display_.x(), window_, 320, 240);
    return;
  }
  XSetInputFocus(display_.x(), window_, RevertToParent, CurrentTime);
  XSync(display_.x(), False);
}

bool ProgramWindow::Focused() const {
  return HasFocus(display_.x(), window_);
}

void ProgramWindow::FocusThroughItsTitleBar() const {
  Display* d = display_.x();
  for (int i = 0; i < 5 && !HasFocus(d, window_); i++) {
    int rootX = 0, rootY = 0;
    Window child;
    XTranslateCoordinates(d, window_, DefaultRootWindow(d), Size().first / 2, 0, &rootX, &rootY,
                          &child);
    XTestFakeMotionEvent(d, DefaultScreen(d), rootX, rootY - 4, CurrentTime);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XSync(d, False);
    WaitForCondition(1s, [&] { return HasFocus(d, window_); });
  }
}

namespace {

// Asks the window manager to add or remove both maximised states (EWMH _NET_WM_STATE).
void SetMaximised(Display* x, Window window, bool on) {
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(x, "_NET_WM_STATE", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = on ? 1 : 0;  // _NET_WM_STATE_ADD, _REMOVE
  event.xclient.data.l[1] =
      static_cast<long>(XInternAtom(x, "_NET_WM_STATE_MAXIMIZED_VERT", False));
  event.xclient.data.l[2] =
      static_cast<long>(XInternAtom(x, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
  event.xclient.data.l[3] = 1;  // asked for by an application
  // Sent to the root window with the redirect mask, which is how the message reaches the manager
  // and not the program.
  XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &event);
  XSync(x, False);
}

}  // namespace

void ProgramWindow::Enlarge(int width, int height) const {
  Resize(true, width, height);
}

void ProgramWindow::Restore(int width, int height) const {
  Resize(false, width, height);
}

// The width and height count only without a window manager; with one, the manager picks the size.
// It acts in its own time, so a test should wait for Size() to change.
void ProgramWindow::Resize(bool maximised, int width, int height) const {
  if (WindowManagerRuns(display_.x())) {
    SetMaximised(display_.x(), window_, maximised);
    return;
  }
  XResizeWindow(display_.x(), window_, width, height);
  XSync(display_.x(), False);
}

std::pair<int, int> ProgramWindow::Size() const {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display_.x(), window_, &attributes) == 0) return {0, 0};
  return {attributes.width, attributes.height};
}

OtherWindow::OtherWindow(const VirtualDisplay& display) : x_(display.x()) {
  // Top-left of the screen, clear of the program's window, which is centred.
  window_ = XCreateSimpleWindow(x_, DefaultRootWindow(x_), 0, 0, 120, 90, 0, 0, 0x808080);
  XStoreName(x_, window_, "Another program");
  XMapWindow(x_, window_);
  XSync(x_, False);
  // Waits up to 200 times 5 ms, one second, for the window to show.
  for (int i = 0; i < 200; i++) {
    XWindowAttributes attributes;
    XGetWindowAttributes(x_, window_, &attributes);
    if (attributes.map_state == IsViewable) break;
    std::this_thread::sleep_for(5ms);
  }
}

// The connection is borrowed from the VirtualDisplay, so this object has to go before that display
// is closed or killed.
OtherWindow::~OtherWindow() {
  XDestroyWindow(x_, window_);
  XSync(x_, False);
}

// Takes the program window's place and size once and does not follow later changes. Raising is
// needed as well, since moving alone leaves the stacking order alone.
void OtherWindow::Cover(const ProgramWindow& program) const {
  int rootX = 0, rootY = 0;
  Window child;
  XTranslateCoordinates(x_, program.id(), DefaultRootWindow(x_), 0, 0, &rootX, &rootY, &child);
  XWindowAttributes attributes;
  XGetWindowAttributes(x_, program.id(), &attributes);
  XMoveResizeWindow(x_, window_, rootX, rootY, attributes.width, attributes.height);
  XRaiseWindow(x_, window_);
  XSync(x_, False);
}

void OtherWindow::Uncover() const {
  XMoveResizeWindow(x_, window_, 0, 0, 120, 90);
  XSync(x_, False);
}

void OtherWindow::Focus() const {
  if (WindowManagerRuns(x_)) {
    ClickToFocus(x_, window_, 10, 10);
    return;
  }
  XSetInputFocus(x_, window_, RevertToParent, CurrentTime);
  XSync(x_, False);
}

// `last` keeps the final shot even on failure, so the caller can save or examine what was on the
// screen. Empty shots never reach `done`, and at least one grab is made whatever the limit.
bool WaitForScreen(const ProgramWindow& window, std::chrono::milliseconds limit,
                   const std::function<bool(const Screenshot&)>& done, Screenshot& last) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  do {
    last = window.Grab();
    if (last.width > 0 && done(last)) return true;
    std::this_thread::sleep_for(5ms);
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

// Overlapping matches count, because the search goes on one character after each: "aa" occurs
// twice in "aaa". An empty part matches at each position and at the end, so "ab" gives 3.
int Occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    n++;
  return n;
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

std::string DisplayWithNoServer() {
  // Linux's X servers listen on an abstract socket too, which /proc/net/unix lists.
  std::string sockets = FileBytes("/proc/net/unix");
  for (int number = 4000;; number++) {
    std::string n = std::to_string(number);
    if (access(("/tmp/.X11-unix/X" + n).c_str(), F_OK) != 0 &&
        access(("/tmp/.X" + n + "-lock").c_str(), F_OK) != 0 &&
        sockets.find("@/tmp/.X11-unix/X" + n + "\n") == std::string::npos)
      return ":" + n;
  }
}

// The condition is tried at least once, and the limit is checked between tries, so a slow `done`
// can run past it.
bool WaitForCondition(std::chrono::milliseconds limit, const std::function<bool()>& done) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  do {
    if (done()) return true;
    std::this_thread::sleep_for(10ms);
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

// Goes by the real user id and not by an environment variable. An id without a passwd entry, as in
// some containers, gives the number itself, such as "1000".
std::string UserName() {
  const passwd* user = getpwuid(getuid());
  return user != nullptr ? user->pw_name : std::to_string(getuid());
}
