// KitPrint and KitClearMessages for every kit. Printed messages wait unformatted until the frame
// is shown, and only those whose lines can show are formatted then: counted back from the last,
// until more line breaks than the overlay has lines; hundreds of messages a frame cost little
// more than keeping their arguments.
#include "platform/core/text/message_overlay.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/core/text/overlay_glyphs.h"
#include "platform/kit.h"

namespace {

constexpr std::size_t kPrintedBytes = 64 * 1024;
constexpr int kMessageBytes = 1024;  // what one call may print, its end included; longer is cut

OverlayText lines;      // laid out so far
OverlayText lastDrawn;  // the lines drawn over the back buffer

// The messages printed since, waiting: each a record in `kept`, one after another. A message
// whose format takes only integers, characters and strings keeps its format and arguments (its
// strings copied); any other is formatted at once and keeps its text.
struct Argument {
  enum Kind : std::uint8_t { Signed, Unsigned, Text, Null } kind;
  std::uint32_t bytes;  // Text: the copy's length, which follows the arguments
  std::uint64_t value;  // Signed, Unsigned: the value as the conversion read it
};
struct alignas(8) Message {
  std::uint32_t formatBytes;  // the format (or, with no arguments kept, the text) that follows
  std::uint32_t arguments;    // -1: the text is formatted already
  std::uint32_t size;         // the whole record's bytes
};
constexpr int kMostArguments = 16;
alignas(8) unsigned char kept[kPrintedBytes];
std::size_t keptBytes = 0;
std::size_t messageAt[kPrintedBytes / sizeof(Message)];  // where each record starts
int messageCount = 0;

char printed[kPrintedBytes + 1];  // the text of the last messages, formatted to lay out

// One conversion of a format: its text from '%' to its letter, and what it reads.
struct Conversion {
  int length;     // bytes of the conversion
  int precision;  // the digits after '.', or -1
  char letter;
  enum Size : std::uint8_t { Char, Short, Int, Long, LongLong, SizeT } size;
};

// The conversion starting at format[0] == '%', where it is one this keeps for later: flags,
// width and precision in digits, the sizes of integers and a letter of d i u o x X c s %.
constexpr int kConversionBytes = 32;  // a conversion kept for later, its NUL included

bool ReadConversion(const char* format, Conversion& conversion) {
  int at = 1;
  while (std::strchr("-+ #0", format[at]) != nullptr && format[at] != '\0')
    at++;
  while (format[at] >= '0' && format[at] <= '9')
    at++;
  conversion.precision = -1;
  if (format[at] == '.') {
    at++;
    conversion.precision = 0;
    for (; format[at] >= '0' && format[at] <= '9'; at++)
      conversion.precision =
          std::min(conversion.precision * 10 + (format[at] - '0'), kMessageBytes);
  }
  conversion.size = Conversion::Int;
  if (format[at] == 'h')
    conversion.size = format[at + 1] == 'h' ? Conversion::Char : Conversion::Short;
  if (format[at] == 'l')
    conversion.size = format[at + 1] == 'l' ? Conversion::LongLong : Conversion::Long;
  if (format[at] == 'z') conversion.size = Conversion::SizeT;
  if (conversion.size == Conversion::Char || conversion.size == Conversion::LongLong)
    at += 2;
  else if (conversion.size != Conversion::Int)
    at++;
  conversion.letter = format[at];
  conversion.length = at + 1;
  // A conversion longer than its copy can hold ("%0000…5d") is formatted at once instead.
  if (conversion.length >= kConversionBytes) return false;
  if (conversion.letter == '\0' || std::strchr("diouxXcs%", conversion.letter) == nullptr)
    return false;
  if (conversion.letter == '%' && conversion.length != 2) return false;  // "%%" alone
  bool sized = conversion.size != Conversion::Int;
  return !(sized &&
           (conversion.letter == 'c' || conversion.letter == 's' || conversion.letter == '%'));
}

void* Take(std::size_t bytes) {
  void* at = kept + keptBytes;
  keptBytes += (bytes + 7) & ~std::size_t{7};
  return at;
}

// Formats message `index` into `text` (kMessageBytes), as vsnprintf would have at KitPrint;
// returns its length to its first NUL, as KitPrint took it.
std::size_t FormatMessage(int index, char* text) {
  const auto* message = reinterpret_cast<const Message*>(kept + messageAt[index]);
  const auto* arguments = reinterpret_cast<const Argument*>(message + 1);
  if (message->arguments == UINT32_MAX) {
    std::memcpy(text, arguments, message->formatBytes);
    text[message->formatBytes] = '\0';
    return message->formatBytes;
  }
  const char* format = reinterpret_cast<const char*>(arguments + message->arguments);
  const char* strings = format + message->formatBytes + 1;
  std::size_t used = 0;  // bytes written, at most kMessageBytes - 1
  auto put = [&](const char* from, std::size_t bytes) {
    bytes = std::min(bytes, kMessageBytes - 1 - used);
    std::memcpy(text + used, from, bytes);
    used += bytes;
  };
  char directive[kConversionBytes];  // one conversion, "%" to its letter, as the format has it
  char piece[kMessageBytes];
  int argument = 0;
  for (const char* at = format; *at != '\0';) {
    if (*at != '%') {
      const char* next = std::strchr(at, '%');
      std::size_t bytes = next == nullptr ? std::strlen(at) : static_cast<std::size_t>(next - at);
      put(at, bytes);
      at += bytes;
      continue;
    }
    Conversion conversion{};
    ReadConversion(at, conversion);  // read as KitPrint read it
    std::memcpy(directive, at, static_cast<std::size_t>(conversion.length));
    directive[conversion.length] = '\0';
    at += conversion.length;
    int bytes = 0;
    if (conversion.letter == '%') {
      bytes = std::snprintf(piece, sizeof piece, "%s", "%");
    } else {
      const Argument& a = arguments[argument++];
      switch (a.kind) {
        case Argument::Text:
          bytes = std::snprintf(piece, sizeof piece, directive, strings);
          strings += a.bytes + 1;
          break;
        case Argument::Null:
          bytes = std::snprintf(piece, sizeof piece, directive, static_cast<const char*>(nullptr));
          break;
        case Argument::Signed:
        case Argument::Unsigned:
          // The value as the conversion reads it, at the size it names.
          switch (conversion.size) {
            case Conversion::Long:
              bytes = std::snprintf(piece, sizeof piece, directive, static_cast<long>(a.value));
              break;
            case Conversion::LongLong:
              bytes =
                  std::snprintf(piece, sizeof piece, directive, static_cast<long long>(a.value));
              break;
            case Conversion::SizeT:
              bytes =
                  std::snprintf(piece, sizeof piece, directive, static_cast<std::size_t>(a.value));
              break;
            default:
              bytes = std::snprintf(piece, sizeof piece, directive, static_cast<int>(a.value));
              break;
          }
          break;
      }
    }
    put(piece, static_cast<std::size_t>(std::clamp(bytes, 0, kMessageBytes - 1)));
  }
  text[used] = '\0';
  return std::strlen(text);
}

// Lays out the messages waiting: formatted from the last back while their line breaks are no
// more than the overlay's lines (those before cannot show), then laid out in order.
void LayOutPrinted() {
  if (lines.advance != nullptr && messageCount > 0) {  // before KitInit nothing is shown
    std::size_t start = kPrintedBytes;
    int breaks = 0;
    char text[kMessageBytes];
    int index = messageCount - 1;
    for (; index >= 0 && breaks <= kOverlayMaxLines; index--) {
      std::size_t length = FormatMessage(index, text);
      if (length > start) break;  // more text than is kept without as many breaks
      start -= length;
      std::memcpy(printed + start, text, length);
      breaks += static_cast<int>(std::count(text, text + length, '\n'));
    }
    if (index >= 0 && breaks <= kOverlayMaxLines) {
      // Rare: the text waiting holds too few breaks to be cut; all of it in order, in parts.
      start = kPrintedBytes;
      std::size_t used = 0;
      for (int i = 0; i < messageCount; i++) {
        if (used + kMessageBytes > kPrintedBytes) {
          printed[used] = '\0';
          OverlayAppendShown(lines, printed, used);
          used = 0;
        }
        used += FormatMessage(i, printed + used);
      }
      printed[used] = '\0';
      OverlayAppendShown(lines, printed, used);
    } else {
      printed[kPrintedBytes] = '\0';
      OverlayAppendShown(lines, printed + start, kPrintedBytes - start);
    }
  }
  messageCount = 0;
  keptBytes = 0;
}

}  // namespace

