// The program on the Wayland desktops people run beside weston: sway (wlroots) headless, whose
// seat has only the tests' virtual pointer and no keyboard, as a touch kiosk's; cage, a kiosk
// compositor, and mutter, GNOME's, each on its X11 backend in a private Xvfb server. Each is
// judged by its output's pixels; a desktop that cannot run here is skipped, saying why.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wayland-client.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../test_jpeg.h"
#include "test_sprites.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"
#include "x_session.h"

using namespace std::chrono_literals;

namespace {

// The program as the desktops' user starts it: a copy in the test's own folder, since the build
// may lie in a private folder (a checkout under /root, CI's folder of mode 0700) that user cannot
// reach. Set by each test before its desktop starts.
std::string programForUser = PROGRAM_PATH;

// The output sway is given: large enough at 2x for the window at the screen's size.
constexpr int kOutputWidth = 1600, kOutputHeight = 1200;
constexpr unsigned kButtonLeft = 0x110, kButtonRight = 0x111;  // Linux's BTN_LEFT, BTN_RIGHT

bool Installed(const char* command) {
  std::string test = std::string("command -v ") + command + " > /dev/null 2>&1";
  return std::system(test.c_str()) == 0;
}

// A process of the desktop's, in a process group of its own (mutter's D-Bus session, cage's
// Xwayland), ended with the group.
pid_t Spawn(const std::vector<std::string>& command, const RunAs& user,
            const std::vector<std::pair<std::string, std::string>>& environment,
            const std::string& log) {
  std::vector<const char*> words;
  for (const std::string& word : command)
    words.push_back(word.c_str());
  words.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    // The log is the tests' own, opened before the desktop's user takes over.
    int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (out < 0) _exit(126);
    dup2(out, 1);
    dup2(out, 2);
    close(out);
    if (!BecomeUser(user)) _exit(126);
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // gone with the tests, however they end
    for (const auto& [name, value] : environment) {
      if (value.empty()) {
        unsetenv(name.c_str());
      } else {
        setenv(name.c_str(), value.c_str(), 1);
      }
    }
    execvp(words[0], const_cast<char* const*>(words.data()));
    _exit(127);
  }
  return pid;
}

void EndGroup(pid_t& pid) {
  if (pid <= 0) return;
  kill(-pid, SIGTERM);
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (waitpid(pid, nullptr, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  kill(-pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The Wayland socket a compositor made in `runtime`, as an absolute WAYLAND_DISPLAY; "" if none.
std::string WaylandSocketIn(const std::string& runtime) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(runtime, error)) {
    std::string name = entry.path().filename().string();
    if (name.rfind("wayland-", 0) == 0 && name.find('.') == std::string::npos &&
        entry.is_socket(error))
      return entry.path().string();
  }
  return "";
}

// A picture in binary PPM (P6, 8 bits), as grim writes it.
Screenshot ReadPpm(const std::string& path) {
  Screenshot shot;
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, largest = 0;
  if (!(in >> magic >> width >> height >> largest) || magic != "P6" || largest != 255 ||
      width <= 0 || height <= 0 || width > 8192 || height > 8192) {
    return shot;
  }
  in.get();
  std::vector<unsigned char> bytes(static_cast<std::size_t>(width) * height * 3);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
    return shot;
  shot.width = width;
  shot.height = height;
  shot.pixels.resize(static_cast<std::size_t>(width) * height);
  for (std::size_t i = 0; i < shot.pixels.size(); i++)
    shot.pixels[i] = {bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]};
  return shot;
}

// A pointer of the tests' own on a wlroots compositor's seat (its virtual pointer protocol), as
// a person's mouse: the seat has a pointer and still no keyboard.
class VirtualPointer {
 public:
  bool Connect(const std::string& socket) {
    display_ = wl_display_connect(socket.c_str());
    if (display_ == nullptr) return false;
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &kListener, this);
    wl_display_roundtrip(display_);
    if (seat_ == nullptr || manager_ == nullptr) return false;
    pointer_ = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager_, seat_);
    return wl_display_roundtrip(display_) >= 0;
  }
  ~VirtualPointer() {
    if (pointer_ != nullptr) zwlr_virtual_pointer_v1_destroy(pointer_);
    if (manager_ != nullptr) zwlr_virtual_pointer_manager_v1_destroy(manager_);
    if (seat_ != nullptr) wl_seat_destroy(seat_);
    if (registry_ != nullptr) wl_registry_destroy(registry_);
    if (display_ != nullptr) wl_display_disconnect(display_);
  }
  // To device pixel x, y of an output `width` x `height` device pixels large.
  void MoveTo(int x, int y, int width, int height) {
    zwlr_virtual_pointer_v1_motion_absolute(pointer_, Now(), x, y, width, height);
    Send();
  }
  void Button(unsigned button, bool pressed) {
    zwlr_virtual_pointer_v1_button(pointer_, Now(), button, pressed ? 1 : 0);
    Send();
  }

 private:
  static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t) {
    auto* self = static_cast<VirtualPointer*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && self->seat_ == nullptr) {
      self->seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
      self->manager_ = static_cast<zwlr_virtual_pointer_manager_v1*>(
          wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    }
  }
  static void GlobalGone(void*, wl_registry*, std::uint32_t) {}
  static constexpr wl_registry_listener kListener = {Global, GlobalGone};

  static std::uint32_t Now() {
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
  }
  void Send() {
    zwlr_virtual_pointer_v1_frame(pointer_);
    wl_display_roundtrip(display_);
  }

  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_seat* seat_ = nullptr;
  zwlr_virtual_pointer_manager_v1* manager_ = nullptr;
  zwlr_virtual_pointer_v1* pointer_ = nullptr;
};

