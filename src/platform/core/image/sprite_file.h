// Loading a sprite file the same way on every kit: the kit reads the file, the core's libjpeg
// decodes it, so every kit refuses the same files with the same words.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/core/draw/rgb565.h"

constexpr long kSpriteMaxFileBytes = 16L * 1024 * 1024;  // bigger files are refused unread

// The picture of the sprite file at path, or false with the reason the log gives: "cannot open:
// ...", "not a regular file", "file of N bytes is over the limit of M", "empty or unreadable
// file", "not a usable JPEG: ...".
// *missing (if given) tells whether nothing had that name, so that another folder may be tried.
bool LoadSpriteImage(const char* path, Rgb565Image& image, char* why, std::size_t whySize,
                     bool* missing = nullptr);
