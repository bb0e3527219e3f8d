// Recording a session and playing one back: the file, the input the game read (kept, or answered
// from the recording), each frame's picture hash and the verdict.
#include "platform/core/replay/replay_session.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/core/backend.h"
#include "platform/core/command_line.h"
#include "platform/core/file_read.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/replay/picture_hash.h"
#include "platform/core/replay/recording_file.h"
#include "platform/core/replay/replay_file.h"
#include "platform/core/settings.h"

namespace {

struct Session {
  StartMode mode;
  bool unpaced;
  char path[1024];  // the file recorded to or played
  // Recording.
  ReplayStart start;  // what the session started from
  bool startWritten;
  bool fileOpen;                // the file is checked and open, not yet emptied: the start runs
  bool writing;                 // false once a write failed: the game goes on unrecorded
  std::uint64_t framesWritten;  // frames of the whole blocks written out so far
  ReplayFrame frame;
  // Playing.
  std::vector<unsigned char> file;
  ReplayReader reader;
  bool haveFrame;  // `frame` holds the recorded frame being played
  int nextRead;
  bool inputDiffers;  // the game read the input otherwise than the recording did
  std::uint64_t played;
  bool started;  // the frames began: a replay ended now stopped early
  bool over;
  int exitCode;
  // The picture's tiles as last hashed; `rowsKnown` false where the back buffer is new.
  bool rowsKnown;
  KitPointer lastPointer;
};

Session session;
ReplayWriter writer;

// A line for the log and for whoever started the program.
void Tell(const char* line) {
  Log("%s", line);
  TellUser("%s", line);
}

// "what PATH: why", told.
void TellOfFile(const char* what, const char* why) {
  char line[sizeof session.path + 1024];
  std::snprintf(line, sizeof line, "%s %s: %s", what, session.path, why);
  Tell(line);
}

PictureHashes pictureHashes;  // the back buffer's, as last hashed

// The file's start goes before its first frame, or its end where it has none.
void WriteStartOnce() {
  if (session.startWritten) return;
  ReplayWriteStart(writer, session.start);
  session.startWritten = true;
}

void WriteReady() {
  std::size_t ready = ReplayReadyBytes(writer);
  if (!session.writing || ready == 0) return;
  char why[512] = "";
  if (!WriteRecordingFile(writer.bytes, ready, why, sizeof why)) {
    session.writing = false;
    char line[700];
    std::snprintf(line, sizeof line, "%s (it keeps its first %llu frames)", why,
                  static_cast<unsigned long long>(session.framesWritten));
    TellOfFile("the recording stopped:", line);
    BackendCloseRecording();
    return;
  }
  ReplayTakeBytes(writer);
  session.framesWritten = writer.frames - static_cast<std::uint64_t>(writer.blockFrames);
}

// Why the frame being played may differ, where the file can tell.
void WhatDiffers(char* why, std::size_t size) {
  const ReplayStart& recorded = session.reader.start;
  const KitSettings& settings = Settings();
  why[0] = '\0';
  if (recorded.width != settings.width || recorded.height != settings.height) {
    std::snprintf(why, size, ": it was recorded on a %d x %d screen, this one is %d x %d",
                  recorded.width, recorded.height, settings.width, settings.height);
    return;
  }
  for (int i = 0; i < std::max(recorded.spriteCount, session.start.spriteCount); i++) {
    const ReplaySprite* was = i < recorded.spriteCount ? &recorded.sprites[i] : nullptr;
    const ReplaySprite* now = i < session.start.spriteCount ? &session.start.sprites[i] : nullptr;
    if (was != nullptr && now != nullptr && std::strcmp(was->name, now->name) == 0 &&
        was->pixels == now->pixels)
      continue;
    const char* name = now != nullptr ? now->name : was->name;
    const char* how = now == nullptr     ? "was loaded when it was recorded"
                      : was == nullptr   ? "was not loaded when it was recorded"
                      : now->pixels == 0 ? "is refused here"
                      : was->pixels == 0 ? "was refused when it was recorded"
                                         : "is not the picture it was recorded with";
    std::snprintf(why, size, ": the sprite file %s %s", name, how);
    return;
  }
  if (std::strcmp(recorded.program, QUILLOMARSH_VERSION) != 0) {
    std::snprintf(why, size, ": it was recorded by Quillomarsh %s, this is %s", recorded.program,
                  QUILLOMARSH_VERSION);
    return;
  }
  if (session.inputDiffers) {
    std::snprintf(why, size, ": the game read the pointer and buttons otherwise than recorded");
  }
}

void Verdict(const char* line, int exitCode) {
  session.over = true;
  session.exitCode = exitCode;
  Tell(line);
}

bool NextRecordedFrame() {
  session.haveFrame = ReplayNextFrame(session.reader, session.frame);
  session.nextRead = 0;
  session.inputDiffers = false;
  return session.haveFrame;
}

// The next recorded read, if it is of that kind.
const ReplayRead* NextRead(bool pointer) {
  if (!session.haveFrame || session.over) return nullptr;
  if (session.nextRead >= session.frame.readCount ||
      session.frame.reads[session.nextRead].pointer != pointer) {
    session.inputDiffers = true;
    return nullptr;
  }
  return &session.frame.reads[session.nextRead++];
}

void Recorded(const ReplayRead& read) {
  if (session.mode != StartMode::Record) return;
  ReplayFrame& frame = session.frame;
  if (frame.readCount < kReplayMaxReads) {
    frame.reads[frame.readCount++] = read;
  } else if (session.writing) {
    session.writing = false;
    TellOfFile("the recording stopped:", "a frame read the input more than 255 times");
    BackendCloseRecording();
  }
}

}  // namespace