// A desktop the program runs on: its output's pixels, its pointer, and its way of closing a
// window.
class Desktop {
 public:
  virtual ~Desktop() = default;
  // Starts it; false, saying why in `why`, where it cannot run on this machine.
  virtual bool Start(std::string& why) = 0;
  // Starts the program on it (cage starts the program itself).
  virtual std::unique_ptr<ProgramRun> Run(
      const std::string& workDir, const std::vector<std::string>& arguments = {},
      std::vector<std::pair<std::string, std::string>> environment = {}) {
    environment.emplace_back("WAYLAND_DISPLAY", socket_);
    environment.emplace_back("HOME", home_);
    return std::make_unique<ProgramRun>(programForUser, workDir, runtime_, *display_, environment,
                                        false, arguments, &user_);
  }
  virtual Screenshot Grab() = 0;
  virtual void MovePointer(int x, int y) = 0;  // output device pixels
  virtual void Button(int button, bool pressed) = 0;
  virtual std::string Log() const { return ReadFile(log_); }

  const RunAs& user() const { return user_; }
  const std::string& socket() const { return socket_; }

 protected:
  // The desktop's folders, owned by the user it runs as: its runtime folder (its socket, and
  // the program's single-copy lock) and a home.
  void MakeFolders(const std::string& root) {
    runtime_ = root + "/runtime";
    home_ = root + "/home";
    log_ = root + "/desktop.log";
    mkdir(runtime_.c_str(), 0700);
    mkdir(home_.c_str(), 0700);
    if (chown(runtime_.c_str(), user_.uid, user_.gid) != 0 ||
        chown(home_.c_str(), user_.uid, user_.gid) != 0)
      std::perror("chown");
  }
  bool WaitForSocket(std::chrono::milliseconds limit) {
    return WaitForCondition(limit, [&] {
      socket_ = WaylandSocketIn(runtime_);
      return !socket_.empty();
    });
  }

  RunAs user_ = UnprivilegedUser();
  std::unique_ptr<VirtualDisplay> display_ = std::make_unique<VirtualDisplay>();
  std::string runtime_, home_, log_, socket_;
  pid_t pid_ = -1;
};

// sway on wlroots' headless backend and pixman renderer: an output of its own size, a seat with
// no device but the tests' virtual pointer, pictures by grim, commands by swaymsg. The program's
// window floats, at its own size.
class Sway : public Desktop {
 public:
  Sway(const std::string& root, int scale) : root_(root), scale_(scale) {}
  ~Sway() override {
    pointer_.reset();
    EndGroup(pid_);
  }

