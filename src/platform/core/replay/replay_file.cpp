// Encoding and checking the replay file (its layout is in docs/replay.md).
#include "platform/core/replay/replay_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr unsigned char kMagic[8] = {'Q', 'M', 'R', 'E', 'P', 'L', 'A', 'Y'};
constexpr unsigned char kFrames = 'F';
constexpr unsigned char kEnd = 'E';
constexpr std::size_t kBlockHeader = 6;  // its kind, frames (1 byte) and length (4 bytes)
constexpr std::size_t kCheckBytes = 8;

// A frame's tags. Buttons 0..7 are the tag itself; anything else follows the tag 0x08.
constexpr unsigned char kButtonsValue = 0x08;  // then the value, as a signed number
constexpr unsigned char kPointerSame = 0x10;   // where the last pointer read was
constexpr unsigned char kPointerStep = 0x11;   // then the step from there, x and y
constexpr unsigned char kAsTheLast = 0x20;     // the reads of the frame before, alike
constexpr unsigned char kFrameEnd = 0x30;      // no more reads; the picture's hash follows

void Put(ReplayWriter& w, unsigned char byte) {
  w.bytes[w.size++] = byte;
}

void PutLittle(ReplayWriter& w, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; i++)
    Put(w, static_cast<unsigned char>(value >> (8 * i)));
}

// A signed number: zigzag (0, -1, 1, -2 ... as 0, 1, 2, 3 ...), then 7 bits a byte, low first.
void PutSigned(ReplayWriter& w, std::int64_t value) {
  auto bits = (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
  while (bits >= 0x80) {
    Put(w, static_cast<unsigned char>(bits | 0x80));
    bits >>= 7;
  }
  Put(w, static_cast<unsigned char>(bits));
}

void PutText(ReplayWriter& w, const char* text, std::size_t most) {
  std::size_t length = strnlen(text, most);
  Put(w, static_cast<unsigned char>(length));
  std::memcpy(w.bytes + w.size, text, length);
  w.size += length;
}

bool SameReads(const ReplayFrame& a, const ReplayFrame& b) {
  if (a.readCount != b.readCount) return false;
  for (int i = 0; i < a.readCount; i++) {
    const ReplayRead &x = a.reads[i], &y = b.reads[i];
    if (x.pointer != y.pointer) return false;
    if (x.pointer ? x.x != y.x || x.y != y.y : x.buttons != y.buttons) return false;
  }
  return true;
}

// Reading, bounded by the end it is given: every step says whether the bytes were there.
struct Cursor {
  const unsigned char* bytes;
  std::size_t at;
  std::size_t end;

  bool Byte(unsigned char& value) {
    if (at >= end) return false;
    value = bytes[at++];
    return true;
  }
  bool Little(std::uint64_t& value, int count) {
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
    for (int shift = 0; shift < 35; shift += 7) {
      unsigned char byte = 0;
      if (!Byte(byte)) return false;
      bits |= std::uint64_t{byte & 0x7Fu} << shift;
      if ((byte & 0x80) == 0) {
        value = static_cast<std::int64_t>(bits >> 1) ^ -static_cast<std::int64_t>(bits & 1);
        return true;
      }
    }
    return false;
  }
  bool Text(char* text, std::size_t most) {
    unsigned char length = 0;
    if (!Byte(length) || length > most || end - at < length) return false;
    std::memcpy(text, bytes + at, length);
    text[length] = '\0';
    at += length;
    return true;
  }
};

bool InInt32(std::int64_t value) {
  return value >= INT32_MIN && value <= INT32_MAX;
}

// One frame from the cursor, after the frame before (`last`, if `haveLast`).
bool ReadFrame(Cursor& c, bool haveLast, const ReplayFrame& last, std::int32_t& pointerX,
               std::int32_t& pointerY, ReplayFrame& frame) {
  frame.readCount = 0;
  unsigned char tag = 0;
  if (!c.Byte(tag)) return false;
  if (tag == kAsTheLast) {
    if (!haveLast) return false;
    frame.readCount = last.readCount;
    std::copy(last.reads, last.reads + last.readCount, frame.reads);
  } else {
    while (tag != kFrameEnd) {
      if (frame.readCount == kReplayMaxReads) return false;
      ReplayRead& read = frame.reads[frame.readCount++];
      read = {};
      if (tag < kButtonsValue) {
        read.buttons = tag;
      } else if (tag == kButtonsValue) {
        std::int64_t value = 0;
        if (!c.Signed(value) || !InInt32(value)) return false;
        read.buttons = static_cast<std::int32_t>(value);
      } else if (tag == kPointerSame || tag == kPointerStep) {
        std::int64_t dx = 0, dy = 0;
        if (tag == kPointerStep && (!c.Signed(dx) || !c.Signed(dy))) return false;
        if (!InInt32(pointerX + dx) || !InInt32(pointerY + dy)) return false;
        pointerX = static_cast<std::int32_t>(pointerX + dx);
        pointerY = static_cast<std::int32_t>(pointerY + dy);
        read.pointer = true;
        read.x = pointerX;
        read.y = pointerY;
      } else {
        return false;
      }
      if (!c.Byte(tag)) return false;
    }
  }
  // The pointer read last is where the next frame's steps start.
  for (int i = frame.readCount - 1; i >= 0; i--) {
    if (frame.reads[i].pointer) {
      pointerX = frame.reads[i].x;
      pointerY = frame.reads[i].y;
      break;
    }
  }
  return c.Little(frame.picture, 8);
}

void Say(char* why, std::size_t size, const char* text) {
  std::snprintf(why, size, "%s", text);
}

}  // namespace

