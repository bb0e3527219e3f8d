// Whole-process comparison of the program with bare reference loops (the X11 floor, a bare SDL2
// loop), in one go and alternating, each run in a fresh Xvfb server with the same scripted XTest
// input:
//   idle     the pointer resting over the window
//   pouring  the left button held over the field: a birth and its message every frame, the pile
//            still growing
//   steady   the same, held 25 s before the measured stretch: the pile at its steady size, as
//            many grass dying a frame as are born
//   full     the same after grass has been poured across the field for 5 s, then dogs for 6 s
//   paused   another window has the focus
// For each run: CPU seconds per second of the binary, of its X server and, for Windows programs
// (".exe", run under Wine), of the wineserver, frames presented per second, peak RSS, and the
// time from process start to the first presented frame; for each scene the medians of the
// rounds against each reference. A reference named quillomarsh* (another build of the program)
// is compared with the bare loops too. Usage:
//   process_compare <program> <reference>[,<reference>...] <sprite-dir> [rounds] [seconds]
//                   [scene,scene...]
// GDK_SCALE=2 in the environment reaches every run: a desktop at 200 %.
// Under Wine, WINEPREFIX names the prefix and QUILLOMARSH_E2E_WINDOW_MANAGER=openbox gives the
// window manager without which Wine's windows get no focus.
// Instruction counts per frame, which noise cannot move, come from bench/count_instructions.sh.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../tests/e2e/x_session.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

struct Figures {
  double cpuPerSecond = 0;      // CPU seconds used per second of the measured stretch
  double xCpuPerSecond = 0;     // the same for the X server it draws on
  double wineCpuPerSecond = 0;  // and for the wineserver of a Windows program
  long frames = 0;
  double framesPerSecond = 0;
  double peakRssMiB = 0;
  double firstFrameMs = 0;
  bool ok = false;
};

// utime + stime of a process, in seconds; 0 for one that has ended or never was (pid -1).
double CpuSeconds(pid_t pid) {
  // Every thread's time on the CPU in nanoseconds (the first field of its schedstat): the floor
  // runs a handful of 10 ms clock ticks in a run, which would move its ratios in steps.
  std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* folder = opendir(tasks.c_str());
  if (folder == nullptr) return 0;  // it has ended
  unsigned long long nanoseconds = 0;
  while (dirent* entry = readdir(folder)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream in(tasks + "/" + entry->d_name + "/schedstat");
    unsigned long long onCpu = 0;
    if (in >> onCpu) nanoseconds += onCpu;
  }
  closedir(folder);
  return static_cast<double>(nanoseconds) / 1e9;
}

// The running wineserver (there is one per prefix, and the comparison uses one prefix), or -1.
pid_t WineServerPid() {
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return -1;
  pid_t found = -1;
  while (dirent* entry = readdir(proc)) {
    pid_t pid = std::atoi(entry->d_name);
    if (pid <= 0) continue;
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    if (std::getline(in, name) && name.rfind("wineserver", 0) == 0) found = pid;
  }
  closedir(proc);
  return found;
}