  bool Start(std::string& why) override {
    for (const char* command : {"sway", "swaymsg", "grim"}) {
      if (!Installed(command)) {
        why = std::string(command) + " is not installed";
        return false;
      }
    }
    MakeFolders(root_);
    std::string config = root_ + "/sway.conf";
    std::ofstream(config) << "output HEADLESS-1 resolution " << kOutputWidth << "x" << kOutputHeight
                          << " position 0 0 scale " << scale_ << "\n"
                          << "xwayland disable\n"
                          // At the size it asks for, as a person's floating window: the screen
                          // is then shown at the output's scale.
                          << "for_window [title=\"Quillomarsh\"] floating enable\n";
    chmod(config.c_str(), 0644);
    ipc_ = runtime_ + "/sway-ipc.sock";
    pid_ = Spawn({"sway", "-c", config}, user_,
                 {{"XDG_RUNTIME_DIR", runtime_},
                  {"HOME", home_},
                  {"SWAYSOCK", ipc_},
                  {"WLR_BACKENDS", "headless"},
                  {"WLR_RENDERER", "pixman"},
                  {"WLR_LIBINPUT_NO_DEVICES", "1"},
                  {"WAYLAND_DISPLAY", ""},
                  {"DISPLAY", ""}},
                 log_);
    if (!WaitForSocket(30s) || !WaitForCondition(30s, [&] { return Command("nop"); })) {
      why = "sway did not start:\n" + Log();
      return false;
    }
    pointer_ = std::make_unique<VirtualPointer>();
    if (!pointer_->Connect(socket_)) {
      why = "sway gives no virtual pointer";
      return false;
    }
    return true;
  }

  std::unique_ptr<ProgramRun> Run(
      const std::string& workDir, const std::vector<std::string>& arguments = {},
      std::vector<std::pair<std::string, std::string>> environment = {}) override {
    environment.emplace_back("DISPLAY", "");  // Wayland or nothing
    // On xdg-shell with sway's own decorations, as SDL 2.28 and later take it: SDL alone then
    // tells of no focus on a seat without a keyboard.
    environment.emplace_back("SDL_VIDEO_WAYLAND_PREFER_LIBDECOR", "0");
    return Desktop::Run(workDir, arguments, environment);
  }

  Screenshot Grab() override {
    std::string picture = root_ + "/output.ppm";
    std::string command = "XDG_RUNTIME_DIR='" + runtime_ + "' WAYLAND_DISPLAY='" + socket_ +
                          "' grim -t ppm '" + picture + "' 2> /dev/null";
    if (std::system(command.c_str()) != 0) return {};
    return ReadPpm(picture);
  }
  void MovePointer(int x, int y) override { pointer_->MoveTo(x, y, kOutputWidth, kOutputHeight); }
  void Button(int button, bool pressed) override {
    pointer_->Button(button == kRight ? kButtonRight : kButtonLeft, pressed);
  }
  // A sway command (`swaymsg`'s words); whether sway carried it out.
  bool Command(const std::string& words) const {
    std::string command = "swaymsg -s '" + ipc_ + "' " + words + " > /dev/null 2>&1";
    return std::system(command.c_str()) == 0;
  }

 private:
  std::string root_, ipc_;
  int scale_;
  std::unique_ptr<VirtualPointer> pointer_;
};

// A compositor on its X11 backend in the private Xvfb server: its output is one X window,
// driven by XTest and read back by XGetImage.
class OnX11 : public Desktop {
 public:
  Screenshot Grab() override { return output_->Grab(); }
  void MovePointer(int x, int y) override { output_->MovePointer(x, y); }
  void Button(int button, bool pressed) override {
    if (pressed) {
      output_->PressButton(button);
    } else {
      output_->ReleaseButton(button);
    }
  }

 protected:
  bool FindOutput(const std::string& title, std::string& why) {
    output_ = std::make_unique<ProgramWindow>(*display_, title);
    if (!WaitForSocket(30s) || !output_->Find(30s)) {
      why = "the compositor showed no output:\n" + Log();
      return false;
    }
    // The X pointer comes into the output from outside, as a person's does: the compositor
    // hears of it from then on.
    output_->EnterFromOutside(8, 8);
    return true;
  }
  std::unique_ptr<ProgramWindow> output_;
};

// cage, the kiosk compositor: it starts the program itself, as its one application, and ends
// with it. Its output's X window has no name.
class Cage : public OnX11 {
 public:
  explicit Cage(const std::string& root) : root_(root) {}

