// Encoding and checking the replay file (its layout is in docs/replay.md).
#include "platform/core/replay/replay_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Packs a session's frames, the input reads of each and its picture's hash, into a compact byte
// stream, and checks and unpacks that stream again. The writer fills w.bytes with a start, blocks
// of frames and an end, each followed by its own 64-bit check; its caller stores what
// ReplayReadyBytes counts, then drops it with ReplayTakeBytes. ReplayOpen decodes the whole file
// once, and ReplayNextFrame relies on that to decode it again with no error path. Both sides carry
// the last frame and the last pointer position from block to block, so frames can only be decoded
// in order from the first.
const unsigned char kReplayMagic[kReplayMagicBytes] = {'Q', 'M', 'R', 'E', 'P', 'L', 'A', 'Y'};

namespace {

constexpr unsigned char kFrames = 'F';
constexpr unsigned char kEnd = 'E';
constexpr std::size_t kBlockHeader = 6;  // its kind, frames (1 byte) and length (4 bytes)
// What ReplayCheck's hash takes in the file. A block's length field leaves it out, so whoever
// steps over a block must add it.
constexpr std::size_t kCheckBytes = 8;

// A frame's tags. Buttons 0..7 are the tag itself; anything else follows the tag 0x08.
constexpr unsigned char kButtonsValue = 0x08;  // then the value, as a signed number
constexpr unsigned char kPointerSame = 0x10;   // where the last pointer read was
constexpr unsigned char kPointerStep = 0x11;   // then the step from there, x and y
// Stands for the whole list of reads, its kFrameEnd included: the picture's hash follows at once.
constexpr unsigned char kAsTheLast = 0x20;     // the reads of the frame before, alike
constexpr unsigned char kFrameEnd = 0x30;      // no more reads; the picture's hash follows

// Room in w.bytes is the caller's to ensure, as nothing is tested here; ReplayTakeBytes is what
// makes room again.
void Put(ReplayWriter& w, unsigned char byte) {
  w.bytes[w.size++] = byte;
}

// Low byte first whatever the machine's own order: 320 (0x0140) in 2 bytes goes out as 40 01. Bits
// above the bytes asked for are dropped.
void PutLittle(ReplayWriter& w, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; i++)
    Put(w, static_cast<unsigned char>(value >> (8 * i)));
}

