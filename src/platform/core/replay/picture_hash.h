// The picture hash a recording keeps of every frame, kept by tiles so that a frame hashes again
// only the tiles it drew.
#pragma once

#include <cstdint>

#include "platform/core/draw/raster565.h"
#include "platform/core/draw/screen_limits.h"

constexpr int kTilePixels = 64;  // a tile: this many pixels of a row
constexpr int kMaxTiles = kMaxScreenColumns / kTilePixels;

// Each row's tiles' hashes, and its own over them, as a picture last hashed holds them.
struct PictureHashes {
  std::uint64_t tiles[kMaxScreenRows][kMaxTiles];
  std::uint64_t rows[kMaxScreenRows];
};

// Hashes again the tiles of `picture` that meet the rows top .. bottom - 1 and the columns
// left .. right - 1, and those rows over their tiles.
void HashTiles(PictureHashes& hashes, const Surface565& picture, int top, int bottom, int left,
               int right);
// The picture's hash over its size and its rows' hashes.
std::uint64_t HashOfRows(const PictureHashes& hashes, int width, int height);
// The hash of a picture made whole, from scratch. For tests; the session keeps its tiles' hashes
// and makes again only those drawn.
std::uint64_t PictureHash(const Surface565& picture);