  bool Start(std::string& why) override {
    if (!Installed("cage")) {
      why = "cage is not installed";
      return false;
    }
    MakeFolders(root_);
    return true;
  }
  // The kiosk with the program in it: the run is cage's, whose exit code is the program's.
  std::unique_ptr<ProgramRun> Run(
      const std::string& workDir, const std::vector<std::string>& arguments = {},
      std::vector<std::pair<std::string, std::string>> environment = {}) override {
    if (program_ != nullptr) return Desktop::Run(workDir, arguments, environment);
    std::vector<std::string> words = {"--", programForUser};
    words.insert(words.end(), arguments.begin(), arguments.end());
    environment.emplace_back("HOME", home_);
    environment.emplace_back("WLR_BACKENDS", "x11");
    environment.emplace_back("WLR_RENDERER", "pixman");
    auto run = std::make_unique<ProgramRun>("cage", workDir, runtime_, *display_, environment,
                                            false, words, &user_);
    std::string why;
    if (!FindOutput("", why)) std::printf("%s\n", why.c_str());
    log_ = workDir + "/output.txt";
    program_ = run.get();
    return run;
  }

 private:
  std::string root_;
  ProgramRun* program_ = nullptr;  // the kiosk's application, once started
};

// mutter, GNOME's compositor, nested in the X server, in a D-Bus session of its own. It draws
// no decorations: the program's title bar is libdecor's.
class Mutter : public OnX11 {
 public:
  explicit Mutter(const std::string& root) : root_(root) {}
  ~Mutter() override { EndGroup(pid_); }

  bool Start(std::string& why) override {
    for (const char* command : {"mutter", "dbus-run-session"}) {
      if (!Installed(command)) {
        why = std::string(command) + " is not installed";
        return false;
      }
    }
    MakeFolders(root_);
    pid_ = Spawn({"dbus-run-session", "--", "mutter", "--nested", "--wayland", "--no-x11",
                  "--wayland-display=wayland-test"},
                 user_,
                 {{"XDG_RUNTIME_DIR", runtime_},
                  {"HOME", home_},
                  {"DISPLAY", display_->name()},
                  {"MUTTER_DEBUG_DUMMY_MODE_SPECS", "1024x768"},
                  {"WAYLAND_DISPLAY", ""}},
                 log_);
    return FindOutput("mutter", why);
  }

 private:
  std::string root_;
};

enum class Kind { Sway, Cage, Mutter };

const char* Name(Kind kind) {
  switch (kind) {
    case Kind::Sway:
      return "Sway";
    case Kind::Cage:
      return "Cage";
    case Kind::Mutter:
      return "Mutter";
  }
  return "";
}

void PrintTo(Kind kind, std::ostream* out) {
  *out << Name(kind);
}

