// Loading a sprite file the same way on every kit: the file's limits, the JPEG's structure, and
// only then the kit's own decoder, so that every kit refuses the same files with the same words.
#pragma once

#include <cstddef>
#include <vector>

#include "jpeg_structure.h"
#include "rgb565.h"

// What a kit's file reading found.
enum class SpriteFileRead {
  Read,        // the whole file is in bytes
  Missing,     // nothing has that name (detail says so in the system's words)
  CannotOpen,  // detail says why, in the system's words
  NotRegular,  // a directory, a pipe, a device
  TooLarge,    // size says how large; nothing was read
  Empty,       // nothing could be read
};

// Each kit reads and decodes the file itself: ReadSpriteFile and DecodeSpriteJpeg in kit_core.h.

// The picture of the sprite file at path, or false with the reason the log gives: "cannot open:
// ...", "not a regular file", "file of N bytes is over the limit of M", "empty or unreadable
// file", "not a usable JPEG: ...".
// *missing (if given) tells whether nothing had that name, so that another folder may be tried.
bool LoadSpriteImage(const char* path, Rgb565Image& image, char* why, std::size_t whySize,
                     bool* missing = nullptr);
