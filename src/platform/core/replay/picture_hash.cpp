// The picture hash a recording keeps of every frame (docs/replay.md): 64-pixel tiles, rows over
// their tiles, the picture over its rows.
#include "platform/core/replay/picture_hash.h"

#include <algorithm>
#include <cstddef>

#include "platform/core/replay/replay_file.h"

namespace {

// The picture's hash (docs/replay.md): each row cut into tiles of 64 pixels, each tile hashed
// over its pixels four at a time, each row over its tiles' hashes, the picture over its size and
// its rows' hashes. A frame hashes again only the tiles it drew.

// One step of the hash: FNV-1a's multiply over a 64-bit word, then an xor-shift that folds the
// high bits into the low ones, so that a change in any bit of a word reaches every bit of what
// follows.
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

}  // namespace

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

std::uint64_t PictureHash(const Surface565& picture) {
  static PictureHashes hashes;  // too large for a stack; for tests alone
  HashTiles(hashes, picture, 0, picture.height, 0, picture.width);
  return HashOfRows(hashes, picture.width, picture.height);
}
