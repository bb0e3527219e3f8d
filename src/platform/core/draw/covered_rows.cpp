// The rows of a frame's sprites that later sprites cover, and of its stems that later stems
// cover, left out when it is drawn.
#include "platform/core/draw/covered_rows.h"

#include <algorithm>

#include "platform/core/draw/screen_limits.h"
#include "platform/core/image/sprites.h"

namespace {

// Sprites drawn over one another (grass poured at one spot piles up in one column): the rows of
// one that the sprites drawn after it write whole are not drawn. Found back to front with a bit a
// pixel of what those later sprites write; every call writes its pixels whatever lies under
// them, so what they cover is theirs in the end either way.
constexpr int kCoverWords = 16;       // screens up to 1024 pixels wide; wider are drawn as made
constexpr int kHiddenBits = 1 << 19;  // sprite rows a pass may mark; the earliest go unmarked
std::uint64_t coverage[kMaxScreenRows][kCoverWords + 1];  // one spare: a sprite's last word
std::uint64_t hiddenRows[kHiddenBits / 64];
std::int32_t hiddenAt[kKeptCalls];  // the word of hiddenRows the call's rows start at, or -1

// Upright one-pixel lines (the stems of grass poured at one spot stand in one column, hundreds of
// them from the ground up): of each, only the rows that no later one in its column writes are
// drawn. Each column keeps one run of rows that the later ones write (where they leave a gap, the
// longer part), found back to front as the sprites' coverage is.
std::int16_t stemsFrom[kMaxScreenColumns];  // a column's run of rows written by later stems
std::int16_t stemsTo[kMaxScreenColumns];
std::uint32_t stemsPass[kMaxScreenColumns];  // the pass that set the column's run: else it has none
std::uint32_t pass = 0;                      // passes so far
StemRows stemRows[kKeptCalls];               // each line's rows to draw, where hiddenAt is not -1

bool UprightThinLine(const DrawCall& call) {
  return call.kind == DrawCall::Line && call.x1 == call.x2 && call.detail == 1;
}

// Cuts the line to the rows of its column that the later ones leave inside the clip's rows top ..
// bottom - 1, then adds its own rows to theirs.
void CutStem(const DrawCall& call, int top, int bottom, StemRows& rows) {
  std::int64_t first = std::max<std::int64_t>(std::min(call.y1, call.y2), top);
  std::int64_t end = std::min<std::int64_t>(std::int64_t{std::max(call.y1, call.y2)} + 1, bottom);
  rows = {};
  if (first >= end) return;
  int x = call.x1;
  int from = 0, to = 0;  // none yet
  if (stemsPass[x] == pass) from = stemsFrom[x], to = stemsTo[x];
  rows.first[0] = static_cast<std::int16_t>(first);
  rows.end[0] = static_cast<std::int16_t>(std::min<std::int64_t>(end, from));
  rows.first[1] = static_cast<std::int16_t>(std::max<std::int64_t>(first, to));
  rows.end[1] = static_cast<std::int16_t>(end);
  bool meet = from < to && first <= to && from <= end;
  if (meet) {  // one run over both
    from = std::min(from, static_cast<int>(first));
    to = std::max(to, static_cast<int>(end));
  } else if (from >= to || end - first > to - from) {  // the first in its column, or the longer
    from = static_cast<int>(first), to = static_cast<int>(end);
  }
  stemsFrom[x] = static_cast<std::int16_t>(from);
  stemsTo[x] = static_cast<std::int16_t>(to);
  stemsPass[x] = pass;
}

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

// A creature's rows from firstRow to endRow - 1 against the coverage (`covered`: its first row's
// word where the sprite starts, `shift` bits in): the bits of those the later sprites cover, and
// the runs of the others added. Each row's span and runs are one mask across two words, or one
// where the sprite starts on a word.
template <bool kTwoWords>
std::uint64_t CoverCreatureRows(const Sprite565& sprite, std::uint64_t* covered, int firstRow,
                                int endRow, int shift) {
  const std::uint64_t* spans = sprite.spanMasks.data();
  const std::uint64_t* runs = sprite.rowMasks.data();
  int back = 64 - shift;  // with two words: the bits that pass into the second
  std::uint64_t rows = 0, bit = std::uint64_t{1} << firstRow;
  for (int row = firstRow; row < endRow; row++, bit <<= 1, covered += kCoverWords + 1) {
    std::uint64_t span = spans[row];
    bool hidden = kTwoWords ? (covered[0] & (span << shift)) == (span << shift) &&
                                  (covered[1] & (span >> back)) == (span >> back)
                            : (covered[0] & span) == span;
    if (hidden) {
      rows |= bit;
      continue;
    }
    std::uint64_t run = runs[row];
    covered[0] |= kTwoWords ? run << shift : run;
    if (kTwoWords) covered[1] |= run >> back;
  }
  return rows;
}

}  // namespace

void FindHiddenRows(const DrawCall* calls, int count, const PixelRect& clip,
                    const Surface565& back) {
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
  if (++pass == 0) {  // after four thousand million passes: no column's run is of this one
    std::fill(std::begin(stemsPass), std::end(stemsPass), 0);
    pass = 1;
  }
  for (int i = count - 1; i >= 0; i--) {
    const DrawCall& call = calls[i];
    if (UprightThinLine(call)) {
      // Only one whose column lies in the clip draws there at all.
      if (call.x1 >= left && call.x1 < right) {
        CutStem(call, top, bottom, stemRows[i]);
        hiddenAt[i] = 0;  // for a line: its rows are in stemRows
      }
      continue;
    }
    if (call.kind != DrawCall::Sprite || call.detail == 0 || !Overlaps(call.box, clip)) continue;
    const Sprite565& sprite = *SpriteOf(call.x2);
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
      int shift = call.x1 & 63;
      std::uint64_t* covered = coverage[call.y1 + firstRow] + (call.x1 >> 6);
      hidden[0] = shift == 0 ? CoverCreatureRows<false>(sprite, covered, firstRow, endRow, 0)
                             : CoverCreatureRows<true>(sprite, covered, firstRow, endRow, shift);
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

const std::uint64_t* HiddenRowsOf(int call) {
  return hiddenAt[call] >= 0 ? hiddenRows + hiddenAt[call] : nullptr;
}

const StemRows* StemRowsOf(int call) {
  return hiddenAt[call] >= 0 ? stemRows + call : nullptr;
}