class WaylandDesktopTest : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    root = MakeTempDir();
    chmod(root.c_str(), 0711);  // the desktop's user reaches its folders in it
    workDir = root + "/work";
    mkdir(workDir.c_str(), 0755);
    WriteTestSprites(workDir);
    std::string bin = root + "/bin";
    mkdir(bin.c_str(), 0755);
    programForUser = bin + "/quillomarsh";
    ASSERT_TRUE(std::filesystem::copy_file(PROGRAM_PATH, programForUser))
        << "cannot copy the program to " << programForUser;
    chmod(programForUser.c_str(), 0755);
    StartDesktop(1);
  }

  void StartDesktop(int scale) {
    switch (GetParam()) {
      case Kind::Sway:
        desktop = std::make_unique<Sway>(root, scale);
        break;
      case Kind::Cage:
        desktop = std::make_unique<Cage>(root);
        break;
      case Kind::Mutter:
        desktop = std::make_unique<Mutter>(root);
        break;
    }
    std::string why;
    if (!desktop->Start(why)) GTEST_SKIP() << Name(GetParam()) << " cannot run here: " << why;
    GiveToUser(workDir);
  }

  void GiveToUser(const std::string& folder) const {
    std::string command = "chown -R " + std::to_string(desktop->user().uid) + ":" +
                          std::to_string(desktop->user().gid) + " '" + folder + "'";
    if (std::system(command.c_str()) != 0) std::printf("cannot give %s away\n", folder.c_str());
  }

  void TearDown() override {
    if (HasFailure()) {
      const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
      std::string name = test->name();
      std::replace(name.begin(), name.end(), '/', '-');
      std::string png = std::string(E2E_OUTPUT_DIR) + "/WaylandDesktop-" + name + ".png";
      if (last.SavePng(png)) std::printf("last screenshot: %s\n", png.c_str());
      std::printf("the program's screen at %d,%d in the output\n", place.x, place.y);
      if (program != nullptr) std::printf("Log.txt:\n%s\n", program->Log().c_str());
      if (desktop != nullptr) std::printf("the desktop's log:\n%s\n", desktop->Log().c_str());
    }
    program.reset();
    desktop.reset();
    std::system(("rm -rf '" + root + "'").c_str());
  }

  bool WaitFor(std::chrono::milliseconds limit,
               const std::function<bool(const Screenshot&)>& done) {
    return WaitForCondition(limit, [&] {
      last = desktop->Grab();
      return last.width > 0 && done(last);
    });
  }

  // Whether the screen is seen whole in `s` at `scale`, its field white; `place` says where.
  bool ScreenSeen(const Screenshot& s, int scale) {
    place = FindScreen(s, scale);
    return place.x >= 0 && place.x + 640 * scale <= s.width && place.y + 480 * scale <= s.height &&
           Near(At(s, 639, 479, scale), kWhite, 8);
  }

  // Starts the program and waits until its first frame is seen in the output, in one place for a
  // moment (a kiosk enlarges the window once it has shown it).
  void Start() {
    program = desktop->Run(workDir);
    Place before;
    auto since = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitFor(30s, [&](const Screenshot& s) {
      bool seen = ScreenSeen(s, 1);
      auto now = std::chrono::steady_clock::now();
      if (!seen || place.x != before.x || place.y != before.y) since = now;
      before = place;
      return seen && now - since >= 500ms;
    })) << "the program's window is not seen in the output";
  }

  Rgb At(const Screenshot& s, int x, int y, int scale = 1) const {
    return s.At(place.x + x * scale, place.y + y * scale);
  }
  int Count(const Screenshot& s, Rgb colour, int x0, int y0, int x1, int y1, int scale = 1) const {
    return s.Count(colour, place.x + x0 * scale, place.y + y0 * scale,
                   place.x + (x1 + 1) * scale - 1, place.y + (y1 + 1) * scale - 1);
  }
  // Moves the pointer to screen pixel x, y; waits until the program shows it saw it there.
  void PointAt(int x, int y, int scale = 1) {
    desktop->MovePointer(place.x + x * scale + scale / 2, place.y + y * scale + scale / 2);
    ASSERT_TRUE(WaitFor(10s,
                        [&](const Screenshot& s) {
                          return Count(s, kPointing, x - 10, y - 10, x + 10, y + 10, scale) +
                                     Count(s, kBlinking, x - 10, y - 10, x + 10, y + 10, scale) >
                                 200 * scale * scale;
                        }))
        << "no pointer sprite under the pointer at " << x << "," << y;
  }

  std::unique_ptr<Desktop> desktop;
  std::unique_ptr<ProgramRun> program;
  Screenshot last;
  Place place;
  std::string root, workDir;
};

// The first frame is seen in the output, not only said in the log: cage asks for client-side
// decorations, which SDL 2 answers by taking the window's shell surface away (2.26 never makes
// it again; 2.32 never comes back from SDL_ShowWindow).
TEST_P(WaylandDesktopTest, ItsFirstFrameIsSeenInTheOutput) {
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_TRUE(program->WaitForLog("first frame shown", 20s)) << program->Log();
  EXPECT_NE(program->Log().find("video driver: wayland (a Wayland session)"), std::string::npos);
  const Screenshot& s = last;
  EXPECT_EQ(Count(s, kGreen, 0, 0, 38, 38), 39 * 39);
  EXPECT_EQ(Count(s, kRed, 40, 0, 78, 38), 4 * 39 - 4);
  EXPECT_EQ(Count(s, kBlue, 80, 0, 118, 38), 4 * 39 - 4);
  EXPECT_TRUE(Near(At(s, 639, 479), kWhite, 8)) << "the window is smaller than 640 x 480";
}

// Pouring where a pointer is driven: on sway's seat, which has no keyboard, the window is
// active while it is shown, as on a touch kiosk; it does not wait for a keyboard's focus.
TEST_P(WaylandDesktopTest, GrassPoursWhereThePointerIsHeld) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(PointAt(300, 100));
  desktop->Button(kLeft, true);
  bool poured = WaitFor(
      20s, [&](const Screenshot& s) { return Count(s, kCreature, 300, 100, 331, 149) > 1000; });
  desktop->Button(kLeft, false);
  EXPECT_TRUE(poured) << "no grass poured under the held button";
  if (GetParam() == Kind::Sway) {
    EXPECT_EQ(program->Log().find("paused: window inactive"), std::string::npos)
        << "paused on a seat without a keyboard:\n"
        << program->Log();
  }
}

