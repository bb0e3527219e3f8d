// Recording a session and playing one back: the options, the input the game reads (KitReadPointer
// and KitReadButtons answer here, from the kit or from the recording), each frame's picture hash
// and the verdict.
#include "replay_session.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "damage.h"
#include "kit_core.h"
#include "kit_log.h"
#include "kit_random.h"
#include "kit_settings.h"
#include "replay_file.h"

namespace {

constexpr char kUsage[] =
    "usage: quillomarsh [--record FILE | --replay FILE [--fast]] [--help] [--version]";
constexpr char kHelp[] =
    "Quillomarsh: drop grass and dogs on a white field with the mouse, and watch them live.\n"
    "\n"
    "usage: quillomarsh [--record FILE | --replay FILE [--fast]] [--help] [--version]\n"
    "\n"
    "  --record FILE  play as usual, and record the session to FILE as it goes\n"
    "  --replay FILE  play a recorded session back in the window, and say at the end whether\n"
    "                 every frame showed the picture it showed when it was recorded\n"
    "  --fast         with --replay: as fast as the machine goes, not 60 frames a second\n"
    "  --help         show this text\n"
    "  --version      show the program's version\n"
    "\n"
    "Without options it plays. Closing the window ends it. A replay ends with 0 when every frame\n"
    "matched or the window was closed first, 1 when a frame differed; a start that fails (a\n"
    "wrong option, a file that cannot be recorded to or played) with 255.\n";

enum class Mode { Play, Record, Replay };

struct Session {
  Mode mode;
  bool unpaced;
  char path[1024];  // the file recorded to or played
  // Recording.
  ReplayStart start;  // what the session started from
  bool startWritten;
  bool writing;  // false once a write failed: the game goes on unrecorded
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
  char told[1600];
  std::snprintf(told, sizeof told, "%s: %s", Settings().title, line);
  BackendTellUser(told);
}

// "what PATH: why", told.
void TellOfFile(const char* what, const char* why) {
  char line[1400];
  std::snprintf(line, sizeof line, "%s %s: %s", what, session.path, why);
  Tell(line);
}

void Refuse(const char* what, const char* word) {
  char line[1200];
  std::snprintf(line, sizeof line, "quillomarsh: %s%s", what, word);
  BackendTellUser(line);
  BackendTellUser(kUsage);
}

// The picture's hash (docs/replay.md): each row cut into tiles of 64 pixels, each tile hashed
// over its pixels four at a time, each row over its tiles' hashes, the picture over its size and
// its rows' hashes. A frame hashes again only the tiles it drew.
constexpr int kTilePixels = 64;
constexpr int kMaxTiles = kMaxScreenColumns / kTilePixels;

// One step of the hash: FNV-1a's over a 64-bit word, then the top half folded into the bottom, so
// that a change in any bit of a word reaches every bit of what follows.
std::uint64_t Mix(std::uint64_t hash, std::uint64_t word) {
  hash = (hash ^ word) * 0x100000001B3u;
  return hash ^ (hash >> 29);
}

constexpr std::uint64_t kHashStart = kReplayCheckStart;

// Pixels as little-endian 64-bit words of four, the last one padded with zero pixels.
std::uint64_t TileHash(const std::uint16_t* pixels, int count) {
  std::uint64_t hash = kHashStart;
  int x = 0;
  for (; x + 4 <= count; x += 4) {
    std::uint64_t word = std::uint64_t{pixels[x]} | std::uint64_t{pixels[x + 1]} << 16 |
                         std::uint64_t{pixels[x + 2]} << 32 | std::uint64_t{pixels[x + 3]} << 48;
    hash = Mix(hash, word);
  }
  if (x < count) {
    std::uint64_t word = 0;
    for (int i = 0; x + i < count; i++)
      word |= std::uint64_t{pixels[x + i]} << (16 * i);
    hash = Mix(hash, word);
  }
  return hash;
}

// Each row's tiles' hashes, and its own over them, as the back buffer holds them.
struct PictureHashes {
  std::uint64_t tiles[kMaxScreenRows][kMaxTiles];
  std::uint64_t rows[kMaxScreenRows];
};

void HashTiles(PictureHashes& hashes, const Surface565& picture, int top, int bottom, int left,
               int right) {
  int tiles = (picture.width + kTilePixels - 1) / kTilePixels;
  int first = std::max(left, 0) / kTilePixels;
  int last = (std::min(right, picture.width) - 1) / kTilePixels;
  for (int y = std::max(top, 0); y < std::min(bottom, picture.height); y++) {
    const std::uint16_t* row = picture.pixels + static_cast<std::ptrdiff_t>(y) * picture.pitch;
    for (int t = first; t <= last; t++) {
      int from = t * kTilePixels;
      hashes.tiles[y][t] = TileHash(row + from, std::min(kTilePixels, picture.width - from));
    }
    std::uint64_t hash = kHashStart;
    for (int t = 0; t < tiles; t++)
      hash = Mix(hash, hashes.tiles[y][t]);
    hashes.rows[y] = hash;
  }
}

std::uint64_t HashOfRows(const PictureHashes& hashes, int width, int height) {
  std::uint64_t hash =
      Mix(kHashStart, static_cast<std::uint64_t>(width) | static_cast<std::uint64_t>(height) << 16);
  for (int y = 0; y < height; y++)
    hash = Mix(hash, hashes.rows[y]);
  return hash;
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
  if (!BackendWriteRecording(writer.bytes, ready, why, sizeof why)) {
    session.writing = false;
    char kept[64];
    std::snprintf(kept, sizeof kept, "%llu",
                  static_cast<unsigned long long>(writer.frames - writer.blockFrames));
    char line[700];
    std::snprintf(line, sizeof line, "%s (it keeps its first %s frames)", why, kept);
    TellOfFile("the recording stopped:", line);
    BackendCloseRecording();
    return;
  }
  ReplayTakeBytes(writer);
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

StartChoice ReadCommandLine() {
  session = {};
  int count = 0;
  const char* const* words = nullptr;
  BackendCommandLine(count, words);
  for (int i = 0; i < count; i++) {
    const char* word = words[i];
    if (std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0) {
      BackendWriteOut(kHelp);
      return StartChoice::Done;
    }
    if (std::strcmp(word, "--version") == 0) {
      BackendWriteOut("quillomarsh " QUILLOMARSH_VERSION "\n");
      return StartChoice::Done;
    }
  }
  for (int i = 0; i < count; i++) {
    const char* word = words[i];
    bool record = std::strcmp(word, "--record") == 0, replay = std::strcmp(word, "--replay") == 0;
    if (std::strcmp(word, "--fast") == 0) {
      session.unpaced = true;
    } else if (record || replay) {
      if (session.mode != Mode::Play) {
        Refuse("--record and --replay go alone: ", word);
        return StartChoice::Refused;
      }
      if (i + 1 == count || words[i + 1][0] == '\0') {
        Refuse(word, " needs a FILE");
        return StartChoice::Refused;
      }
      if (std::strlen(words[i + 1]) >= sizeof session.path) {  // never a file of another name
        Refuse(word, "'s FILE is longer than the 1023 bytes the program takes");
        return StartChoice::Refused;
      }
      session.mode = record ? Mode::Record : Mode::Replay;
      std::snprintf(session.path, sizeof session.path, "%s", words[++i]);
    } else {
      Refuse(word[0] == '-' ? "unknown option " : "unexpected word ", word);
      return StartChoice::Refused;
    }
  }
  if (session.unpaced && session.mode != Mode::Replay) {
    Refuse("--fast goes with --replay", "");
    return StartChoice::Refused;
  }
  return StartChoice::Run;
}

bool OpenSession() {
  session.started = false;
  session.rowsKnown = false;
  session.over = false;
  session.exitCode = 0;
  session.start = {};
  session.start.width = Settings().width;
  session.start.height = Settings().height;
  std::snprintf(session.start.program, sizeof session.start.program, "%s", QUILLOMARSH_VERSION);
  char why[512] = "";
  if (session.mode == Mode::Record) {
    if (!BackendOpenRecording(session.path, why, sizeof why)) {
      TellOfFile("cannot record to", why);
      return false;
    }
    session.writing = true;
    session.startWritten = false;
    Log("recording to %s", session.path);
    return true;
  }
  if (session.mode != Mode::Replay) return true;
  long long size = 0;
  switch (BackendReadFile(session.path, kReplayMaxFileBytes, session.file, size, why, sizeof why)) {
    case FileRead::Read:
      break;
    case FileRead::Missing:
    case FileRead::CannotOpen:
      TellOfFile("cannot replay", why);
      return false;
    case FileRead::NotRegular:
      TellOfFile("cannot replay", "not a regular file");
      return false;
    case FileRead::TooLarge:
      std::snprintf(why, sizeof why, "a file of %lld bytes is over the limit of %ld", size,
                    kReplayMaxFileBytes);
      TellOfFile("cannot replay", why);
      return false;
    case FileRead::Empty:
      TellOfFile("cannot replay", "the file is empty");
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

void StartSession() {
  session.started = true;
  session.played = 0;
  session.frame.readCount = 0;
  session.lastPointer = {0, 0};
  if (session.mode == Mode::Replay) {
    SeedKitRandomFrom(session.reader.start.seed);
    NextRecordedFrame();
  } else {
    session.start.seed = SeedKitRandom();
  }
}

bool SessionUnpaced() {
  return session.unpaced;
}

void SessionSpriteLoaded(const char* name, const Rgb565Image* image) {
  ReplayStart& start = session.start;
  if (start.spriteCount == kReplayMaxSprites) return;
  ReplaySprite& sprite = start.sprites[start.spriteCount++];
  std::snprintf(sprite.name, sizeof sprite.name, "%s", name);
  sprite.pixels = 0;
  // Only a session recorded or played needs its sprites' hashes.
  if (image == nullptr || session.mode == Mode::Play) return;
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

KitPointer KitReadPointer() {
  if (session.mode == Mode::Replay) {
    if (const ReplayRead* read = NextRead(true)) session.lastPointer = {read->x, read->y};
    return session.lastPointer;
  }
  KitPointer pointer = BackendReadPointer();
  if (session.mode == Mode::Record) Recorded({true, pointer.x, pointer.y, 0});
  return pointer;
}

int KitReadButtons() {
  if (session.mode == Mode::Replay) {
    const ReplayRead* read = NextRead(false);
    return read != nullptr ? read->buttons : 0;
  }
  int buttons = BackendReadButtons();
  if (session.mode == Mode::Record) Recorded({false, 0, 0, buttons});
  return buttons;
}

void SessionFrameDrawn(const Surface565& back, const RectList& drawn) {
  if (session.mode == Mode::Play || back.pixels == nullptr) return;
  if (session.mode == Mode::Record && !session.writing) return;
  if (session.mode == Mode::Replay && (session.over || !session.haveFrame)) return;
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
  if (session.mode == Mode::Record) {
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

bool SessionOver() {
  return session.over;
}

int EndSession() {
  if (session.mode == Mode::Record && session.writing) {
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
  if (session.mode == Mode::Replay && session.started && !session.over) {
    char line[200];
    std::snprintf(line, sizeof line, "replay: stopped at frame %llu of %llu",
                  static_cast<unsigned long long>(session.played),
                  static_cast<unsigned long long>(session.reader.frames));
    Verdict(line, 0);
  }
  int code = session.exitCode;
  session.mode = Mode::Play;
  session.started = false;
  session.file.clear();
  session.file.shrink_to_fit();
  return code;
}

std::uint64_t PictureHash(const Surface565& picture) {
  static PictureHashes hashes;
  HashTiles(hashes, picture, 0, picture.height, 0, picture.width);
  return HashOfRows(hashes, picture.width, picture.height);
}