// A signed number: zigzag (0, -1, 1, -2 ... as 0, 1, 2, 3 ...), then 7 bits a byte, low first.
void PutSigned(ReplayWriter& w, std::int64_t value) {
  // The right shift gives all ones for a negative value and 0 otherwise, so -3 becomes 5 and 3
  // becomes 6: small steps either way stay short.
  auto bits = (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
  // The top bit of a byte says that more follow. 300 is 600 after the zigzag and goes out as D8
  // 04: its low seven bits, 0x58, with the top bit set, then 600 >> 7 = 4.
  while (bits >= 0x80) {
    Put(w, static_cast<unsigned char>(bits | 0x80));
    bits >>= 7;
  }
  Put(w, static_cast<unsigned char>(bits));
}

// A length byte, then the text without its terminator. Longer text is cut at `most`, which must be
// 255 or less for the length to fit its byte.
void PutText(ReplayWriter& w, const char* text, std::size_t most) {
  std::size_t length = strnlen(text, most);
  Put(w, static_cast<unsigned char>(length));
  std::memcpy(w.bytes + w.size, text, length);
  w.size += length;
}

// Compares the reads alone, in order, and not the pictures: a frame that drew something else after
// the same input still counts as alike.
bool SameReads(const ReplayFrame& a, const ReplayFrame& b) {
  if (a.readCount != b.readCount) return false;
  for (int i = 0; i < a.readCount; i++) {
    const ReplayRead &x = a.reads[i], &y = b.reads[i];
    if (x.pointer != y.pointer) return false;
    // Only the fields that belong to the kind of read are compared, as only they are written to
    // the file.
    if (x.pointer ? x.x != y.x || x.y != y.y : x.buttons != y.buttons) return false;
  }
  return true;
}

// Reading, bounded by the end it is given: every step says whether the bytes were there.
struct Cursor {
  const unsigned char* bytes;
  // An offset into `bytes`, as `end` is. Each step keeps it at or below `end`, without which the
  // unsigned `end - at` would wrap and let reads run on.
  std::size_t at;
  std::size_t end;

  bool Byte(unsigned char& value) {
    if (at >= end) return false;
    value = bytes[at++];
    return true;
  }
  bool Little(std::uint64_t& value, int count) {
    // Tested before anything is touched: on false, both `value` and the position are as they were.
    if (end - at < static_cast<std::size_t>(count)) return false;
    value = 0;
    for (int i = 0; i < count; i++)
      value |= std::uint64_t{bytes[at + i]} << (8 * i);
    at += count;
    return true;
  }
  // A signed number of at most 32 bits, as PutSigned writes it.
  bool Signed(std::int64_t& value) {
    std::uint64_t bits = 0;
    // Shifts 0 to 28, so five bytes at most: 35 bits, enough for the zigzag of the difference of
    // two 32-bit numbers.
    for (int shift = 0; shift < 35; shift += 7) {
      unsigned char byte = 0;
      if (!Byte(byte)) return false;
      bits |= std::uint64_t{byte & 0x7Fu} << shift;
      if ((byte & 0x80) == 0) {
        // Undoes the zigzag: 5 gives 2 ^ -1 = -3, and 6 gives 3 ^ 0 = 3.
        value = static_cast<std::int64_t>(bits >> 1) ^ -static_cast<std::int64_t>(bits & 1);
        return true;
      }
    }
    return false;
  }
  // Text of 1 + n bytes; `length` says how long it said it was, where that is over `most`.
  bool Text(char* text, std::size_t most, unsigned& length) {
    unsigned char n = 0;
    length = 0;
    if (!Byte(n)) return false;
    length = n;
    // The caller tells the two failures apart by `length`: over `most` the text is too long,
    // otherwise the bytes ran out.
    if (n > most || end - at < n) return false;
    std::memcpy(text, bytes + at, n);
    // The terminator is not in the file, so `text` must have room for most + 1 bytes.
    text[n] = '\0';
    at += n;
    return true;
  }
};

// UTF-8 without control characters (C0, DEL, C1): what may be printed to a terminal as it is.
bool Printable(const char* text) {
  // Unsigned, so that bytes from 0x80 up compare as such where char is signed.
  const auto* at = reinterpret_cast<const unsigned char*>(text);
  while (*at != 0) {
    unsigned char lead = *at++;
    if (lead < 0x20 || lead == 0x7F) return false;
    if (lead < 0x80) continue;
    // The bytes that follow the lead. Stray continuation bytes, C0 and C1 (which could only start
    // overlong forms) and F5 upwards get -1.
    int more = lead >= 0xC2 && lead <= 0xDF   ? 1
               : lead >= 0xE0 && lead <= 0xEF ? 2
               : lead >= 0xF0 && lead <= 0xF4 ? 3
                                              : -1;
    if (more < 0) return false;
    // Keeps the lead's own bits of the code: five, four or three for one, two or three bytes more.
    // E2 82 AC starts with 2 and ends as 0x20AC.
    std::uint32_t code = lead & (0x3F >> more);
    for (int i = 0; i < more; i++, at++) {
      // The terminating zero fails this too, so a sequence cut short by the end of the text is not
      // read past it.
      if ((*at & 0xC0) != 0x80) return false;
      code = code << 6 | (*at & 0x3Fu);
    }
    constexpr std::uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms (E0 80 AF would be 0x2F, below the 0x800 that three bytes start at),
    // surrogates, codes past Unicode's last, and the C1 controls, such as C2 85.
    if (code < kLeast[more] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ||
        code <= 0x9F)
      return false;
  }
  return true;
}

bool Within(std::int64_t value, std::int64_t reach) {
  return value >= -reach && value <= reach;
}

// One frame from the cursor, after the frame before (`last`, if `haveLast`); false with why
// (frame `number`, the field and its limit) where it cannot be.
bool ReadFrame(Cursor& c, bool haveLast, const ReplayFrame& last, std::int32_t& pointerX,
               std::int32_t& pointerY, ReplayFrame& frame, unsigned long long number, char* why,
               std::size_t whySize) {
  auto refuse = [&](const char* what) {
    std::snprintf(why, whySize, "frame %llu %s", number, what);
    return false;
  };
  frame.readCount = 0;
  unsigned char tag = 0;
  if (!c.Byte(tag)) return refuse("is cut off");
  if (tag == kAsTheLast) {
    // The first frame of the file has nothing to repeat; the first of a later block may repeat the
    // last of the block before.
    if (!haveLast) return refuse("repeats the reads of a frame before it, which it has not");
    frame.readCount = last.readCount;
    std::copy(last.reads, last.reads + last.readCount, frame.reads);
  } else {
    while (tag != kFrameEnd) {
      // Tested before a slot is taken, so `reads` is not written past its limit; a frame with
      // exactly that many reads passes, as its kFrameEnd ends the loop first.
      if (frame.readCount == kReplayMaxReads)
        return refuse("reads the input more than the 255 times a frame may");
      ReplayRead& read = frame.reads[frame.readCount++];
      // The frame is used again and again, so what an earlier read left in this slot is cleared.
      read = {};
      if (tag < kButtonsValue) {
        read.buttons = tag;
      } else if (tag == kButtonsValue) {
        std::int64_t value = 0;
        if (!c.Signed(value)) return refuse("has a number cut off or longer than 5 bytes");
        // Checked while still 64 bits wide: narrowed first, a value too large could come out as
        // one in range.
        if (value < 0 || value > kReplayMaxButtons) {
          std::snprintf(why, whySize, "frame %llu reads the buttons as %lld, outside 0 to %d",
                        number, static_cast<long long>(value), kReplayMaxButtons);
          return false;
        }
        read.buttons = static_cast<std::int32_t>(value);
      } else if (tag == kPointerSame || tag == kPointerStep) {
        // Both stay 0 for kPointerSame, which then takes the same path as a step. From 100, 50 a
        // step of -3, 4 reads as 97, 54.
        std::int64_t dx = 0, dy = 0;
        if (tag == kPointerStep && (!c.Signed(dx) || !c.Signed(dy)))
          return refuse("has a number cut off or longer than 5 bytes");
        // Added in 64 bits, so that no step Signed can return overflows before the limit is
        // tested.
        std::int64_t x = pointerX + dx, y = pointerY + dy;
        if (!Within(x, kPointerReach) || !Within(y, kPointerReach)) {
          std::snprintf(why, whySize,
                        "frame %llu reads the pointer at %lld, %lld, outside the %d pixels either "
                        "way that a pointer can be",
                        number, static_cast<long long>(x), static_cast<long long>(y),
                        kPointerReach);
          return false;
        }
        pointerX = static_cast<std::int32_t>(x);
        pointerY = static_cast<std::int32_t>(y);
        read.pointer = true;
        read.x = pointerX;
        read.y = pointerY;
      } else {
        std::snprintf(why, whySize,
                      "frame %llu has a read of a kind this program does not know "
                      "(0x%02X)",
                      number, tag);
        return false;
      }
      if (!c.Byte(tag)) return refuse("is cut off");
    }
  }
  // The pointer read last is where the next frame's steps start.
  for (int i = frame.readCount - 1; i >= 0; i--) {
    // A repeated frame ends where the one before it did, which is why the writer leaves its
    // position alone for one.
    if (frame.reads[i].pointer) {
      pointerX = frame.reads[i].x;
      pointerY = frame.reads[i].y;
      break;
    }
  }
  if (!c.Little(frame.picture, 8)) return refuse("is cut off");
  return true;
}

void Say(char* why, std::size_t size, const char* text) {
  std::snprintf(why, size, "%s", text);
}

}  // namespace