TEST_P(WaylandDesktopTest, ASecondCopyExitsWithMinusOne) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(program->WaitForLog("first frame shown", 20s));
  std::string second = root + "/second";
  mkdir(second.c_str(), 0755);
  WriteTestSprites(second);
  GiveToUser(second);
  auto copy = desktop->Run(second);
  EXPECT_EQ(copy->WaitForExit(20s), 255) << copy->Log();
  EXPECT_TRUE(program->Running());
}

INSTANTIATE_TEST_SUITE_P(Desktops, WaylandDesktopTest,
                         ::testing::Values(Kind::Sway, Kind::Cage, Kind::Mutter),
                         [](const auto& info) { return std::string(Name(info.param)); });

// Closing the window the desktop's way ends the program with 0: sway's `kill`, which asks the
// window to close.
class SwayTest : public WaylandDesktopTest {};

TEST_P(SwayTest, ClosedBySwayItExitsWithZero) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(program->WaitForLog("first frame shown", 20s));
  auto& sway = static_cast<Sway&>(*desktop);
  EXPECT_TRUE(sway.Command("'[title=\"Quillomarsh\"]' kill"));
  EXPECT_EQ(program->WaitForExit(20s), 0) << program->Log();
}

// The output's scale changed while the program runs: its buffers follow, crisp, the same pixels
// as a window started at that scale.
TEST_P(SwayTest, TheOutputsScaleChangedWhileRunningGivesThePixelsOfAWindowStartedThere) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(program->WaitForLog("first frame shown", 20s));
  auto& sway = static_cast<Sway&>(*desktop);
  ASSERT_TRUE(sway.Command("output HEADLESS-1 scale 2"));
  EXPECT_TRUE(program->WaitForLog("the screen is shown at 2x", 20s)) << program->Log();
  // The floating window keeps its place in logical pixels: centred again it is seen whole.
  EXPECT_TRUE(sway.Command("'[title=\"Quillomarsh\"]' move position center"));
  // The screen's device pixels at 2x, once two pictures running agree on them.
  std::vector<Rgb> before, changed;
  auto settled = [&](const Screenshot& s) {
    if (!ScreenSeen(s, 2)) return false;
    std::vector<Rgb> now;
    now.reserve(1280 * 960);
    for (int y = 0; y < 960; y++) {
      for (int x = 0; x < 1280; x++)
        now.push_back(s.At(place.x + x, place.y + y));
    }
    bool same = now.size() == before.size() && std::equal(now.begin(), now.end(), before.begin());
    before = std::move(now);
    return same;
  };
  // The pointer seen at the same screen pixel in both windows, then moved off them to the
  // output's corner (sway's own cursor is another picture at each scale it was loaded for).
  ASSERT_TRUE(WaitFor(20s, [&](const Screenshot& s) { return ScreenSeen(s, 2); }));
  ASSERT_NO_FATAL_FAILURE(PointAt(200, 300, 2));
  desktop->MovePointer(kOutputWidth - 1, kOutputHeight - 1);
  ASSERT_TRUE(WaitFor(20s, settled)) << "no screen at 2x after the change";
  changed = before;
  program.reset();
  // A window started at 2x shows the same pixels.
  before.clear();
  program = desktop->Run(workDir);
  ASSERT_TRUE(WaitFor(30s, [&](const Screenshot& s) { return ScreenSeen(s, 2); }));
  ASSERT_NO_FATAL_FAILURE(PointAt(200, 300, 2));
  desktop->MovePointer(kOutputWidth - 1, kOutputHeight - 1);
  ASSERT_TRUE(WaitFor(30s, settled)) << "no screen at 2x";
  int differ = 0;
  for (std::size_t i = 0; i < changed.size(); i++)
    differ += !(changed[i] == before[i]);
  EXPECT_EQ(differ, 0) << "pixels differ from a window started at 2x";
}

INSTANTIATE_TEST_SUITE_P(Desktops, SwayTest, ::testing::Values(Kind::Sway),
                         [](const auto& info) { return std::string(Name(info.param)); });

