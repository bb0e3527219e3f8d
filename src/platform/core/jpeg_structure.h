// The limits of a sprite file and the check of its JPEG structure that every kit makes before its
// decoder sees the data, so that all kits refuse the same files, whatever their decoder would
// put up with.
#pragma once

#include <cstddef>

constexpr long kSpriteMaxFileBytes = 16L * 1024 * 1024;  // bigger files are refused unread
constexpr int kSpriteMaxSide = 4096;                     // bigger pictures are refused undecoded

constexpr int kSpriteMaxScans = 256;  // a progressive picture of thousands of tiny scans is refused

// Walks the JPEG's segments and picture data without decoding them. False, with the reason in
// why ("Not a JPEG file: ...", "picture of 5000x40 is over 4096x4096", "Premature end of JPEG
// file", "Corrupt JPEG data: ...", "Unsupported JPEG process: SOF type 0xc9"), for data that is
// not a baseline, extended or progressive Huffman-coded JPEG of 8-bit samples within the size
// limits, whose picture data lacks any block (cut short, or broken by a marker that does not
// belong there: a decoder would fill what follows with gray), or that has bad codes. A picture
// whole but for its end marker passes, with *endMissing set (where given): the decoder is then
// to be given the marker. Without endMissing such a picture is refused.
bool CheckJpegStructure(const unsigned char* data, std::size_t size, char* why, std::size_t whySize,
                        bool* endMissing = nullptr);
