// The drawing calls and the sprites of every kit: a frame's calls are recorded as they are made
// and drawn when it is shown, only where they differ from the calls the back buffer was drawn
// with (by the rules of raster565, clipped to the damage they make).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core_parts.h"
#include "kit_core.h"
#include "kit_log.h"
#include "kit_settings.h"
#include "message_overlay.h"
#include "platform/kit.h"
#include "replay_session.h"
#include "sprite_file.h"

namespace {

// One drawing call as made, and the pixels it may write. Every call writes its pixels whatever
// lies under them, so a pixel that no call differing from the last frame's may write keeps its
// value: the calls alike in both frames write it in the same order.
struct DrawCall {
  enum Kind : std::int32_t { Clear, Rect, Line, Sprite } kind;
  std::int32_t x1, y1, x2, y2;
  ColorValue color;
  std::int32_t detail;  // Rect: filled; Line: thickness; Sprite: the colour key
  PixelRect box;        // the screen pixels it may write

  bool Same(const DrawCall& other) const {
    return kind == other.kind && x1 == other.x1 && y1 == other.y1 && x2 == other.x2 &&
           y2 == other.y2 && color == other.color && detail == other.detail;
  }
};

// Calls a frame may make and still be compared; a full field (a thousand creatures, each a sprite
// and a stem) makes about 2000. A frame with more is drawn as it comes, and whole.
constexpr int kKeptCalls = 4096;
// Calls looked ahead for where two frames' calls meet again, past a creature born or gone.
constexpr int kLookAhead = 8;

std::vector<Sprite565> sprites;  // filled at start-up only, freed at KitEnd
char refusedSprites[256] = "";   // the names of those refused, for the error stream

// Two lists, swapped as each frame is done: the calls the back buffer was drawn with, and this
// frame's.
DrawCall lists[2][kKeptCalls];
int heldList = 0;           // which of them the back buffer was drawn with
int heldCount = 0;          // its calls
bool heldKnown = false;     // it holds every call of that frame
int frameCount = 0;         // calls this frame has made so far
bool frameTooLong = false;  // more than are kept: the rest were drawn as they came
bool drawnAsMade = false;   // read back or too long: the calls so far are in the back buffer
Damage madeDamage;          // where they were drawn, meanwhile

DrawCall* Held() {
  return lists[heldList];
}

DrawCall* Frame() {
  return lists[1 - heldList];
}

const Surface565& Back() {
  return Core().back;
}

bool CoversTheScreen(const DrawCall& call) {
  const Surface565& back = Back();
  return call.kind == DrawCall::Clear ||
         (call.kind == DrawCall::Rect && call.detail != 0 && call.x1 <= 0 && call.y1 <= 0 &&
          call.x2 >= back.width && call.y2 >= back.height);
}

// The pixels a call may write, cut to the screen.
void Bound(DrawCall& call) {
  std::int64_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  switch (call.kind) {
    case DrawCall::Clear:
      x2 = Back().width;
      y2 = Back().height;
      break;
    case DrawCall::Rect:
      x1 = call.x1, y1 = call.y1, x2 = call.x2, y2 = call.y2;
      break;
    case DrawCall::Line: {
      // The end points, and as many pixels across as the line is thick, on either side.
      std::int64_t across = call.detail >= 1 ? call.detail : -1;
      x1 = std::int64_t{std::min(call.x1, call.x2)} - across;
      y1 = std::int64_t{std::min(call.y1, call.y2)} - across;
      x2 = std::int64_t{std::max(call.x1, call.x2)} + 1 + across;
      y2 = std::int64_t{std::max(call.y1, call.y2)} + 1 + across;
      break;
    }
    case DrawCall::Sprite: {
      const Rgb565Image& image = sprites[call.x2].image;
      x1 = call.x1, y1 = call.y1, x2 = x1 + image.width, y2 = y1 + image.height;
      break;
    }
  }
  x1 = std::max<std::int64_t>(x1, 0);
  y1 = std::max<std::int64_t>(y1, 0);
  x2 = std::min<std::int64_t>(x2, Back().width);
  y2 = std::min<std::int64_t>(y2, Back().height);
  call.box = BetweenEdges(x1, y1, std::max(x1, x2), std::max(y1, y2));
}

void AddCallDamage(Damage& damage, const DrawCall& call) {
  AddDamage(damage, call.box);
}

// Where one call made in place of another may write other pixels: where either writes, but for a
// stem that only grew or shrank from the same foot (an upright line, its colour and thickness the
// same), just the part that one has and the other lacks.
void AddChangeDamage(Damage& damage, const DrawCall& was, const DrawCall& now) {
  bool sameStem = was.kind == DrawCall::Line && now.kind == DrawCall::Line && was.x1 == was.x2 &&
                  now.x1 == now.x2 && was.x1 == now.x1 && was.y1 == now.y1 &&
                  was.color == now.color && was.detail == now.detail;
  if (!sameStem) {
    AddCallDamage(damage, was);
    AddCallDamage(damage, now);
    return;
  }
  // Each covers the rows from the foot y1 to its own end y2, inclusive.
  int low = std::min(was.y2, now.y2), high = std::max(was.y2, now.y2);
  if (was.y1 >= high) {
    AddDamage(damage, now.box.left, low, RightOf(now.box), high);
  } else if (was.y1 <= low) {
    AddDamage(damage, now.box.left, std::int64_t{low} + 1, RightOf(now.box),
              std::int64_t{high} + 1);
  } else {
    AddCallDamage(damage, was);
    AddCallDamage(damage, now);
  }
}

// Sprites drawn over one another (grass poured at one spot piles up in one column): the rows of
// one that the sprites drawn after it write whole are not drawn. Found back to front with a bit a
// pixel of what those later sprites write; every call writes its pixels whatever lies under
// them, so what they cover is theirs in the end either way.
constexpr int kCoverWords = 16;       // screens up to 1024 pixels wide; wider are drawn as made
constexpr int kHiddenBits = 1 << 19;  // sprite rows a pass may mark; the earliest go unmarked
std::uint64_t coverage[kMaxScreenRows][kCoverWords + 1];  // one spare: a sprite's last word
std::uint64_t hiddenRows[kHiddenBits / 64];
std::int32_t hiddenAt[kKeptCalls];  // the word of hiddenRows the call's rows start at, or -1

// The bits from .. to - 1 of a row of coverage, a word at a time: whether all are set, or setting
// them.
template <typename Word>
bool EachWord(std::uint64_t* row, int from, int to, Word word) {
  while (from < to) {
    int bit = from & 63, n = std::min(64 - bit, to - from);
    if (!word(row[from >> 6], BitsFrom(bit, bit + n))) return false;
    from += n;
  }
  return true;
}

bool AllCovered(std::uint64_t* row, int from, int to) {
  return EachWord(row, from, to,
                  [](std::uint64_t w, std::uint64_t mask) { return (w & mask) == mask; });
}

void Cover(std::uint64_t* row, int from, int to) {
  EachWord(row, from, to, [](std::uint64_t& w, std::uint64_t mask) {
    w |= mask;
    return true;
  });
}

// Marks in hiddenRows the rows of the calls' keyed sprites that later sprites cover inside `clip`.
void FindHiddenRows(const DrawCall* calls, int count, const PixelRect& clip) {
  const Surface565& back = Back();
  std::fill(hiddenAt, hiddenAt + count, -1);
  if (back.width > kCoverWords * 64) return;
  PixelRect area = Within(back, clip);
  if (IsEmpty(area)) return;
  int left = area.left, right = area.left + area.width;
  int top = area.top, bottom = area.top + area.height;
  for (int y = top; y < bottom; y++)
    std::fill(coverage[y] + (left >> 6), coverage[y] + ((right - 1) >> 6) + 2, 0);
  int used = 0;  // words of hiddenRows taken
  auto inside = [&](std::int64_t x) {
    return static_cast<int>(std::clamp<std::int64_t>(x, left, right));
  };
  for (int i = count - 1; i >= 0; i--) {
    const DrawCall& call = calls[i];
    if (call.kind != DrawCall::Sprite || call.detail == 0 || !Overlaps(call.box, clip)) continue;
    const Sprite565& sprite = sprites[call.x2];
    int words = (sprite.image.height + 63) / 64;
    if (used + words > kHiddenBits / 64) break;  // the earlier ones are drawn whole
    hiddenAt[i] = used;
    std::uint64_t* hidden = hiddenRows + used;
    used += words;
    // Unclamped where the sprite lies inside the clip across, as it mostly does.
    bool across = call.x1 >= left && std::int64_t{call.x1} + sprite.image.width <= right;
    int firstRow = std::max(top, call.box.top) - call.y1,
        endRow = std::min(bottom, call.box.top + call.box.height) - call.y1;
    std::uint64_t word = 0;
    if (across && !sprite.rowMasks.empty()) {
      // A creature: each row's span and runs are one mask across at most two words, and its
      // rows' bits one word.
      int at = call.x1 >> 6, shift = call.x1 & 63;
      for (int row = firstRow; row < endRow; row++) {
        std::uint64_t* covered = coverage[call.y1 + row] + at;
        std::uint64_t mask = sprite.spanMasks[row];
        std::uint64_t low = mask << shift, high = shift == 0 ? 0 : mask >> (64 - shift);
        if ((covered[0] & low) == low && (covered[1] & high) == high) {
          word |= std::uint64_t{1} << row;
          continue;
        }
        mask = sprite.rowMasks[row];
        covered[0] |= mask << shift;
        if (shift != 0) covered[1] |= mask >> (64 - shift);
      }
      hidden[0] = word;
      continue;
    }
    for (int row = firstRow; row < endRow; row++) {
      const Sprite565::Span& span = sprite.spans[row];
      std::uint64_t* covered = coverage[call.y1 + row];
      int from = across ? call.x1 + span.start : inside(std::int64_t{call.x1} + span.start);
      int to = across ? call.x1 + span.end : inside(std::int64_t{call.x1} + span.end);
      if (from >= to || AllCovered(covered, from, to)) {
        word |= std::uint64_t{1} << (row & 63);
      } else {
        const Sprite565::Run* end = sprite.runs.data() + sprite.rows[row + 1];
        for (const Sprite565::Run* run = sprite.runs.data() + sprite.rows[row]; run < end; run++)
          Cover(covered, inside(std::int64_t{call.x1} + run->start),
                inside(std::int64_t{call.x1} + run->start + run->length));
      }
      if ((row & 63) == 63 || row + 1 == endRow) {
        hidden[row >> 6] = word;
        word = 0;
      }
    }
  }
}

// Draws calls in order inside `clip`. A clear's black is written only where a later call does
// not first fill the whole screen (every frame of the program fills it in white).
void DrawCalls(const DrawCall* calls, int count, const PixelRect& clip) {
  Surface565& back = Core().back;
  bool clearPending = false;
  bool culled = count > 1;
  if (culled) FindHiddenRows(calls, count, clip);
  for (int i = 0; i < count; i++) {
    const DrawCall& call = calls[i];
    if (call.kind == DrawCall::Clear) {
      clearPending = true;
      continue;
    }
    if (CoversTheScreen(call)) clearPending = false;
    if (clearPending) FillRect565(back, clip, 0, 0, back.width, back.height, 0);
    clearPending = false;
    if (!Overlaps(call.box, clip)) continue;
    auto color = static_cast<std::uint16_t>(call.color);
    switch (call.kind) {
      case DrawCall::Rect:
        DrawRect565(back, clip, call.x1, call.y1, call.x2, call.y2, color, call.detail != 0);
        break;
      case DrawCall::Line:
        DrawLine565(back, clip, call.x1, call.y1, call.x2, call.y2, color, call.detail);
        break;
      case DrawCall::Sprite:
        if (culled && hiddenAt[i] >= 0) {
          BlitSprite565(back, clip, call.x1, call.y1, sprites[call.x2], hiddenRows + hiddenAt[i]);
        } else {
          BlitSprite565(back, clip, call.x1, call.y1, sprites[call.x2], call.detail != 0);
        }
        break;
      case DrawCall::Clear:
        break;
    }
  }
  if (clearPending) FillRect565(back, clip, 0, 0, back.width, back.height, 0);
}

// Where this frame's calls so far differ from those the back buffer was drawn with: the calls
// of either that the other lacks at the same place in order, each where it may write. Calls that
// stop matching (a creature born or gone) meet again within kLookAhead of either side.
void DiffCalls(Damage& damage) {
  const DrawCall* held = Held();
  const DrawCall* frame = Frame();
  int i = 0, j = 0;
  while (i < heldCount && j < frameCount) {
    if (held[i].Same(frame[j])) {
      i++, j++;
      continue;
    }
    int skipHeld = 0, skipFrame = 0;
    for (int ahead = 1; ahead <= kLookAhead && skipHeld + skipFrame == 0; ahead++) {
      if (i + ahead < heldCount && held[i + ahead].Same(frame[j])) skipHeld = ahead;
      if (skipHeld == 0 && j + ahead < frameCount && held[i].Same(frame[j + ahead]))
        skipFrame = ahead;
    }
    if (skipHeld + skipFrame == 0) {  // one call changed into another
      AddChangeDamage(damage, held[i++], frame[j++]);
      continue;
    }
    for (int k = 0; k < skipHeld; k++)
      AddCallDamage(damage, held[i++]);
    for (int k = 0; k < skipFrame; k++)
      AddCallDamage(damage, frame[j++]);
  }
  for (; i < heldCount; i++)
    AddCallDamage(damage, held[i]);
  for (; j < frameCount; j++)
    AddCallDamage(damage, frame[j]);
}

// Whether this frame can be drawn only where it differs: it starts by covering the whole screen
// (its pixels then follow from its calls alone) and the last frame's calls are all known.
bool Comparable() {
  return heldKnown && frameCount > 0 && CoversTheScreen(Frame()[0]);
}

// Draws the calls made so far into the back buffer, which still holds the last frame with its
// messages: where they may differ from its calls and where its messages were, or over the whole
// screen. What was drawn again (the rectangles, wider than the damage they cover) is kept as
// madeDamage: the messages there are gone until the frame is shown.
void DrawCallsSoFarOver(bool whole) {
  const Surface565& back = Back();
  if (back.pixels == nullptr || (drawnAsMade && !whole)) return;
  RectList rects;
  rects.count = 1;
  rects.rects[0] = {0, 0, back.width, back.height};
  if (!whole && Comparable()) {
    ClearDamage(madeDamage, back.width, back.height);
    DiffCalls(madeDamage);
    AddDrawnMessageDamage(madeDamage);
    DamageRects(madeDamage, rects);
  }
  drawnAsMade = true;
  ClearDamage(madeDamage, back.width, back.height);
  AddDamage(madeDamage, rects);
  for (int i = 0; i < rects.count; i++)
    DrawCalls(Frame(), frameCount, rects.rects[i]);
}

void Record(DrawCall call) {
  if (Back().pixels == nullptr) return;
  Bound(call);
  if (frameCount == kKeptCalls && !frameTooLong) {
    DrawCallsSoFarOver(true);  // too long to compare: drawn whole
    frameTooLong = true;
  }
  if (frameTooLong) {
    DrawCalls(&call, 1, {0, 0, Back().width, Back().height});
    return;
  }
  Frame()[frameCount++] = call;
  if (drawnAsMade) {
    DrawCalls(&call, 1, {0, 0, Back().width, Back().height});
    AddCallDamage(madeDamage, call);
  }
}

}  // namespace

