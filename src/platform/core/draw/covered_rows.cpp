// The rows of a frame's sprites that later sprites cover, left out when it is drawn.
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
  for (int i = count - 1; i >= 0; i--) {
    const DrawCall& call = calls[i];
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

const std::uint64_t* HiddenRowsOf(int call) {
  return hiddenAt[call] >= 0 ? hiddenRows + hiddenAt[call] : nullptr;
}
