// The drawing calls of every kit: a frame's calls are recorded as they are made and drawn when
// it is shown, only where they differ from the calls the back buffer was drawn with (by the rules
// of raster565, clipped to the damage they make).
#include <algorithm>

#include "platform/core/backend.h"
#include "platform/core/core_parts.h"
#include "platform/core/draw/covered_rows.h"
#include "platform/core/draw/draw_call.h"
#include "platform/core/image/sprites.h"
#include "platform/core/text/message_overlay.h"
#include "platform/kit.h"

namespace {

// Calls looked ahead for where two frames' calls meet again, past a creature born or gone.
constexpr int kLookAhead = 8;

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
      const Rgb565Image& image = SpriteOf(call.x2)->image;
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

// Where one call made in place of another may write other pixels: where either writes (one box
// over both where they overlap), but for a stem that only grew or shrank from the same foot (an
// upright line, its colour and thickness the same), just the part that one has and the other
// lacks.
void AddChangeDamage(Damage& damage, const DrawCall& was, const DrawCall& now) {
  bool sameStem = was.kind == DrawCall::Line && now.kind == DrawCall::Line && was.x1 == was.x2 &&
                  now.x1 == now.x2 && was.x1 == now.x1 && was.y1 == now.y1 &&
                  was.color == now.color && was.detail == now.detail;
  if (!sameStem) {
    // A call moved a little (a creature's step or rise) writes over much of where it was: one box
    // over both is fewer rows to add than the two.
    if (Overlaps(was.box, now.box)) {
      AddDamage(damage, Union(was.box, now.box));
      return;
    }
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

// The rows of a stem that no later one covers (a function of its own, which bench/count_parts.sh
// counts apart).
__attribute__((noinline)) void DrawStemRows(Surface565& back, const PixelRect& clip, int x,
                                            const StemRows& rows, std::uint16_t color) {
  for (int part = 0; part < 2; part++) {
    if (rows.first[part] < rows.end[part])
      FillRect565(back, clip, x, rows.first[part], std::int64_t{x} + 1, rows.end[part], color);
  }
}

// Draws calls in order inside `clip`. A clear's black is written only where a later call does
// not first fill the whole screen (every frame of the program fills it in white).
void DrawCalls(const DrawCall* calls, int count, const PixelRect& clip) {
  Surface565& back = Core().back;
  bool clearPending = false;
  bool culled = count > 1;
  if (culled) FindHiddenRows(calls, count, clip, back);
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
        if (const StemRows* rows = culled ? StemRowsOf(i) : nullptr) {
          DrawStemRows(back, clip, call.x1, *rows, color);
        } else {
          DrawLine565(back, clip, call.x1, call.y1, call.x2, call.y2, color, call.detail);
        }
        break;
      case DrawCall::Sprite:
        if (const std::uint64_t* hidden = culled ? HiddenRowsOf(i) : nullptr) {
          BlitSprite565(back, clip, call.x1, call.y1, *SpriteOf(call.x2), hidden);
        } else {
          BlitSprite565(back, clip, call.x1, call.y1, *SpriteOf(call.x2), call.detail != 0);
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
  if (SpriteOf(sprite) == nullptr) return;
  Record({DrawCall::Sprite, x, y, sprite, 0, 0, colorKey ? 1 : 0, {}});
}
