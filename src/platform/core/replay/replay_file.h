// The replay file: what a session started from, and for every frame what the game read of the
// pointer and buttons and the hash of the picture it showed. Made block by block as the game
// goes; docs/replay.md describes it byte by byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/kit.h"

constexpr int kReplayVersion = 1;                      // the newest format this program writes
constexpr long kReplayMaxFileBytes = 256L << 20;       // larger files are refused unread
constexpr int kReplayMaxSprites = 16;                  // sprite files a session may load
constexpr int kReplayMaxNameBytes = 63;                // of a sprite's name
constexpr int kReplayMaxProgramBytes = 255;            // of the version that recorded it
constexpr int kReplayMaxButtons = 7;                   // every button held: what a read can say
constexpr int kReplayMaxReads = 255;                   // reads of the input in one frame
constexpr int kReplayMaxScreenSide = 4096;             // a screen's width and height
constexpr int kReplayBlockFrames = 60;                 // frames a block holds: a second's
constexpr std::size_t kReplayMaxBlockBytes = 1 << 20;  // a block's frames, encoded

struct ReplaySprite {
  char name[kReplayMaxNameBytes + 1];
  std::uint64_t pixels;  // the hash of its decoded picture; 0 where it was refused
};

// What the session started from.
struct ReplayStart {
  int width;  // the screen
  int height;
  std::uint64_t seed;                        // of the random numbers
  char program[kReplayMaxProgramBytes + 1];  // the version that recorded it, as --version says
  int spriteCount;                           // in the order they were loaded
  ReplaySprite sprites[kReplayMaxSprites];
};

// One answer the game got: of KitReadPointer (x, y, each within kPointerReach) or of
// KitReadButtons (buttons, 0 to kReplayMaxButtons).
struct ReplayRead {
  bool pointer;
  std::int32_t x;
  std::int32_t y;
  std::int32_t buttons;
};

// One frame: its reads in the order they were made, and its picture's hash.
struct ReplayFrame {
  int readCount;
  ReplayRead reads[kReplayMaxReads];
  std::uint64_t picture;
};

// FNV-1a, 64 bits, over bytes: each block's check. `hash` continues one made over bytes before.
constexpr std::uint64_t kReplayCheckStart = 0xCBF29CE484222325u;
std::uint64_t ReplayCheck(const unsigned char* bytes, std::size_t size,
                          std::uint64_t hash = kReplayCheckStart);

// The encoder's state: the bytes made and not yet written out, and what the next frame is told
// apart from. Large (a block's worth of bytes): one lives in the core.
struct ReplayWriter {
  unsigned char bytes[kReplayMaxBlockBytes + 4096];
  std::size_t size;        // bytes made, ready to be written
  std::size_t blockStart;  // where the open block's header is in bytes; its frames follow
  int blockFrames;         // frames in the open block
  std::uint64_t frames;    // in the whole file so far
  bool haveLast;           // `last` holds the frame before
  ReplayFrame last;
  std::int32_t pointerX;  // the last pointer read, from which the next is told as a step
  std::int32_t pointerY;
};

// The magic a replay file starts with.
constexpr std::size_t kReplayMagicBytes = 8;
extern const unsigned char kReplayMagic[kReplayMagicBytes];

// The file's start: the magic, the version and what the session started from.
void ReplayWriteStart(ReplayWriter& writer, const ReplayStart& start);
// A frame, in the open block; a block is closed when it holds kReplayBlockFrames.
void ReplayWriteFrame(ReplayWriter& writer, const ReplayFrame& frame);
// Closes the open block, if it has frames: the bytes then end at a whole block.
void ReplayCloseBlock(ReplayWriter& writer);
// The end: closes the open block and says how many frames the file holds.
void ReplayWriteEnd(ReplayWriter& writer);
// The bytes that are whole blocks (and the start), which may be written out now; `TakeBytes`
// forgets them once they were.
std::size_t ReplayReadyBytes(const ReplayWriter& writer);
void ReplayTakeBytes(ReplayWriter& writer);

// A file being played: checked whole when opened, then read a frame at a time.
struct ReplayReader {
  const unsigned char* bytes;
  std::size_t size;
  ReplayStart start;
  std::uint64_t frames;  // frames the file holds
  bool ended;            // it closes with an end (the session was not cut short)
  int version;
  // Where the next frame is read from.
  std::size_t at;
  std::size_t blockEnd;
  int blockFramesLeft;
  std::uint64_t framesRead;
  bool haveLast;
  ReplayFrame last;
  ReplayFrame checked;  // the frame beside `last` while the file is checked
  std::int32_t pointerX;
  std::int32_t pointerY;
};

// Checks every byte of the file and reads its start; false, with why in a few words ("not a
// replay file", "cut off in the middle of a block", a field and its limit ...), if it cannot be
// played. A file that ends at a block's end holds the frames before it: what a session cut short
// leaves. The names it holds are UTF-8 without control characters, safe to print anywhere.
bool ReplayOpen(ReplayReader& reader, const unsigned char* bytes, std::size_t size, char* why,
                std::size_t whySize);
// The next frame, in order; false after the last.
bool ReplayNextFrame(ReplayReader& reader, ReplayFrame& frame);
