// Sprite decoding with libjpeg, the same on every kit, into RGB565 pixels; errors come back as
// reasons.
#pragma once

#include <cstddef>

#include "platform/core/draw/rgb565.h"

constexpr int kSpriteMaxSide = 4096;  // bigger pictures are refused undecoded
constexpr int kSpriteMaxScans = 256;  // a progressive picture of thousands of tiny scans is refused

// Decodes a JPEG held in memory. False, with the reason in why ("Not a JPEG file: ...", "picture
// of 5000x40 is over 4096x4096", "Premature end of JPEG file", "Corrupt JPEG data: ...",
// "Unsupported JPEG process: SOF type 0xc9") and image left empty, for data that is not a
// baseline, extended or progressive Huffman-coded JPEG of 8-bit samples within the limits, or
// whose pixels would not all be decoded: cut short, with a scan or a component missing, or with
// bad codes. A picture whole but for its end marker decodes. Warnings that lose nothing (bytes
// between segments, an unknown JFIF version or Adobe transform), which image editors and
// cameras commonly cause, are not failures.
bool DecodeJpegBytes(const unsigned char* data, std::size_t size, Rgb565Image& image, char* why,
                     std::size_t whySize);
