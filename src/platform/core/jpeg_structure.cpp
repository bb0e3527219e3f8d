// The JPEG structure check: markers, segment lengths, the frame header, and the picture data
// walked code by code, so that a picture with blocks missing is refused by every kit alike.
#include "jpeg_structure.h"

#include <cstdio>

#include "jpeg_scan.h"

namespace {

constexpr unsigned char kStartOfImage = 0xD8, kEndOfImage = 0xD9, kStartOfScan = 0xDA;
constexpr unsigned char kRestartInterval = 0xDD, kFirstRestart = 0xD0, kLastRestart = 0xD7;
constexpr unsigned char kHuffmanTables = 0xC4;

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

// The tables of a DHT segment; false if one is malformed.
bool ReadHuffmanTables(JpegFrame& frame, const unsigned char* segment, std::size_t length) {
  std::size_t at = 0;
  while (at < length) {
    if (length - at < 17) return false;
    int kind = segment[at] >> 4, id = segment[at] & 15;
    if (kind > 1 || id > 3) return false;
    JpegHuffmanTable& table = kind == 0 ? frame.dc[id] : frame.ac[id];
    table = JpegHuffmanTable{};
    int total = 0;
    for (int length16 = 1; length16 <= 16; length16++) {
      table.counts[length16] = segment[at + length16];
      total += table.counts[length16];
    }
    at += 17;
    if (total > 256 || length - at < static_cast<std::size_t>(total)) return false;
    for (int i = 0; i < total; i++)
      table.symbols[i] = segment[at + i];
    at += total;
    if (!PrepareHuffmanTable(table)) return false;
  }
  return true;
}

// The scan header after an SOS marker, checked against the frame; false with the reason.
bool ReadScanHeader(const JpegFrame& frame, const unsigned char* segment, std::size_t length,
                    JpegScan& scan, char* why, std::size_t whySize) {
  const char* bad = "Corrupt JPEG data: bad scan header";
  if (length < 1) return Refuse(why, whySize, bad);
  scan.count = segment[0];
  if (scan.count < 1 || scan.count > 4 || length < 1 + 2u * scan.count + 3)
    return Refuse(why, whySize, bad);
  for (int i = 0; i < scan.count; i++) {
    int id = segment[1 + 2 * i], tables = segment[2 + 2 * i];
    scan.component[i] = -1;
    for (std::size_t c = 0; c < frame.components.size(); c++) {
      if (frame.components[c].id == id) scan.component[i] = static_cast<int>(c);
    }
    scan.dcTable[i] = tables >> 4;
    scan.acTable[i] = tables & 15;
    if (scan.component[i] < 0 || scan.dcTable[i] > 3 || scan.acTable[i] > 3)
      return Refuse(why, whySize, bad);
  }
  const unsigned char* tail = segment + 1 + 2 * scan.count;
  scan.ss = tail[0];
  scan.se = tail[1];
  scan.ah = tail[2] >> 4;
  scan.al = tail[2] & 15;
  bool sequential = !frame.progressive;
  if (sequential ? scan.ss != 0 || scan.se != 63
                 : scan.ss > scan.se || scan.se > 63 || (scan.ss == 0 && scan.se != 0) ||
                       (scan.ss > 0 && scan.count != 1) || scan.al > 13)
    return Refuse(why, whySize, "Corrupt JPEG data: bad progression parameters");
  // Every table the scan's codes are read with must be there.
  for (int i = 0; i < scan.count; i++) {
    bool needsDc = sequential || (scan.ss == 0 && scan.ah == 0);
    bool needsAc = sequential || scan.ss > 0;
    if ((needsDc && !frame.dc[scan.dcTable[i]].defined) ||
        (needsAc && !frame.ac[scan.acTable[i]].defined))
      return Refuse(why, whySize, "Huffman table not defined");
  }
  return true;
}

}  // namespace

bool CheckJpegStructure(const unsigned char* data, std::size_t size, char* why, std::size_t whySize,
                        bool* endMissing) {
  if (endMissing != nullptr) *endMissing = false;
  if (size < 2 || data[0] != 0xFF || data[1] != kStartOfImage) {
    std::snprintf(why, whySize, "Not a JPEG file: starts with 0x%02x 0x%02x",
                  size > 0 ? data[0] : 0, size > 1 ? data[1] : 0);
    return false;
  }
  JpegFrame frame;
  bool sawFrame = false, sawScan = false;
  int scans = 0;
  std::size_t at = 2;
  for (;;) {
    // Bytes between segments are skipped, as every decoder does; then any fill bytes.
    while (at < size && data[at] != 0xFF)
      at++;
    while (at < size && data[at] == 0xFF)
      at++;
    if (at >= size) {
      // Every coefficient of every block is there and only the end marker is missing: the
      // picture is whole, and the decoder is to be given the marker.
      bool whole = sawScan;
      for (const JpegComponent& c : frame.components)
        whole = whole && c.whole == ~std::uint64_t{0};
      if (!whole || endMissing == nullptr) return Refuse(why, whySize, kPrematureEnd);
      *endMissing = true;
      return true;
    }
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
      if (sawFrame) return Refuse(why, whySize, "Corrupt JPEG data: a second frame");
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
      unsigned count = segment[5];
      if (count < 1 || count > 4 || length < 8 + 3 * count)
        return Refuse(why, whySize, "Corrupt JPEG data: bad frame header");
      frame.progressive = marker == 0xC2;
      frame.width = static_cast<int>(width);
      frame.height = static_cast<int>(height);
      for (unsigned c = 0; c < count; c++) {
        JpegComponent component;
        component.id = segment[6 + 3 * c];
        component.h = segment[7 + 3 * c] >> 4;
        component.v = segment[7 + 3 * c] & 15;
        if (component.h < 1 || component.h > 4 || component.v < 1 || component.v > 4)
          return Refuse(why, whySize, "Corrupt JPEG data: bad sampling factors");
        frame.components.push_back(component);
      }
      PrepareFrame(frame);
      sawFrame = true;
    }
    if (marker == kHuffmanTables && !ReadHuffmanTables(frame, segment, length - 2))
      return Refuse(why, whySize, "Bogus Huffman table definition");
    if (marker == kRestartInterval && length >= 4)
      frame.restartInterval = segment[0] << 8 | segment[1];
    at += length;
    if (marker != kStartOfScan) continue;
    if (!sawFrame) return Refuse(why, whySize, "Corrupt JPEG data: picture data before its frame");
    if (++scans > kSpriteMaxScans) {
      std::snprintf(why, whySize, "more than %d scans", kSpriteMaxScans);
      return false;
    }
    JpegScan scan;
    if (!ReadScanHeader(frame, segment, length - 2, scan, why, whySize)) return false;
    if (!WalkJpegScan(frame, scan, data, size, at, why, whySize)) return false;
    sawScan = true;
  }
}