// FNV-1a a byte at a time, wrapping at 64 bits. `hash` is the value to go on from: a result passed
// back in gives the hash of both pieces as one.
std::uint64_t ReplayCheck(const unsigned char* bytes, std::size_t size, std::uint64_t hash) {
  for (std::size_t i = 0; i < size; i++)
    hash = (hash ^ bytes[i]) * 0x100000001B3u;
  return hash;
}

// Must come before any frame: it resets the writer, dropping whatever w.bytes still held, and
// leaves no block open, so the start is ready to be stored at once.
void ReplayWriteStart(ReplayWriter& w, const ReplayStart& start) {
  w.size = 0;
  w.blockFrames = 0;
  w.frames = 0;
  w.haveLast = false;
  w.pointerX = w.pointerY = 0;
  std::memcpy(w.bytes, kReplayMagic, sizeof kReplayMagic);
  w.size = sizeof kReplayMagic;
  PutLittle(w, kReplayVersion, 2);
  PutLittle(w, static_cast<std::uint64_t>(start.width), 2);
  PutLittle(w, static_cast<std::uint64_t>(start.height), 2);
  PutLittle(w, start.seed, 8);
  PutText(w, start.program, sizeof start.program - 1);
  // Clamped once for both the count byte and the loop, so the two agree whatever spriteCount
  // holds.
  int sprites = std::clamp(start.spriteCount, 0, kReplayMaxSprites);
  Put(w, static_cast<unsigned char>(sprites));
  for (int i = 0; i < sprites; i++) {
    PutText(w, start.sprites[i].name, kReplayMaxNameBytes);
    PutLittle(w, start.sprites[i].pixels, 8);
  }
  // Covers everything before it, the magic included; it is worked out before its own bytes are
  // added.
  PutLittle(w, ReplayCheck(w.bytes, w.size), 8);
  w.blockStart = w.size;
}