bool OpenSession() {
  session = {};
  session.mode = Options().mode;
  session.unpaced = Options().unpaced;
  std::snprintf(session.path, sizeof session.path, "%s", Options().path);
  session.started = false;
  session.rowsKnown = false;
  session.over = false;
  session.exitCode = 0;
  session.start = {};
  session.start.width = Settings().width;
  session.start.height = Settings().height;
  std::snprintf(session.start.program, sizeof session.start.program, "%s", QUILLOMARSH_VERSION);
  char why[512] = "";
  if (session.mode == StartMode::Record) {
    if (!OpenRecordingFile(session.path, why, sizeof why)) {
      TellOfFile("cannot record to", why);
      return false;
    }
    // Emptied by StartSession: a start that fails after this leaves the file as it was. A file
    // this made stays, empty, as a shell's `>` leaves one: taking it away by its name could take
    // what another program put there meanwhile.
    session.fileOpen = true;
    session.writing = false;
    session.startWritten = false;
    session.framesWritten = 0;
    return true;
  }
  if (session.mode != StartMode::Replay) return true;
  long long size = 0;
  char detail[256] = "";
  // The magic first: a large file of another kind is refused before it is read.
  FileRead read = ReadWholeFile(session.path, kReplayMaxFileBytes, kReplayMagic, kReplayMagicBytes,
                                session.file, size, detail, sizeof detail);
  if (read != FileRead::Read) {
    SayFileRead(read, detail, size, kReplayMaxFileBytes, "not a replay file", why, sizeof why);
    TellOfFile("cannot replay", why);
    return false;
  }
  if (!ReplayOpen(session.reader, session.file.data(), session.file.size(), why, sizeof why)) {
    TellOfFile("cannot replay", why);
    return false;
  }
  if (session.reader.frames == 0) {
    TellOfFile("cannot replay", "it holds no frames");
    return false;
  }
  Log("replaying %s: %llu frames recorded by Quillomarsh %s%s%s", session.path,
      static_cast<unsigned long long>(session.reader.frames), session.reader.start.program,
      session.reader.ended ? "" : ", cut short", session.unpaced ? ", unpaced" : "");
  return true;
}

bool StartSession() {
  if (session.mode == StartMode::Record && session.fileOpen) {
    session.fileOpen = false;
    char why[512] = "";
    if (!EmptyRecordingFile(why, sizeof why)) {
      TellOfFile("cannot record to", why);
      return false;
    }
    session.writing = true;
    Log("recording to %s", session.path);
  }
  session.started = true;
  session.played = 0;
  session.frame.readCount = 0;
  session.lastPointer = {0, 0};
  if (session.mode == StartMode::Replay) {
    SeedKitRandomFrom(session.reader.start.seed);
    NextRecordedFrame();
  } else {
    session.start.seed = SeedKitRandom();
  }
  return true;
}

bool SessionUnpaced() {
  return Options().unpaced;
}