double PeakRssMiB(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

// Frames the run presented: the program's log says so at shut-down, the reference prints it.
long FramesPresented(const ProgramRun& run, bool isProgram) {
  std::string text = isProgram ? run.Log() : run.Output();
  const char* key = isProgram ? "shut down after " : "frames ";
  std::size_t at = text.rfind(key);
  return at == std::string::npos ? -1 : std::atol(text.c_str() + at + std::strlen(key));
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::size_t n = values.size();
  return n == 0 ? 0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

constexpr std::chrono::seconds kPatience = 20s;  // for a window and its first frame

Figures Measure(const std::string& binary, bool isProgram, bool underWine,
                const std::string& spriteDir, const std::string& scene, double seconds) {
  Figures figures;
  char pattern[] = "/tmp/quillomarsh-compare-XXXXXX";
  std::string dir = mkdtemp(pattern);
  for (const char* name : {"ubo1.jpg", "ubo2.jpg", "ubo3.jpg", "ubo4.jpg"}) {
    std::ifstream in(spriteDir + "/" + name, std::ios::binary);
    std::ofstream(dir + "/" + name, std::ios::binary) << in.rdbuf();
  }
  {
    VirtualDisplay display;
    ProgramWindow window(display, isProgram ? "Quillomarsh" : "Reference");
    auto started = Clock::now();
    ProgramRun run(binary, dir, dir, display);
    Screenshot shot;
    if (window.Find(kPatience) && WaitForScreen(
                                      window, kPatience,
                                      [](const Screenshot& s) {
                                        return Near(s.At(600, 450), {255, 255, 255}, 8);
                                      },
                                      shot)) {
      figures.firstFrameMs =
          std::chrono::duration<double, std::milli>(Clock::now() - started).count();
      window.MovePointer(320, 240);
      if (scene == "full") {  // grass poured across the field for 5 s, then dogs among it for 6 s
        window.PressButton(1);
        for (int step = 0; step < 110; step++) {
          if (step == 50) {  // the red button, still held: dogs from here on
            window.MovePointer(60, 20);
            std::this_thread::sleep_for(100ms);
          }
          window.MovePointer(140 + (step * 53) % 480, 60 + (step * 29) % 200);
          std::this_thread::sleep_for(100ms);
        }
        window.ReleaseButton(1);
        window.MovePointer(320, 240);
      }
      // Only the paused scene has another window: under a window manager a new window takes
      // the focus.
      std::optional<OtherWindow> other;
      if (scene == "paused") other.emplace(display).Focus();
      bool holding = scene == "pouring" || scene == "steady" || scene == "full";
      if (holding) {
        window.MovePointer(320, 200);
        window.PressButton(1);
      }
      // The steady pile: a grass lives about 800 frames (its fall, its rise, its withering).
      std::this_thread::sleep_for(scene == "steady" ? 25s : 500ms);
      // Only a Windows program's: another wineserver on the machine is none of this run's.
      pid_t wineServer = underWine ? WineServerPid() : -1;
      double cpuBefore = CpuSeconds(run.pid()), xCpuBefore = CpuSeconds(display.serverPid());
      double wineCpuBefore = CpuSeconds(wineServer);
      auto from = Clock::now();
      std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
      double elapsed = std::chrono::duration<double>(Clock::now() - from).count();
      figures.cpuPerSecond = (CpuSeconds(run.pid()) - cpuBefore) / elapsed;
      figures.xCpuPerSecond = (CpuSeconds(display.serverPid()) - xCpuBefore) / elapsed;
      figures.wineCpuPerSecond = (CpuSeconds(wineServer) - wineCpuBefore) / elapsed;
      figures.peakRssMiB = PeakRssMiB(run.pid());
      if (holding) window.ReleaseButton(1);
      if (scene == "paused") window.Focus();
      double runSeconds = std::chrono::duration<double>(Clock::now() - started).count();
      window.Close();
      if (run.WaitForExit(120s) == 0) {
        long frames = FramesPresented(run, isProgram);
        figures.frames = frames;
        figures.framesPerSecond = frames / (runSeconds - figures.firstFrameMs / 1000.0);
        figures.ok = frames > 0;
      }
    }
  }
  std::system(("rm -rf '" + dir + "'").c_str());
  return figures;
}

}  // namespace

// A path made absolute: the runs start in directories of their own.
std::string Absolute(const char* path) {
  char* absolute = realpath(path, nullptr);
  if (absolute == nullptr) {
    std::perror(path);
    std::exit(2);
  }
  std::string result = absolute;
  std::free(absolute);
  return result;
}

bool IsWindowsProgram(const std::string& name) {
  return name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0;
}

std::string BaseName(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void PrintMedian(const char* what, const std::vector<double>& values) {
  std::printf(" %s %.3f (rounds:", what, Median(values));
  for (double v : values)
    std::printf(" %.3f", v);
  std::printf(");");
}

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: %s <program> <reference>[,<reference>...] <sprite-dir> [rounds] "
                 "[seconds] [scenes]\n",
                 argv[0]);
    return 2;
  }
  std::string program = Absolute(argv[1]), spriteDir = Absolute(argv[3]);
  std::vector<std::string> references;
  std::stringstream list(argv[2]);
  for (std::string item; std::getline(list, item, ',');)
    references.push_back(Absolute(item.c_str()));
  int rounds = argc > 4 ? std::atoi(argv[4]) : 5;
  double seconds = argc > 5 ? std::atof(argv[5]) : 10.0;
  // Windows programs meet a running system, as on Windows: one wineserver for every run, and a
  // first run, not counted, that starts the prefix's services.
  bool underWine = IsWindowsProgram(program);
  for (const std::string& r : references)
    underWine = underWine || IsWindowsProgram(r);
  if (underWine) {
    if (std::system("wineserver -p") != 0) std::fprintf(stderr, "cannot start wineserver\n");
    Measure(references[0], false, true, spriteDir, "idle", 1);
  }
  std::printf("%-8s %5s  %-22s %9s %9s %9s %9s %9s %9s\n", "scene", "round", "binary", "cpu s/s",
              "X cpu s/s", "wine s/s", "frames/s", "peak MiB", "first ms");
  std::string scenes = argc > 6 ? argv[6] : "idle,pouring,steady,full,paused";
  // The program is binary 0, the references 1 .. n. A reference that is itself a build of the
  // program (another version, to compare before and after in one run) is measured as one, and
  // compared with the bare loops as the program is.
  std::vector<std::string> binaries = {program};
  binaries.insert(binaries.end(), references.begin(), references.end());
  auto isProgram = [&](std::size_t b) {
    return b == 0 || BaseName(binaries[b]).rfind("quillomarsh", 0) == 0;
  };
  for (const char* scene : {"idle", "pouring", "steady", "full", "paused"}) {
    if (("," + scenes + ",").find(std::string(",") + scene + ",") == std::string::npos) continue;
    std::size_t count = binaries.size();
    // Per pair (a program, a bare loop): the rounds' ratios and differences.
    std::vector<std::vector<double>> cpuRatios(count * count), withXRatios(count * count),
        rssDiffs(count * count), startDiffs(count * count);
    for (int round = 1; round <= rounds; round++) {
      // Each round starts with another binary, so that drift in the machine's load falls on all.
      std::vector<Figures> figures(count);
      for (std::size_t i = 0; i < count; i++) {
        std::size_t b = (i + static_cast<std::size_t>(round - 1)) % count;
        Figures f = Measure(binaries[b], isProgram(b), IsWindowsProgram(binaries[b]), spriteDir,
                            scene, seconds);
        figures[b] = f;
        std::printf("%-8s %5d  %-22s %9.4f %9.4f %9.4f %9.1f %9.1f %9.0f%s\n", scene, round,
                    BaseName(binaries[b]).c_str(), f.cpuPerSecond, f.xCpuPerSecond,
                    f.wineCpuPerSecond, f.framesPerSecond, f.peakRssMiB, f.firstFrameMs,
                    f.ok ? "" : "  (failed)");
        std::fflush(stdout);
      }
      for (std::size_t a = 0; a < count; a++) {
        for (std::size_t b = 0; b < count; b++) {
          const Figures &p = figures[a], &ref = figures[b];
          if (!isProgram(a) || isProgram(b) || !p.ok || !ref.ok || ref.cpuPerSecond <= 0) continue;
          std::size_t pair = a * count + b;
          cpuRatios[pair].push_back(p.cpuPerSecond / ref.cpuPerSecond);
          withXRatios[pair].push_back(
              (p.cpuPerSecond + p.xCpuPerSecond + p.wineCpuPerSecond) /
              (ref.cpuPerSecond + ref.xCpuPerSecond + ref.wineCpuPerSecond));
          rssDiffs[pair].push_back(p.peakRssMiB - ref.peakRssMiB);
          startDiffs[pair].push_back(p.firstFrameMs - ref.firstFrameMs);
        }
      }
    }
    for (std::size_t pair = 0; pair < count * count; pair++) {
      if (cpuRatios[pair].empty()) continue;
      std::printf("%-8s %s against %s:", scene, BaseName(binaries[pair / count]).c_str(),
                  BaseName(binaries[pair % count]).c_str());
      PrintMedian("median cpu ratio", cpuRatios[pair]);
      PrintMedian("with the servers", withXRatios[pair]);
      std::printf(" rss %+.1f MiB; first frame %+.0f ms (medians)\n", Median(rssDiffs[pair]),
                  Median(startDiffs[pair]));
      std::fflush(stdout);
    }
  }
  if (underWine) std::system("wineserver -k");
  return 0;
}