// Appends one frame to the open block, opening one if need be, and closes the block when it is
// full. Bytes become ready to store only with that close.
void ReplayWriteFrame(ReplayWriter& w, const ReplayFrame& frame) {
  if (w.blockFrames == 0) {
    w.blockStart = w.size;
    // Only room for the header: its frame count and length are not known until ReplayCloseBlock
    // fills it in.
    w.size += kBlockHeader;
  }
  if (w.haveLast && SameReads(frame, w.last)) {
    Put(w, kAsTheLast);
  } else {
    int count = std::clamp(frame.readCount, 0, kReplayMaxReads);
    for (int i = 0; i < count; i++) {
      const ReplayRead& read = frame.reads[i];
      if (!read.pointer) {
        if (read.buttons >= 0 && read.buttons < kButtonsValue) {
          Put(w, static_cast<unsigned char>(read.buttons));
        } else {
          Put(w, kButtonsValue);
          PutSigned(w, read.buttons);
        }
      } else if (read.x == w.pointerX && read.y == w.pointerY) {
        Put(w, kPointerSame);
      } else {
        Put(w, kPointerStep);
        // Widened before subtracting, as the difference of two 32-bit positions may not fit 32
        // bits.
        PutSigned(w, std::int64_t{read.x} - w.pointerX);
        PutSigned(w, std::int64_t{read.y} - w.pointerY);
      }
      if (read.pointer) {
        w.pointerX = read.x;
        w.pointerY = read.y;
      }
    }
    Put(w, kFrameEnd);
  }
  PutLittle(w, frame.picture, 8);
  w.last = frame;
  // Keeps the count that was written, so that a later kAsTheLast repeats exactly the reads the
  // reader will have.
  w.last.readCount = std::clamp(frame.readCount, 0, kReplayMaxReads);
  w.haveLast = true;
  w.frames++;
  if (++w.blockFrames == kReplayBlockFrames) ReplayCloseBlock(w);
}