// The SDL the program runs on, as its log's first line says ("SDL 2.26.5"): major and minor.
std::pair<int, int> SdlVersion(const std::string& log) {
  int major = 0, minor = 0;
  std::size_t at = log.find("(SDL ");
  if (at != std::string::npos) std::sscanf(log.c_str() + at, "(SDL %d.%d", &major, &minor);
  return {major, minor};
}

// Where the user keeps SDL's own choice of decorations, SDL 2.26 never shows a window on cage,
// which asks for client-side ones: the log says so within seconds, in a line that says what to
// do, and on stderr, and never that a frame was shown. SDL 2.32 never comes back from
// SDL_ShowWindow there: once its bound is past, the program ends with 255, saying so.
class CageTest : public WaylandDesktopTest {};

TEST_P(CageTest, WithSdlsOwnChoiceOfDecorationsAWindowNeverShownIsToldOf) {
  program = desktop->Run(workDir, {}, {{"SDL_VIDEO_WAYLAND_PREFER_LIBDECOR", "0"}});
  ASSERT_TRUE(program->WaitForLog("Quillomarsh starting", 30s)) << program->Log();
  if (SdlVersion(program->Log()) >= std::make_pair(2, 28)) {
    std::string never = "the Wayland compositor never showed the window (waited 20 s)";
    EXPECT_EQ(program->WaitForExit(60s), 255) << program->Log();
    EXPECT_NE(program->Log().find(never), std::string::npos) << program->Log();
    EXPECT_NE(ReadFile(workDir + "/output.txt").find("Quillomarsh: cannot start: " + never),
              std::string::npos)
        << ReadFile(workDir + "/output.txt");
    return;
  }
  ASSERT_TRUE(program->WaitForLog("sprite", 30s)) << program->Log();
  std::string told =
      "the compositor has not shown the window 5 s after its first frame: SDL "
      "took its shell surface away";
  EXPECT_TRUE(program->WaitForLog(told, 20s)) << program->Log();
  EXPECT_NE(program->Log().find("SDL_VIDEO_WAYLAND_PREFER_LIBDECOR=1"), std::string::npos);
  EXPECT_EQ(program->Log().find("first frame shown"), std::string::npos) << program->Log();
  EXPECT_TRUE(WaitForCondition(5s, [&] {
    return ReadFile(workDir + "/output.txt").find("Quillomarsh: " + told) != std::string::npos;
  })) << ReadFile(workDir + "/output.txt");
}

INSTANTIATE_TEST_SUITE_P(Desktops, CageTest, ::testing::Values(Kind::Cage),
                         [](const auto& info) { return std::string(Name(info.param)); });

// GNOME draws no decorations: the program's title bar is libdecor's, with a close button that
// ends it with 0.
class MutterTest : public WaylandDesktopTest {};

TEST_P(MutterTest, ItsTitleBarsCloseButtonEndsItWithZero) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(program->WaitForLog("first frame shown", 20s));
  const Screenshot& s = last;
  // The title bar: a band above the screen, of one colour left of its centred title and unlike
  // the desktop around it, with a light glyph (the close button's cross) at its right end.
  constexpr int kBar = 24;
  ASSERT_GE(place.y, kBar) << "no room for a title bar above the window";
  int middle = place.y - kBar / 2;
  Rgb bar = s.At(place.x + 4, middle);
  EXPECT_EQ(s.Count(bar, place.x, middle, place.x + 199, middle, 4), 200) << "no title bar";
  EXPECT_FALSE(Near(s.At(place.x - 20, middle), bar, 16)) << "the band is the desktop's";
  int light = s.Count(kWhite, place.x + 600, place.y - kBar, place.x + 639, place.y - 1, 80);
  EXPECT_GT(light, 10) << "no close button at the title bar's right end";
  desktop->MovePointer(place.x + 320, place.y + 240);
  desktop->MovePointer(place.x + 640 - 15, middle);
  desktop->Button(kLeft, true);
  desktop->Button(kLeft, false);
  EXPECT_EQ(program->WaitForExit(20s), 0) << "the close button did not end it";
}

INSTANTIATE_TEST_SUITE_P(Desktops, MutterTest, ::testing::Values(Kind::Mutter),
                         [](const auto& info) { return std::string(Name(info.param)); });

}  // namespace
