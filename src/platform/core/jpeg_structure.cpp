// The JPEG structure check: markers, segment lengths, the frame header and the restart markers
// inside the picture data.
#include "jpeg_structure.h"

#include <cstdio>

namespace {

constexpr unsigned char kStartOfImage = 0xD8, kEndOfImage = 0xD9, kStartOfScan = 0xDA;
constexpr unsigned char kRestartInterval = 0xDD, kFirstRestart = 0xD0, kLastRestart = 0xD7;

// Frame headers SOF0 .. SOF15; C4 (Huffman tables), C8 (reserved) and CC (arithmetic
// conditioning) share the range but are not frames.
bool IsFrameHeader(unsigned char marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// The processes every kit's decoder takes: baseline (C0), extended (C1) and progressive (C2),
// Huffman-coded. The lossless, hierarchical and arithmetic-coded ones are refused by all alike,
// although libjpeg would decode some of them, as the system decoders elsewhere do not.
bool IsDecodedEverywhere(unsigned char marker) {
  return marker == 0xC0 || marker == 0xC1 || marker == 0xC2;
}

bool Refuse(char* why, std::size_t whySize, const char* reason) {
  std::snprintf(why, whySize, "%s", reason);
  return false;
}

constexpr char kPrematureEnd[] = "Premature end of JPEG file";

}  // namespace

bool CheckJpegStructure(const unsigned char* data, std::size_t size, char* why,
                        std::size_t whySize) {
  if (size < 2 || data[0] != 0xFF || data[1] != kStartOfImage) {
    std::snprintf(why, whySize, "Not a JPEG file: starts with 0x%02x 0x%02x",
                  size > 0 ? data[0] : 0, size > 1 ? data[1] : 0);
    return false;
  }
  bool sawFrame = false, sawScan = false, restarts = false;
  std::size_t at = 2;
  for (;;) {
    // Bytes between segments are skipped, as every decoder does; then any fill bytes.
    while (at < size && data[at] != 0xFF)
      at++;
    while (at < size && data[at] == 0xFF)
      at++;
    if (at >= size) return Refuse(why, whySize, kPrematureEnd);
    unsigned char marker = data[at++];
    if (marker == kEndOfImage) {
      return sawScan ? true : Refuse(why, whySize, "JPEG datastream contains no image");
    }
    if (marker == 0x00 || marker == 0x01 || (marker >= kFirstRestart && marker <= kLastRestart)) {
      continue;  // markers without a segment, harmless out here
    }
    if (size - at < 2) return Refuse(why, whySize, kPrematureEnd);
    std::size_t length = static_cast<std::size_t>(data[at] << 8 | data[at + 1]);
    if (length < 2) return Refuse(why, whySize, "Bogus marker length");
    if (size - at < length) return Refuse(why, whySize, kPrematureEnd);
    const unsigned char* segment = data + at + 2;
    if (IsFrameHeader(marker)) {
      if (!IsDecodedEverywhere(marker)) {
        std::snprintf(why, whySize, "Unsupported JPEG process: SOF type 0x%02x", marker);
        return false;
      }
      if (length < 8) return Refuse(why, whySize, "Bogus marker length");
      unsigned precision = segment[0];
      unsigned height = segment[1] << 8 | segment[2], width = segment[3] << 8 | segment[4];
      if (precision != 8) {
        std::snprintf(why, whySize, "Unsupported JPEG data precision %u", precision);
        return false;
      }
      if (width == 0 || height == 0) {
        std::snprintf(why, whySize, "picture of %ux%u has no pixels", width, height);
        return false;
      }
      if (width > kSpriteMaxSide || height > kSpriteMaxSide) {
        std::snprintf(why, whySize, "picture of %ux%u is over %dx%d", width, height, kSpriteMaxSide,
                      kSpriteMaxSide);
        return false;
      }
      sawFrame = true;
    }
    if (marker == kRestartInterval && length >= 4) restarts = (segment[0] << 8 | segment[1]) != 0;
    at += length;
    if (marker != kStartOfScan) continue;
    if (!sawFrame) return Refuse(why, whySize, "Corrupt JPEG data: picture data before its frame");
    sawScan = true;
    // The picture data runs to the next marker other than a stuffed zero or the restart marker
    // due next.
    int nextRestart = 0;
    for (;;) {
      while (at < size && data[at] != 0xFF)
        at++;
      std::size_t fill = at;
      while (fill < size && data[fill] == 0xFF)
        fill++;
      if (fill >= size) return Refuse(why, whySize, kPrematureEnd);
      unsigned char code = data[fill];
      if (code == 0x00) {
        at = fill + 1;
      } else if (code >= kFirstRestart && code <= kLastRestart) {
        if (!restarts || code != kFirstRestart + nextRestart) {
          std::snprintf(why, whySize, "Corrupt JPEG data: restart marker 0x%02x out of place",
                        code);
          return false;
        }
        nextRestart = (nextRestart + 1) % 8;
        at = fill + 1;
      } else {
        at = fill - 1;  // the marker's own 0xFF; the segment loop takes it from there
        break;
      }
    }
  }
}