void DrawCallsSoFar() {
  DrawCallsSoFarOver(false);
}

bool FindCallDamage(Damage& damage) {
  if (frameTooLong) return false;
  if (drawnAsMade) {
    AddDamage(damage, madeDamage);
    return Comparable();
  }
  if (!Comparable()) return false;
  DiffCalls(damage);
  return true;
}

void RedrawCalls(const PixelRect& clip) {
  if (!frameTooLong) DrawCalls(Frame(), frameCount, clip);
}

void FrameDone() {
  heldList = 1 - heldList;
  heldCount = frameCount;
  heldKnown = !frameTooLong;
  frameCount = 0;
  frameTooLong = false;
  drawnAsMade = false;
}

void TellOfRefusedSprites() {
  if (refusedSprites[0] == '\0') return;
  std::error_code error;
  std::string here = std::filesystem::current_path(error).string();
  if (error) here = "the current directory";
  char data[1024] = "";
  bool installed = BackendInstalledDataFolder(data, sizeof data);
  char line[1600];
  std::snprintf(line, sizeof line,
                "%s: running without %s: not found or not usable in %s%s%s (Log.txt says why)",
                Settings().title, refusedSprites, here.c_str(), installed ? " nor in " : "",
                installed ? data : "");
  BackendTellUser(line);
  refusedSprites[0] = '\0';
}

