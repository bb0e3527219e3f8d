// The floor of the machine: the cheapest way to show a 640 x 480 frame 60 times a second on X11.
// One window, one shared-memory image put with XShmPutImage and XSync at each absolute 60 Hz
// deadline, nothing else. GDK_SCALE=2 makes it 1280 x 960, as a desktop at 200 % shows the
// program. Prints its frame count when its window is closed or it is asked to end (SIGTERM).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

volatile std::sig_atomic_t endAsked = 0;

}  // namespace

int main() {
  std::signal(SIGTERM, [](int) { endAsked = 1; });
  const char* scaleText = std::getenv("GDK_SCALE");
  int scale = scaleText != nullptr ? std::max(1, std::atoi(scaleText)) : 1;
  int width = 640 * scale, height = 480 * scale;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr || XShmQueryExtension(display) == False) return 1;
  int screen = DefaultScreen(display);
  Window window =
      XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, width, height, 0, 0, 0);
  XStoreName(display, window, "Reference");
  Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(display, window, &deleteWindow, 1);
  XMapWindow(display, window);
  GC gc = XCreateGC(display, window, 0, nullptr);

  XShmSegmentInfo shm = {};
  XImage* image =
      XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen),
                      ZPixmap, nullptr, &shm, width, height);
  if (image == nullptr) return 1;
  shm.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * height,
                     IPC_CREAT | 0600);
  shm.shmaddr = image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
  shm.readOnly = False;
  if (XShmAttach(display, &shm) == False) return 1;
  XSync(display, False);
  shmctl(shm.shmid, IPC_RMID, nullptr);  // gone once both sides detach
  std::memset(image->data, 0xFF, static_cast<std::size_t>(image->bytes_per_line) * height);

  using Clock = std::chrono::steady_clock;
  auto next = Clock::now();
  long frames = 0;
  for (bool running = true; running && endAsked == 0;) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == ClientMessage && static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow)
        running = false;
    }
    XShmPutImage(display, window, gc, image, 0, 0, 0, 0, width, height, False);
    XSync(display, False);
    frames++;
    next += std::chrono::microseconds(16667);
    auto now = Clock::now();
    if (next < now) next = now;
    std::this_thread::sleep_until(next);
  }
  std::printf("frames %ld\n", frames);
  XShmDetach(display, &shm);
  XDestroyImage(image);
  shmdt(shm.shmaddr);
  XCloseDisplay(display);
  return 0;
}