// Does nothing without frames, so it may be called at any time and leaves no block of 0 frames,
// which ReplayOpen refuses.
void ReplayCloseBlock(ReplayWriter& w) {
  if (w.blockFrames == 0) return;
  // The frames' bytes alone: a block from 100 to 406 has a length of 300, written 2C 01 00 00.
  std::size_t length = w.size - w.blockStart - kBlockHeader;
  unsigned char* header = w.bytes + w.blockStart;
  header[0] = kFrames;
  header[1] = static_cast<unsigned char>(w.blockFrames);
  for (int i = 0; i < 4; i++)
    header[2 + i] = static_cast<unsigned char>(length >> (8 * i));
  // The header is covered too, so it must be filled in by now.
  PutLittle(w, ReplayCheck(header, w.size - w.blockStart), 8);
  w.blockFrames = 0;
  w.blockStart = w.size;
}

// Closes the open block first, so that the total matches the frames in the file. No frame may be
// written afterwards: ReplayOpen refuses bytes that follow the end.
void ReplayWriteEnd(ReplayWriter& w) {
  ReplayCloseBlock(w);
  std::size_t from = w.size;
  Put(w, kEnd);
  PutLittle(w, w.frames, 8);
  PutLittle(w, ReplayCheck(w.bytes + from, w.size - from), 8);
  w.blockStart = w.size;
}

std::size_t ReplayReadyBytes(const ReplayWriter& w) {
  // An open block is held back whole, since its header is still blank and its check not yet made.
  return w.blockFrames == 0 ? w.size : w.blockStart;
}

// Counts the ready bytes again for itself, so no frame may be written between storing them and
// this call: a block closed in between would be dropped unstored.
void ReplayTakeBytes(ReplayWriter& w) {
  std::size_t ready = ReplayReadyBytes(w);
  std::memmove(w.bytes, w.bytes + ready, w.size - ready);
  w.size -= ready;
  // With no block open blockStart equals size, and both come to 0; otherwise the open block moves
  // to the front of the buffer.
  w.blockStart -= ready;
}