void FreeSprites() {
  refusedSprites[0] = '\0';
  sprites.clear();
  sprites.shrink_to_fit();
}

void ForgetDrawnFrames() {
  heldCount = frameCount = 0;
  heldKnown = frameTooLong = drawnAsMade = false;
}

int KitClearScreen() {
  Record({DrawCall::Clear, 0, 0, 0, 0, 0, 0, {}});
  return 0;
}

ColorValue KitMakeColor(int red, int green, int blue) {
  return ToRgb565(std::clamp(red, 0, 255), std::clamp(green, 0, 255), std::clamp(blue, 0, 255));
}

void KitDrawRect(int x1, int y1, int x2, int y2, ColorValue color, bool filled) {
  Record({DrawCall::Rect, x1, y1, x2, y2, color, filled ? 1 : 0, {}});
}

void KitDrawLine(int x1, int y1, int x2, int y2, ColorValue color, int thickness) {
  Record({DrawCall::Line, x1, y1, x2, y2, color, thickness, {}});
}

void KitDrawSprite(int x, int y, SpriteHandle sprite, bool colorKey) {
  if (sprite < 0 || sprite >= static_cast<int>(sprites.size())) return;
  Record({DrawCall::Sprite, x, y, sprite, 0, 0, colorKey ? 1 : 0, {}});
}
SpriteHandle KitLoadSprite(const char* fileName) {
  Rgb565Image image;
  char why[512];
  bool missing = false;
  bool loaded = LoadSpriteImage(fileName, image, why, sizeof why, &missing);
  // Nothing of that name here: an installed program finds its own in its data folder (one
  // started from a shell in the home folder, say).
  char folder[1024] = "";
  if (!loaded && missing && !BackendInstalledDataFolder(folder, sizeof folder)) folder[0] = '\0';
  if (folder[0] != '\0') {
    char path[1300];
    std::snprintf(path, sizeof path, "%s%s", folder, fileName);
    char whyThere[512];
    loaded = LoadSpriteImage(path, image, whyThere, sizeof whyThere, &missing);
    if (!loaded && missing) folder[0] = '\0';  // not there either: the first reason stands
    if (!loaded && !missing) std::snprintf(why, sizeof why, "%s", whyThere);
  }
  const char* from = folder[0] != '\0' ? ", in " : "";
  SessionSpriteLoaded(fileName, loaded ? &image : nullptr);
  if (!loaded) {
    Log("sprite \"%s\" refused: %s%s%s", fileName, why, from, folder);
    std::size_t used = std::strlen(refusedSprites);
    std::snprintf(refusedSprites + used, sizeof refusedSprites - used, "%s%s", used > 0 ? ", " : "",
                  fileName);
    return kNoSprite;
  }
  Log("sprite \"%s\" loaded: %dx%d%s%s", fileName, image.width, image.height, from, folder);
  sprites.push_back(MakeSprite565(std::move(image)));
  return static_cast<SpriteHandle>(sprites.size() - 1);
}