std::uint64_t ReplayCheck(const unsigned char* bytes, std::size_t size, std::uint64_t hash) {
  for (std::size_t i = 0; i < size; i++)
    hash = (hash ^ bytes[i]) * 0x100000001B3u;
  return hash;
}

void ReplayWriteStart(ReplayWriter& w, const ReplayStart& start) {
  w.size = 0;
  w.blockFrames = 0;
  w.frames = 0;
  w.haveLast = false;
  w.pointerX = w.pointerY = 0;
  std::memcpy(w.bytes, kMagic, sizeof kMagic);
  w.size = sizeof kMagic;
  PutLittle(w, kReplayVersion, 2);
  PutLittle(w, static_cast<std::uint64_t>(start.width), 2);
  PutLittle(w, static_cast<std::uint64_t>(start.height), 2);
  PutLittle(w, start.seed, 8);
  PutText(w, start.program, sizeof start.program - 1);
  int sprites = std::clamp(start.spriteCount, 0, kReplayMaxSprites);
  Put(w, static_cast<unsigned char>(sprites));
  for (int i = 0; i < sprites; i++) {
    PutText(w, start.sprites[i].name, kReplayMaxNameBytes);
    PutLittle(w, start.sprites[i].pixels, 8);
  }
  PutLittle(w, ReplayCheck(w.bytes, w.size), 8);
  w.blockStart = w.size;
}