bool MessagesOpen(const char* systemFace, int rightEdge) {
  bool opened = OverlayGlyphsOpen(systemFace);
  OverlayReset(lines, rightEdge, OverlayAdvance);
  lastDrawn.count = 0;
  messageCount = 0;
  keptBytes = 0;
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
  va_list arguments;
  va_start(arguments, format);
  // What the format's conversions read, where it is kept for later.
  Argument read[kMostArguments];
  int count = 0;
  std::size_t stringBytes = 0, formatBytes = std::strlen(format);
  bool later = formatBytes < kMessageBytes;
  for (const char* at = std::strchr(format, '%'); later && at != nullptr;
       at = std::strchr(at, '%')) {
    Conversion conversion{};
    later = ReadConversion(at, conversion) && (conversion.letter == '%' || count < kMostArguments);
    if (!later) break;
    at += conversion.length;
    if (conversion.letter == '%') continue;
    Argument& a = read[count++];
    a = {Argument::Signed, 0, 0};
    if (conversion.letter == 's') {
      const char* string = va_arg(arguments, const char*);
      a.kind = string == nullptr ? Argument::Null : Argument::Text;
      a.value = reinterpret_cast<std::uintptr_t>(string);
      // A longer string is cut with the message: its length would change a width's padding.
      // No further than a precision lets the conversion read.
      std::size_t most = conversion.precision >= 0 ? static_cast<std::size_t>(conversion.precision)
                                                   : kMessageBytes;
      a.bytes = string == nullptr ? 0 : static_cast<std::uint32_t>(strnlen(string, most));
      later = a.bytes < kMessageBytes - 1;
      stringBytes += a.bytes + 1;
      continue;
    }
    bool isSigned =
        conversion.letter == 'd' || conversion.letter == 'i' || conversion.letter == 'c';
    a.kind = isSigned ? Argument::Signed : Argument::Unsigned;
    // long is long long's size on some systems and not on others (Windows, WebAssembly).
    switch (conversion.size) {
      case Conversion::Long:  // NOLINT(bugprone-branch-clone)
        a.value = static_cast<std::uint64_t>(va_arg(arguments, long));
        break;
      case Conversion::LongLong:
        a.value = static_cast<std::uint64_t>(va_arg(arguments, long long));
        break;
      case Conversion::SizeT:
        a.value = va_arg(arguments, std::size_t);
        break;
      default:
        a.value = static_cast<std::uint64_t>(va_arg(arguments, int));
        break;
    }
  }
  va_end(arguments);
  std::size_t size =
      sizeof(Message) +
      (later ? count * sizeof(Argument) + formatBytes + 1 + stringBytes : kMessageBytes);
  size = (size + 7) & ~std::size_t{7};
  if (keptBytes + size > sizeof kept || messageCount == static_cast<int>(std::size(messageAt)))
    LayOutPrinted();
  messageAt[messageCount++] = keptBytes;
  auto* message = static_cast<Message*>(Take(size));
  message->size = static_cast<std::uint32_t>(size);
  if (!later) {  // formatted now, as it was printed
    char* text = reinterpret_cast<char*>(message + 1);
    va_start(arguments, format);
    std::vsnprintf(text, kMessageBytes, format, arguments);
    va_end(arguments);
    message->arguments = UINT32_MAX;
    message->formatBytes = static_cast<std::uint32_t>(std::strlen(text));
    return;
  }
  message->arguments = static_cast<std::uint32_t>(count);
  message->formatBytes = static_cast<std::uint32_t>(formatBytes);
  auto* kept = reinterpret_cast<Argument*>(message + 1);
  std::copy(read, read + count, kept);
  char* text = reinterpret_cast<char*>(kept + count);
  std::memcpy(text, format, formatBytes + 1);
  text += formatBytes + 1;
  for (int i = 0; i < count; i++) {
    if (read[i].kind != Argument::Text) continue;
    std::memcpy(text, reinterpret_cast<const char*>(read[i].value), read[i].bytes);
    text[read[i].bytes] = '\0';
    text += read[i].bytes + 1;
  }
}

void KitClearMessages() {
  OverlayClear(lines);
  messageCount = 0;
  keptBytes = 0;
}