bool ReplayOpen(ReplayReader& reader, const unsigned char* bytes, std::size_t size, char* why,
                std::size_t whySize) {
  reader = {};
  // Kept as a pointer, not a copy: the bytes must stay in place, unchanged, for as long as the
  // reader plays them.
  reader.bytes = bytes;
  reader.size = size;
  Cursor c{bytes, 0, size};
  if (size == 0) return Say(why, whySize, "the file is empty"), false;
  if (size < sizeof kReplayMagic || std::memcmp(bytes, kReplayMagic, sizeof kReplayMagic) != 0)
    return Say(why, whySize, "not a replay file"), false;
  c.at = sizeof kReplayMagic;
  std::uint64_t version = 0, width = 0, height = 0, sprites = 0, check = 0;
  if (!c.Little(version, 2)) return Say(why, whySize, "cut off in its start"), false;
  if (version == 0) return Say(why, whySize, "its start is damaged (format 0)"), false;
  // Asked before anything after it is read, so a newer format is reported as such and not as
  // damage, however its start is laid out.
  if (version > kReplayVersion) {
    std::snprintf(why, whySize,
                  "it is of format %u, newer than this program's %d: a newer Quillomarsh plays it",
                  static_cast<unsigned>(version), kReplayVersion);
    return false;
  }
  reader.version = static_cast<int>(version);
  ReplayStart& start = reader.start;
  unsigned char count = 0;
  unsigned length = 0;
  if (!c.Little(width, 2) || !c.Little(height, 2) || !c.Little(start.seed, 8) ||
      !c.Text(start.program, kReplayMaxProgramBytes, length) || !c.Byte(count))
    return Say(why, whySize, "cut off in its start"), false;
  sprites = count;
  if (width < 1 || height < 1 || width > kReplayMaxScreenSide || height > kReplayMaxScreenSide) {
    std::snprintf(why, whySize,
                  "its screen of %u x %u pixels is not one this program can have (1 to %d a side)",
                  static_cast<unsigned>(width), static_cast<unsigned>(height),
                  kReplayMaxScreenSide);
    return false;
  }
  // Must come before the loop below, which fills one entry of start.sprites for each file named.
  if (sprites > kReplayMaxSprites) {
    std::snprintf(why, whySize, "it names %u sprite files, more than the %d a session loads",
                  static_cast<unsigned>(sprites), kReplayMaxSprites);
    return false;
  }
  start.width = static_cast<int>(width);
  start.height = static_cast<int>(height);
  start.spriteCount = static_cast<int>(sprites);
  for (int i = 0; i < start.spriteCount; i++) {
    if (!c.Text(start.sprites[i].name, kReplayMaxNameBytes, length)) {
      if (length <= kReplayMaxNameBytes) return Say(why, whySize, "cut off in its start"), false;
      std::snprintf(why, whySize,
                    "the name of its sprite file %d is %u bytes, over the limit of %d", i + 1,
                    length, kReplayMaxNameBytes);
      return false;
    }
    if (!c.Little(start.sprites[i].pixels, 8))
      return Say(why, whySize, "cut off in its start"), false;
  }
  // Noted before the check is read, as reading it moves the cursor past the bytes it covers.
  std::size_t startEnd = c.at;
  if (!c.Little(check, 8)) return Say(why, whySize, "cut off in its start"), false;
  if (check != ReplayCheck(bytes, startEnd))
    return Say(why, whySize, "its start is damaged (its check does not match)"), false;
  // The names are printed (the verdict, the log): none may hold what a terminal would act on.
  if (!Printable(start.program)) {
    return Say(why, whySize,
               "the version that recorded it holds control characters or is not UTF-8"),
           false;
  }
  for (int i = 0; i < start.spriteCount; i++) {
    if (!Printable(start.sprites[i].name)) {
      std::snprintf(why, whySize,
                    "the name of its sprite file %d holds control characters or is not UTF-8",
                    i + 1);
      return false;
    }
  }
  std::size_t framesAt = c.at;

  // Every block, checked and decoded, so that playing it meets no surprise.
  // The reader's own frames, as play will use them: a frame is 4 KiB, and opening stays reentrant.
  ReplayFrame* last = &reader.last;
  ReplayFrame* frame = &reader.checked;
  // Locals, not the reader's own fields: those stay as cleared above, so that ReplayNextFrame
  // starts from the first frame with no last one and the pointer at 0, 0.
  bool haveLast = false, ok = true;
  std::int32_t pointerX = 0, pointerY = 0;
  std::uint64_t frames = 0, blocks = 0;
  // A file that stops right after a whole block leaves this loop without an error: it plays, with
  // `ended` not set.
  while (ok && c.at < size) {
    std::size_t blockAt = c.at;
    unsigned char kind = 0;
    c.Byte(kind);
    if (kind == kEnd) {
      std::uint64_t total = 0;
      // The end is 17 bytes: its kind, the total and the check, which covers the first nine.
      if (!c.Little(total, 8) || !c.Little(check, 8)) {
        Say(why, whySize, "cut off in its end");
        ok = false;
      } else if (check != ReplayCheck(bytes + blockAt, 9)) {
        Say(why, whySize, "its end is damaged (its check does not match)");
        ok = false;
      } else if (total != frames) {
        std::snprintf(why, whySize, "its end counts %llu frames where it holds %llu",
                      static_cast<unsigned long long>(total),
                      static_cast<unsigned long long>(frames));
        ok = false;
      } else if (c.at != size) {
        Say(why, whySize, "bytes follow its end");
        ok = false;
      } else {
        reader.ended = true;
      }
      break;
    }
    std::uint64_t inBlock = 0, length = 0;
    if (kind != kFrames) {
      std::snprintf(why, whySize, "block %llu is of no kind this program knows",
                    static_cast<unsigned long long>(blocks) + 1);
      ok = false;
      break;
    }
    if (!c.Little(inBlock, 1) || !c.Little(length, 4)) {
      Say(why, whySize, "cut off in the middle of a block");
      ok = false;
      break;
    }
    if (inBlock == 0) {
      std::snprintf(why, whySize, "block %llu holds 0 frames, not 1 to 255",
                    static_cast<unsigned long long>(blocks) + 1);
      ok = false;
      break;
    }
    if (length > kReplayMaxBlockBytes) {
      std::snprintf(why, whySize, "block %llu is %llu bytes long, over the limit of %zu",
                    static_cast<unsigned long long>(blocks) + 1,
                    static_cast<unsigned long long>(length), kReplayMaxBlockBytes);
      ok = false;
      break;
    }
    auto bodyBytes = static_cast<std::size_t>(length);  // at most kReplayMaxBlockBytes
    // Makes sure of the check as well as the body, so reading it below cannot fail.
    if (size - c.at < bodyBytes + kCheckBytes) {
      Say(why, whySize, "cut off in the middle of a block");
      ok = false;
      break;
    }
    // Its own cursor, ending with the body, so that a malformed frame cannot read on into the
    // check or the next block.
    Cursor body{bytes, c.at, c.at + bodyBytes};
    c.at += bodyBytes;
    c.Little(check, 8);
    if (check != ReplayCheck(bytes + blockAt, kBlockHeader + bodyBytes)) {
      std::snprintf(why, whySize, "block %llu is damaged (its check does not match)",
                    static_cast<unsigned long long>(blocks) + 1);
      ok = false;
      break;
    }
    for (std::uint64_t i = 0; i < inBlock; i++) {
      if (!ReadFrame(body, haveLast, *last, pointerX, pointerY, *frame,
                     static_cast<unsigned long long>(frames) + 1, why, whySize)) {
        ok = false;
        break;
      }
      // Swaps pointers, not frames: the one just read becomes the last, and the older one is
      // overwritten next.
      std::swap(last, frame);
      haveLast = true;
      frames++;
    }
    // The frames must use up the body exactly; left over bytes mean that the count and the length
    // disagree.
    if (ok && body.at != body.end) {
      std::snprintf(why, whySize, "block %llu holds more than its frames",
                    static_cast<unsigned long long>(blocks) + 1);
      ok = false;
    }
    blocks++;
  }
  if (!ok) return false;
  // Set only on success. ReplayNextFrame stops by this count, so it does not take the end for
  // another block.
  reader.frames = frames;
  reader.at = framesAt;
  return true;
}

