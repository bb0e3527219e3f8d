// The message overlay's text: printed text broken into the lines the screen shows.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kOverlayLineHeight = 16;  // pixels from one line's top to the next
constexpr int kOverlayMaxLines = 30;    // 480 / 16; more push the oldest off the top
constexpr int kOverlayLineBytes = 254;  // a line ends after this many bytes
constexpr int kOverlayTabSpaces = 4;    // a tab is shown as this many spaces
// Characters of every kind the program's messages use (kana, kanji, digits, brackets, "…", "！"):
// the core sizes the face so that these fit one line.
constexpr char kOverlaySizingSample[] =
    "ペムル(0123456789)タイプ草犬が生まれました死にました…攻撃！殺";

// Width in pixels of one character; the layout asks it for every character it places.
using OverlayAdvanceFn = int (*)(char32_t codepoint);

struct OverlayLine {
  char text[kOverlayLineBytes + 1];  // UTF-8, NUL-terminated, tabs already turned into spaces
  int bytes;                         // length of text
  int width;                         // pixels covered by the characters of text
};

struct OverlayText {
  OverlayLine lines[kOverlayMaxLines];  // a ring, oldest at index first
  int first;                            // ring index of the top line
  int count;                            // lines held, the last one possibly still open
  bool lastOpen;                        // the last line still takes characters
  int rightEdge;                        // a character that would reach past this starts a new line
  OverlayAdvanceFn advance;
};

// Empties the overlay and sets how characters are measured.
void OverlayReset(OverlayText& overlay, int rightEdge, OverlayAdvanceFn advance);
// Empties the overlay, keeping how it measures.
void OverlayClear(OverlayText& overlay);
// Appends UTF-8 text: a line break ends a line, invalid bytes are shown as '?', other control
// characters are dropped.
void OverlayAppend(OverlayText& overlay, const char* text);
// The same for a long run of printed text, NUL-terminated at text[length]: what the last thirty
// lines of it push off the top is not measured at all, so hundreds of messages cost little more
// than their formatting. The lines shown are those OverlayAppend would give.
void OverlayAppendShown(OverlayText& overlay, const char* text, std::size_t length);
// The line shown at row `row` (0 is the top); row < overlay.count.
const OverlayLine& OverlayRow(const OverlayText& overlay, int row);

// Decodes one UTF-8 character at s; returns its length (1 for an invalid byte, with *codepoint
// set to 0xFFFD), 0 at the terminating NUL.
int DecodeUtf8(const char* s, char32_t* codepoint);