void SessionSpriteLoaded(const char* name, const Rgb565Image* image) {
  ReplayStart& start = session.start;
  if (start.spriteCount == kReplayMaxSprites) return;
  ReplaySprite& sprite = start.sprites[start.spriteCount++];
  std::snprintf(sprite.name, sizeof sprite.name, "%s", name);
  sprite.pixels = 0;
  // Only a session recorded or played needs its sprites' hashes.
  if (image == nullptr || session.mode == StartMode::Play) return;
  unsigned char size[8];
  for (int i = 0; i < 4; i++) {
    size[i] = static_cast<unsigned char>(image->width >> (8 * i));
    size[4 + i] = static_cast<unsigned char>(image->height >> (8 * i));
  }
  std::uint64_t hash = ReplayCheck(size, sizeof size);
  for (std::uint16_t pixel : image->pixels) {
    const unsigned char bytes[2] = {static_cast<unsigned char>(pixel),
                                    static_cast<unsigned char>(pixel >> 8)};
    hash = ReplayCheck(bytes, sizeof bytes, hash);
  }
  sprite.pixels = hash | 1;  // never 0, which is refused
}

void SessionFrameDrawn(const Surface565& back, const RectList& drawn) {
  if (session.mode == StartMode::Play || back.pixels == nullptr) return;
  if (session.mode == StartMode::Record && !session.writing) return;
  if (session.mode == StartMode::Replay && (session.over || !session.haveFrame)) return;
  if (!session.rowsKnown) {
    HashTiles(pictureHashes, back, 0, back.height, 0, back.width);
    session.rowsKnown = true;
  } else {
    for (int i = 0; i < drawn.count; i++) {
      const PixelRect& r = drawn.rects[i];
      HashTiles(pictureHashes, back, r.top, r.top + r.height, r.left, r.left + r.width);
    }
  }
  std::uint64_t picture = HashOfRows(pictureHashes, back.width, back.height);
  if (session.mode == StartMode::Record) {
    WriteStartOnce();
    session.frame.picture = picture;
    ReplayWriteFrame(writer, session.frame);
    session.frame.readCount = 0;
    WriteReady();  // whole blocks only: a second's frames at a time
    return;
  }
  std::uint64_t total = session.reader.frames;
  session.played++;
  char line[1400];
  if (picture != session.frame.picture || session.inputDiffers ||
      session.nextRead != session.frame.readCount) {
    if (session.nextRead != session.frame.readCount) session.inputDiffers = true;
    char why[600];
    WhatDiffers(why, sizeof why);
    std::snprintf(line, sizeof line, "replay: frame %llu of %llu differs from the recording%s",
                  static_cast<unsigned long long>(session.played),
                  static_cast<unsigned long long>(total), why);
    Verdict(line, 1);
    return;
  }
  if (!NextRecordedFrame()) {
    std::snprintf(line, sizeof line, "replay: all %llu frames matched",
                  static_cast<unsigned long long>(total));
    Verdict(line, 0);
  }
}

bool SessionPlaysInput() {
  return session.mode == StartMode::Replay;
}

KitPointer PlayedPointer() {
  if (const ReplayRead* read = NextRead(true)) session.lastPointer = {read->x, read->y};
  return session.lastPointer;
}

int PlayedButtons() {
  const ReplayRead* read = NextRead(false);
  return read != nullptr ? read->buttons : 0;
}

void SessionInputRead(const ReplayRead& read) {
  Recorded(read);
}

bool SessionOver() {
  return session.over;
}

int EndSession() {
  // A start that failed before the recording began: the file is left as it was.
  if (session.fileOpen) BackendCloseRecording();
  session.fileOpen = false;
  if (session.mode == StartMode::Record && session.writing) {
    WriteStartOnce();
    ReplayWriteEnd(writer);
    WriteReady();
    if (session.writing) {
      Log("recorded %llu frames to %s", static_cast<unsigned long long>(writer.frames),
          session.path);
      BackendCloseRecording();
    }
    session.writing = false;
  }
  if (session.mode == StartMode::Replay && session.started && !session.over) {
    char line[200];
    std::snprintf(line, sizeof line, "replay: stopped at frame %llu of %llu",
                  static_cast<unsigned long long>(session.played),
                  static_cast<unsigned long long>(session.reader.frames));
    Verdict(line, 0);
  }
  int code = session.exitCode;
  session.mode = StartMode::Play;
  session.started = false;
  session.file.clear();
  session.file.shrink_to_fit();
  return code;
}