// Decodes the next frame into `frame`; false once all have been given. Only for a reader that
// ReplayOpen accepted.
bool ReplayNextFrame(ReplayReader& r, ReplayFrame& frame) {
  if (r.framesRead == r.frames) return false;
  if (r.blockFramesLeft == 0) {
    // The blocks were checked when the file was opened.
    std::size_t length = 0;
    for (int i = 0; i < 4; i++)
      length |= std::size_t{r.bytes[r.at + 2 + i]} << (8 * i);
    // The header is read in place: the frame count at byte 1, the length at bytes 2 to 5.
    r.blockFramesLeft = r.bytes[r.at + 1];
    r.at += kBlockHeader;
    r.blockEnd = r.at + length;
  }
  Cursor c{r.bytes, r.at, r.blockEnd};
  char unused[1];  // the frame was read whole when the file was opened
  // The result is not looked at: ReplayOpen decoded these same bytes in the same order, from the
  // same starting state.
  ReadFrame(c, r.haveLast, r.last, r.pointerX, r.pointerY, frame, 0, unused, sizeof unused);
  r.at = c.at;
  r.last = frame;
  r.haveLast = true;
  r.framesRead++;
  // After the block's last frame, steps over its check to the next block's header.
  if (--r.blockFramesLeft == 0) r.at = r.blockEnd + kCheckBytes;
  return true;
}