void ReplayWriteFrame(ReplayWriter& w, const ReplayFrame& frame) {
  if (w.blockFrames == 0) {
    w.blockStart = w.size;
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
  w.last.readCount = std::clamp(frame.readCount, 0, kReplayMaxReads);
  w.haveLast = true;
  w.frames++;
  if (++w.blockFrames == kReplayBlockFrames) ReplayCloseBlock(w);
}

void ReplayCloseBlock(ReplayWriter& w) {
  if (w.blockFrames == 0) return;
  std::size_t length = w.size - w.blockStart - kBlockHeader;
  unsigned char* header = w.bytes + w.blockStart;
  header[0] = kFrames;
  header[1] = static_cast<unsigned char>(w.blockFrames);
  for (int i = 0; i < 4; i++)
    header[2 + i] = static_cast<unsigned char>(length >> (8 * i));
  PutLittle(w, ReplayCheck(header, w.size - w.blockStart), 8);
  w.blockFrames = 0;
  w.blockStart = w.size;
}

void ReplayWriteEnd(ReplayWriter& w) {
  ReplayCloseBlock(w);
  std::size_t from = w.size;
  Put(w, kEnd);
  PutLittle(w, w.frames, 8);
  PutLittle(w, ReplayCheck(w.bytes + from, w.size - from), 8);
  w.blockStart = w.size;
}

std::size_t ReplayReadyBytes(const ReplayWriter& w) {
  return w.blockFrames == 0 ? w.size : w.blockStart;
}

void ReplayTakeBytes(ReplayWriter& w) {
  std::size_t ready = ReplayReadyBytes(w);
  std::memmove(w.bytes, w.bytes + ready, w.size - ready);
  w.size -= ready;
  w.blockStart -= ready;
}

bool ReplayOpen(ReplayReader& reader, const unsigned char* bytes, std::size_t size, char* why,
                std::size_t whySize) {
  reader = {};
  reader.bytes = bytes;
  reader.size = size;
  Cursor c{bytes, 0, size};
  if (size == 0) return Say(why, whySize, "the file is empty"), false;
  if (size < sizeof kMagic || std::memcmp(bytes, kMagic, sizeof kMagic) != 0)
    return Say(why, whySize, "not a replay file"), false;
  c.at = sizeof kMagic;
  std::uint64_t version = 0, width = 0, height = 0, sprites = 0, check = 0;
  if (!c.Little(version, 2)) return Say(why, whySize, "cut off in its start"), false;
  if (version == 0) return Say(why, whySize, "its start is damaged (format 0)"), false;
  if (version > kReplayVersion) {
    std::snprintf(why, whySize,
                  "it is of format %u, newer than this program's %d: a newer Quillomarsh plays it",
                  static_cast<unsigned>(version), kReplayVersion);
    return false;
  }
  reader.version = static_cast<int>(version);
  ReplayStart& start = reader.start;
  unsigned char count = 0;
  if (!c.Little(width, 2) || !c.Little(height, 2) || !c.Little(start.seed, 8) ||
      !c.Text(start.program, sizeof start.program - 1) || !c.Byte(count))
    return Say(why, whySize, "cut off in its start"), false;
  sprites = count;
  if (width < 1 || height < 1 || width > kReplayMaxScreenSide || height > kReplayMaxScreenSide) {
    std::snprintf(why, whySize, "its screen of %u x %u pixels is not one this program can have",
                  static_cast<unsigned>(width), static_cast<unsigned>(height));
    return false;
  }
  if (sprites > kReplayMaxSprites) {
    std::snprintf(why, whySize, "it names %u sprite files, more than the %d a session loads",
                  static_cast<unsigned>(sprites), kReplayMaxSprites);
    return false;
  }
  start.width = static_cast<int>(width);
  start.height = static_cast<int>(height);
  start.spriteCount = static_cast<int>(sprites);
  for (int i = 0; i < start.spriteCount; i++) {
    if (!c.Text(start.sprites[i].name, kReplayMaxNameBytes) ||
        !c.Little(start.sprites[i].pixels, 8))
      return Say(why, whySize, "cut off in its start"), false;
  }
  std::size_t startEnd = c.at;
  if (!c.Little(check, 8)) return Say(why, whySize, "cut off in its start"), false;
  if (check != ReplayCheck(bytes, startEnd))
    return Say(why, whySize, "its start is damaged (its check does not match)"), false;
  std::size_t framesAt = c.at;

  // Every block, checked and decoded, so that playing it meets no surprise.
  // The reader's own frames, as play will use them: a frame is 4 KiB, and opening stays reentrant.
  ReplayFrame* last = &reader.last;
  ReplayFrame* frame = &reader.checked;
  bool haveLast = false, ok = true;
  std::int32_t pointerX = 0, pointerY = 0;
  std::uint64_t frames = 0, blocks = 0;
  while (ok && c.at < size) {
    std::size_t blockAt = c.at;
    unsigned char kind = 0;
    c.Byte(kind);
    if (kind == kEnd) {
      std::uint64_t total = 0;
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
    if (inBlock == 0 || length > kReplayMaxBlockBytes) {
      std::snprintf(why, whySize, "block %llu says it holds %llu frames in %llu bytes",
                    static_cast<unsigned long long>(blocks) + 1,
                    static_cast<unsigned long long>(inBlock),
                    static_cast<unsigned long long>(length));
      ok = false;
      break;
    }
    auto bodyBytes = static_cast<std::size_t>(length);  // at most kReplayMaxBlockBytes
    if (size - c.at < bodyBytes + kCheckBytes) {
      Say(why, whySize, "cut off in the middle of a block");
      ok = false;
      break;
    }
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
      if (!ReadFrame(body, haveLast, *last, pointerX, pointerY, *frame)) {
        std::snprintf(why, whySize, "frame %llu cannot be read",
                      static_cast<unsigned long long>(frames) + 1);
        ok = false;
        break;
      }
      std::swap(last, frame);
      haveLast = true;
      frames++;
    }
    if (ok && body.at != body.end) {
      std::snprintf(why, whySize, "block %llu holds more than its frames",
                    static_cast<unsigned long long>(blocks) + 1);
      ok = false;
    }
    blocks++;
  }
  if (!ok) return false;
  reader.frames = frames;
  reader.at = framesAt;
  return true;
}

bool ReplayNextFrame(ReplayReader& r, ReplayFrame& frame) {
  if (r.framesRead == r.frames) return false;
  if (r.blockFramesLeft == 0) {
    // The blocks were checked when the file was opened.
    std::size_t length = 0;
    for (int i = 0; i < 4; i++)
      length |= std::size_t{r.bytes[r.at + 2 + i]} << (8 * i);
    r.blockFramesLeft = r.bytes[r.at + 1];
    r.at += kBlockHeader;
    r.blockEnd = r.at + length;
  }
  Cursor c{r.bytes, r.at, r.blockEnd};
  ReadFrame(c, r.haveLast, r.last, r.pointerX, r.pointerY, frame);
  r.at = c.at;
  r.last = frame;
  r.haveLast = true;
  r.framesRead++;
  if (--r.blockFramesLeft == 0) r.at = r.blockEnd + kCheckBytes;
  return true;
}
