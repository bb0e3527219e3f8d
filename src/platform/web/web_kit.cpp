// The web kit: the page's canvas, its pointer and touches, the pause while the page is hidden or
// unfocused, and the single copy across tabs, over the browser's own APIs. The game runs in a
// worker of the page and draws onto the canvas the page handed it (page_worker.js, which these
// calls reach). Waiting for the next frame or for the page to come back yields to the browser
// (ASYNCIFY), so the game's loop keeps its shape.
#include "platform/web/web_kit.h"

#include <emscripten.h>
#include <malloc.h>

#include <cstdio>

#include "platform/core/draw/convert565.h"
#include "platform/core/frame/damage.h"
#include "platform/kit.h"

namespace webkit {

PageInput& Input() {
  static PageInput input = {0, 0, 0, 1, 0};
  return input;
}

namespace {

std::uint16_t backPixels[640 * 480];    // the RGB565 back buffer
std::uint32_t canvasPixels[640 * 480];  // the same as RGBA, for the canvas

// Sets up the page: the canvas and its scale, the listeners writing into `input`, and the log.
EM_JS(void, PageStart, (PageInput * input, int width, int height),
      { Quillomarsh.start(input, width, height); });

// True once this page holds the single-copy lock; false if another tab or window holds it.
EM_ASYNC_JS(int, PageTakeLock, (const char* name),
            { return await Quillomarsh.takeLock(UTF8ToString(name)); });

// Puts the converted pixels of `count` rectangles (left, top, width, height each) on the canvas.
EM_JS(void, PageShow,
      (const std::uint32_t* pixels, int width, int height, const int* rects, int count), {
        Quillomarsh.show(HEAPU8.subarray(pixels, pixels + width * height * 4),
                         HEAP32.subarray(rects >> 2, (rects >> 2) + count * 4));
      });

EM_ASYNC_JS(void, PageNextFrame, (), { await Quillomarsh.nextFrame(); });

EM_ASYNC_JS(void, PageWaitForChange, (), { await Quillomarsh.waitForChange(); });

EM_ASYNC_JS(void, PageSleep, (double milliseconds), { await Quillomarsh.sleep(milliseconds); });

// The rectangles of the RGB565 back buffer to the canvas's RGBA (bytes R, G, B, A in memory),
// each channel's top bits repeated into its low ones, as a 16-bit screen shows it, and put on the
// canvas, which is the window: the screen at 1x.
constexpr Format32 kRgbaInMemory = {0, 8, 16, 0xFF000000u};

void PutRects(const Surface565& back, const ScreenPlace& place, const RectList& rects) {
  for (int i = 0; i < rects.count; i++)
    ConvertWindowRect(kRgbaInMemory, back, place, rects.rects[i], canvasPixels, 640);
  // The rectangles go as they are: four ints each, left, top, width, height.
  static_assert(sizeof(PixelRect) == 4 * sizeof(int));
  PageShow(canvasPixels, 640, 480, &rects.rects[0].left, rects.count);
}

}  // namespace
}  // namespace webkit

using webkit::Input;

void BackendPollEvents() {
  // The page keeps what it was told in `input`; what changed since is reported.
  bool active = Input().active != 0;
  if (active != Core().focused)
    CoreWindowEvent(active ? WindowEvent::FocusGained : WindowEvent::FocusLost);
  if (Input().closed != 0 && !Core().closed) CoreWindowEvent(WindowEvent::Closed);
}

bool BackendWaitForEvent() {
  webkit::PageWaitForChange();  // no frame and no work until the page says something changed
  BackendPollEvents();
  return true;
}

bool BackendPut(const Surface565& back, const ScreenPlace& place, const RectList& rects,
                bool followDisplay) {
  webkit::PutRects(back, place, rects);
  // The browser shows the canvas at its next animation frame; where those come at 60 Hz they
  // pace the program, and elsewhere the pacer's own clock does, between them. Either way the
  // browser gets its turn here, to paint and take input, even after a late frame that left the
  // pacer nothing to wait for.
  if (followDisplay)
    webkit::PageNextFrame();
  else
    webkit::PageSleep(0);
  return true;
}

double BackendNow() {
  return emscripten_get_now() / 1000.0;
}

void BackendSleepUntil(double seconds) {
  double milliseconds = (seconds - BackendNow()) * 1000.0;
  if (milliseconds > 0) webkit::PageSleep(milliseconds);
}

void BackendShutdown() {}
void BackendReleaseSingleCopy() {}  // the lock goes with the page

SingleCopy BackendTakeSingleCopy(char*, std::size_t) {
  // Web Locks: a second tab of the page is refused before it touches the first one's log.
  return webkit::PageTakeLock(Settings().title) ? SingleCopy::Taken : SingleCopy::Refused;
}

const char* BackendName() {
  return "web";
}

bool BackendOpenWindow(Surface565& back) {
  if (Settings().width != 640 || Settings().height != 480) {
    Log("the page's canvas is 640 x 480 only, not %d x %d", Settings().width, Settings().height);
    return false;
  }
  webkit::PageStart(&Input(), Settings().width, Settings().height);
  back = {webkit::backPixels, 640, 480, 640};
  CoreWindowSized(640, 480);  // the canvas keeps its size; the page enlarges it as a whole
  return true;
}

bool BackendSystemOverlayFace(char*, std::size_t) {
  return false;  // the page has only the face the program carries
}

bool BackendShowWindow() {
  BackendPollEvents();
  return true;
}

KitPointer BackendReadPointer() {
  return {Input().pointerX, Input().pointerY};
}

int BackendReadButtons() {
  return Input().buttons;
}

// Frames the program has made, shown or not (a frame that repeats the last one is not shown).
extern "C" EMSCRIPTEN_KEEPALIVE double webFramesMade() {
  return static_cast<double>(Core().presents);
}

// For the page's tests: a row of the back buffer widened to RGBA as the canvas shows it, once a
// frame is put (a row at a time, so that the page keeps no second picture for them).
extern "C" EMSCRIPTEN_KEEPALIVE const std::uint32_t* webBackBufferRow(int y) {
  static std::uint32_t row[640];
  const Surface565& back = Core().back;
  if (back.pixels == nullptr || y < 0 || y >= back.height) return nullptr;
  Surface565 line = {back.pixels + static_cast<std::ptrdiff_t>(y) * back.pitch, back.width, 1,
                     back.pitch};
  Convert565Scaled(webkit::kRgbaInMemory, line, row, 640, 640, 1, 1);
  return row;
}

// For the benchmark: bytes the program has allocated, so that a steady frame can be seen to
// allocate nothing.
extern "C" EMSCRIPTEN_KEEPALIVE int webHeapInUse() {
  return static_cast<int>(mallinfo().uordblks);
}
