// The fake kit: scripted input, recorded output. KitMakeColor returns 0xRRGGBB so a test reads
// the colour the game asked for.
#include "fake_kit.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace fake {

// Answers the game's kit calls from a script and writes each call down as a line of text. The game
// calls the Kit functions; they take their answers from script, often by the current frame number,
// and pass their arguments to Record, which adds to calls. KitPresent alone moves frame on, so the
// scripted pointer, buttons and close all advance with presents. Reset must come before a test
// fills in its script, since it replaces the whole of it.
Script script;
std::vector<std::string> calls;
int frame = 0;

namespace {

void Record(const char* format, ...) KIT_PRINTF_FORMAT(1, 2);
void Record(const char* format, ...) {
  if (!script.record) return;
  char text[1200];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  calls.emplace_back(text);
}

}  // namespace

void Reset() {
  script = Script{};
  calls.clear();
  frame = 0;
}

std::vector<std::string> CallsStartingWith(const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& call : calls) {
    // rfind with position 0 tests only the start of the text, so a prefix found further in does
    // not match.
    if (call.rfind(prefix, 0) == 0) found.push_back(call);
  }
  return found;
}

std::vector<std::string> Printed() {
  std::vector<std::string> texts;
  for (const std::string& call : CallsStartingWith("KitPrint "))
    texts.push_back(call.substr(9));
  return texts;
}

}  // namespace fake

using fake::Record;

void KitSetWindowIcon(int resourceNumber) {
  Record("KitSetWindowIcon %d", resourceNumber);
}
void KitSetWindowed(bool on) {
  Record("KitSetWindowed %d", on);
}
void KitSetWindowScale(double x, double y) {
  Record("KitSetWindowScale %.2f %.2f", x, y);
}
void KitSetAlwaysRun(bool on) {
  Record("KitSetAlwaysRun %d", on);
}
void KitSetWindowTitle(const char* title) {
  Record("KitSetWindowTitle %s", title);
}

int KitSetScreenMode(int width, int height, int bits, int hz) {
  Record("KitSetScreenMode %d %d %d %d", width, height, bits, hz);
  return 0;
}

int KitInit() {
  Record("KitInit");
  return fake::script.initResult;
}

int KitSetDrawTargetBack() {
  Record("KitSetDrawTargetBack");
  return fake::script.drawTargetResult;
}

int KitPumpMessages() {
  Record("KitPumpMessages");
  // With closeAfterFrames 3, the pumps after 0, 1 and 2 presents return 0 and the one after the
  // third returns 1.
  return fake::frame >= fake::script.closeAfterFrames ? 1 : 0;
}

void KitEnd() {
  Record("KitEnd");
}

SpriteHandle KitLoadSprite(const char* fileName) {
  Record("KitLoadSprite %s", fileName);
  for (int i = 1; i <= 4; i++) {
    char name[16];
    // "ubo2.jpg" gives 11 + 2 - 1 = 12, which is kSprite2; a name outside the four gives
    // kNoSprite.
    std::snprintf(name, sizeof name, "ubo%d.jpg", i);
    if (std::strcmp(fileName, name) == 0) return fake::kSprite1 + i - 1;
  }
  return kNoSprite;
}

int KitClearScreen() {
  Record("KitClearScreen");
  return 0;
}

ColorValue KitMakeColor(int red, int green, int blue) {
  Record("KitMakeColor %d %d %d", red, green, blue);
  return (red << 16) | (green << 8) | blue;
}

void KitDrawRect(int x1, int y1, int x2, int y2, ColorValue color, bool filled) {
  Record("KitDrawRect %d %d %d %d %06x %s", x1, y1, x2, y2, color, filled ? "filled" : "outline");
}

void KitDrawLine(int x1, int y1, int x2, int y2, ColorValue color, int thickness) {
  Record("KitDrawLine %d %d %d %d %06x %d", x1, y1, x2, y2, color, thickness);
}

void KitDrawSprite(int x, int y, SpriteHandle sprite, bool colorKey) {
  Record("KitDrawSprite %d %d %d %d", x, y, sprite, colorKey);
}

void KitPrint(const char* format, ...) {
  char text[1024];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  // Called apart from Record, so onPrint sees the text even when recording is off.
  if (fake::script.onPrint) fake::script.onPrint(text);
  Record("KitPrint %s", text);
}

void KitClearMessages() {
  Record("KitClearMessages");
}

void KitPresent() {
  Record("KitPresent");
  // The hook runs before the count goes up, so it still sees the number of the frame being shown.
  if (fake::script.onPresent) fake::script.onPresent();
  fake::frame++;
}

KitPointer KitReadPointer() {
  KitPointer pointer = fake::script.pointer(fake::frame);
  Record("KitReadPointer %d %d", pointer.x, pointer.y);
  return pointer;
}

int KitReadButtons() {
  int held = fake::script.buttons(fake::frame);
  // The queue goes by call, not by frame, so the buttons can change between two reads within one
  // frame. The per-frame function is called even when a queued value then replaces its answer.
  if (!fake::script.buttonCalls.empty()) {
    held = fake::script.buttonCalls.front();
    fake::script.buttonCalls.pop_front();
  }
  Record("KitReadButtons %d", held);
  return held;
}

int KitRandom(int n) {
  int value = 0;
  if (!fake::script.randomValues.empty()) {
    // Queued values are returned as they stand, whatever n is; only the fallback is given n.
    value = fake::script.randomValues.front();
    fake::script.randomValues.pop_front();
  } else {
    value = fake::script.randomFallback(n);
  }
  Record("KitRandom %d -> %d", n, value);
  return value;
}
