// Breaking printed text into overlay lines: at line breaks, at the right edge and after 254 bytes.
#include "platform/core/text/overlay_text.h"

#include <cstring>

namespace {

OverlayLine& LastLine(OverlayText& overlay) {
  return overlay.lines[(overlay.first + overlay.count - 1) % kOverlayMaxLines];
}

// Opens a new empty line at the bottom, pushing the top line off when the overlay is full.
void StartLine(OverlayText& overlay) {
  if (overlay.count == kOverlayMaxLines) {
    overlay.first = (overlay.first + 1) % kOverlayMaxLines;
    overlay.count--;
  }
  overlay.count++;
  OverlayLine& line = LastLine(overlay);
  line.text[0] = '\0';
  line.bytes = 0;
  line.width = 0;
  overlay.lastOpen = true;
}

// Places one character (its UTF-8 bytes and width) on the open line, or on a new one if it does
// not fit.
void PlaceCharacter(OverlayText& overlay, const char* bytes, int length, int width) {
  if (!overlay.lastOpen) StartLine(overlay);
  OverlayLine* line = &LastLine(overlay);
  bool fitsBytes = line->bytes + length <= kOverlayLineBytes;
  bool fitsWidth = line->width + width <= overlay.rightEdge;
  if (line->bytes > 0 && (!fitsBytes || !fitsWidth)) {
    StartLine(overlay);
    line = &LastLine(overlay);
  }
  std::memcpy(line->text + line->bytes, bytes, length);
  line->bytes += length;
  line->text[line->bytes] = '\0';
  line->width += width;
}

void EndLine(OverlayText& overlay) {
  if (!overlay.lastOpen) StartLine(overlay);
  overlay.lastOpen = false;
}

}  // namespace

int DecodeUtf8(const char* s, char32_t* codepoint) {
  auto byte = [&](int i) { return static_cast<unsigned char>(s[i]); };
  unsigned char lead = byte(0);
  if (lead == 0) return 0;
  if (lead < 0x80) {
    *codepoint = lead;
    return 1;
  }
  int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  char32_t value = lead & (0x7F >> length);
  for (int i = 1; i < length; i++) {
    if ((byte(i) & 0xC0) != 0x80) length = 0;  // also stops at the terminating NUL
    if (length == 0) break;
    value = (value << 6) | (byte(i) & 0x3F);
  }
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  bool valid = length >= 2 && lead <= 0xF4 && value >= kSmallest[length] && value <= 0x10FFFF &&
               (value < 0xD800 || value > 0xDFFF);
  if (!valid) {
    *codepoint = 0xFFFD;
    return 1;
  }
  *codepoint = value;
  return length;
}

void OverlayReset(OverlayText& overlay, int rightEdge, OverlayAdvanceFn advance) {
  overlay.rightEdge = rightEdge;
  overlay.advance = advance;
  OverlayClear(overlay);
}

void OverlayClear(OverlayText& overlay) {
  overlay.first = 0;
  overlay.count = 0;
  overlay.lastOpen = false;
}

void OverlayAppend(OverlayText& overlay, const char* text) {
  while (*text != '\0') {
    char32_t codepoint = 0;
    int length = DecodeUtf8(text, &codepoint);
    if (codepoint == U'\n') {
      EndLine(overlay);
    } else if (codepoint == U'\t') {
      static const char kSpaces[kOverlayTabSpaces + 1] = "    ";
      int width = overlay.advance(U' ') * kOverlayTabSpaces;
      PlaceCharacter(overlay, kSpaces, kOverlayTabSpaces, width);
    } else if (codepoint == 0xFFFD && length == 1) {
      PlaceCharacter(overlay, "?", 1, overlay.advance(U'?'));
    } else if (codepoint >= 0x20 && codepoint != 0x7F) {
      PlaceCharacter(overlay, text, length, overlay.advance(codepoint));
    }
    text += length;
  }
}

void OverlayAppendShown(OverlayText& overlay, const char* text, std::size_t length) {
  // After a line break the layout starts afresh, and the thirty lines after the 31st break from
  // the end fill the overlay by themselves.
  std::size_t start = 0;
  int breaks = 0;
  for (std::size_t i = length; i-- > 0;) {
    if (text[i] == '\n' && ++breaks > kOverlayMaxLines) {
      start = i + 1;
      break;
    }
  }
  if (breaks > kOverlayMaxLines) OverlayClear(overlay);
  OverlayAppend(overlay, text + start);
}

const OverlayLine& OverlayRow(const OverlayText& overlay, int row) {
  return overlay.lines[(overlay.first + row) % kOverlayMaxLines];
}
