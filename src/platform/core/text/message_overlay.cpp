// KitPrint and KitClearMessages for every kit. Printed text waits unmeasured until the frame is
// shown, so that hundreds of messages in a frame cost little more than their formatting.
#include "platform/core/text/message_overlay.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/core/text/overlay_glyphs.h"
#include "platform/kit.h"

namespace {

constexpr std::size_t kPrintedBytes = 64 * 1024;

OverlayText lines;                // laid out so far
OverlayText lastDrawn;            // the lines drawn over the back buffer
char printed[kPrintedBytes + 1];  // printed since, waiting
std::size_t printedBytes = 0;

void LayOutPrinted() {
  if (lines.advance != nullptr) {  // before KitInit nothing is shown
    printed[printedBytes] = '\0';
    OverlayAppendShown(lines, printed, printedBytes);
  }
  printedBytes = 0;
}

}  // namespace

bool MessagesOpen(const char* systemFace, int rightEdge) {
  bool opened = OverlayGlyphsOpen(systemFace);
  OverlayReset(lines, rightEdge, OverlayAdvance);
  lastDrawn.count = 0;
  printedBytes = 0;
  return opened;
}

const OverlayText& MessagesToShow() {
  LayOutPrinted();
  return lines;
}

void AddMessageDamage(const OverlayText& shown, Damage& damage) {
  for (int row = 0; row < std::max(shown.count, lastDrawn.count); row++) {
    int same = 0;  // the bytes both lines begin with, to a character's start
    if (row < shown.count && row < lastDrawn.count) {
      const OverlayLine& now = OverlayRow(shown, row);
      const OverlayLine& then = OverlayRow(lastDrawn, row);
      if (now.bytes == then.bytes && std::memcmp(now.text, then.text, now.bytes) == 0) continue;
      while (same < now.bytes && same < then.bytes && now.text[same] == then.text[same])
        same++;
      while (same > 0 && (static_cast<unsigned char>(now.text[same]) & 0xC0) == 0x80)
        same--;
    }
    // The characters both begin with are drawn at the same places, with the same pixels.
    AddDamage(damage, OverlayLineExtent(shown, row, same, damage.width, damage.height));
    AddDamage(damage, OverlayLineExtent(lastDrawn, row, same, damage.width, damage.height));
  }
}

void AddDrawnMessageDamage(Damage& damage) {
  for (int row = 0; row < lastDrawn.count; row++)
    AddDamage(damage, OverlayLineExtent(lastDrawn, row, 0, damage.width, damage.height));
}

void MessagesDrawn(const OverlayText& shown) {
  lastDrawn.first = 0;
  lastDrawn.count = shown.count;
  for (int row = 0; row < shown.count; row++)
    lastDrawn.lines[row] = OverlayRow(shown, row);
}

void KitPrint(const char* format, ...) {
  char text[1024];  // what one call may print; longer output is cut here
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  std::size_t length = std::strlen(text);
  if (printedBytes + length > kPrintedBytes) LayOutPrinted();
  std::memcpy(printed + printedBytes, text, length);
  printedBytes += length;
}

void KitClearMessages() {
  OverlayClear(lines);
  printedBytes = 0;
}
