// Walking a JPEG scan's Huffman codes block by block, as a decoder reads them (ITU T.81 F.2 and
// G.1.2), keeping nothing of the picture but, in progressive frames, which coefficients are set.
#include "jpeg_scan.h"

#include <cstdio>

namespace {

constexpr char kPrematureEnd[] = "Premature end of JPEG file";
constexpr char kDataSegmentEnded[] = "Corrupt JPEG data: premature end of data segment";

// The scan's bits, with stuffed zero bytes taken out; a marker or the end of the data ends them.
struct BitReader {
  const unsigned char* data;
  std::size_t size;
  std::size_t at;
  std::uint32_t bits = 0;
  int count = 0;
  bool ended = false;  // a marker or the end was reached where more bits were wanted

  bool Fill() {
    if (at >= size || (data[at] == 0xFF && (at + 1 >= size || data[at + 1] != 0x00))) {
      ended = true;
      return false;
    }
    bits = bits << 8 | data[at];
    at += data[at] == 0xFF ? 2 : 1;
    count += 8;
    return true;
  }
  int Bit() {
    if (count == 0 && !Fill()) return 0;
    count--;
    return static_cast<int>(bits >> count & 1);
  }
  int Bits(int n) {
    int value = 0;
    for (int i = 0; i < n; i++)
      value = value << 1 | Bit();
    return value;
  }
  // The rest of the byte is padding, before a restart marker or the scan's end.
  void Align() { count = 0; }
};

// The next symbol of the table, or -1 for a code that is not in it.
int Decode(BitReader& in, const JpegHuffmanTable& table) {
  int code = 0;
  for (int length = 1; length <= 16; length++) {
    code = code << 1 | in.Bit();
    if (in.ended) return -1;
    if (code <= table.maxCode[length]) {
      return table.symbols[table.firstSymbol[length] + code - table.firstCode[length]];
    }
  }
  return -1;
}

bool Fail(char* why, std::size_t whySize, const char* reason) {
  std::snprintf(why, whySize, "%s", reason);
  return false;
}

// One block of a sequential scan: its DC difference, then its AC coefficients.
bool SequentialBlock(BitReader& in, const JpegHuffmanTable& dc, const JpegHuffmanTable& ac) {
  int s = Decode(in, dc);
  if (s < 0 || s > 11) return false;
  in.Bits(s);
  for (int k = 1; k < 64;) {
    int rs = Decode(in, ac);
    if (rs < 0) return false;
    int r = rs >> 4;
    s = rs & 15;
    if (s == 0) {
      if (r != 15) break;  // the end of the block
      k += 16;
    } else {
      k += r;
      in.Bits(s);
      k++;
    }
  }
  return !in.ended;
}

// The state of a progressive AC scan across its blocks: a run of blocks with nothing more.
struct ProgressiveState {
  int endOfBandRun = 0;
};

bool Has(const std::uint64_t& set, int k) {
  return (set >> k & 1) != 0;
}

// One block of a progressive scan.
bool ProgressiveBlock(BitReader& in, const JpegScan& scan, const JpegHuffmanTable& dc,
                      const JpegHuffmanTable& ac, std::uint64_t& seen, ProgressiveState& state) {
  if (scan.ss == 0) {  // DC: a difference first, a bit a block after
    if (scan.ah == 0) {
      int s = Decode(in, dc);
      if (s < 0 || s > 11) return false;
      in.Bits(s);
    } else {
      in.Bit();
    }
    return !in.ended;
  }
  int k = scan.ss;
  if (scan.ah == 0) {  // AC, first pass
    if (state.endOfBandRun > 0) {
      state.endOfBandRun--;
      return true;
    }
    for (; k <= scan.se; k++) {
      int rs = Decode(in, ac);
      if (rs < 0) return false;
      int r = rs >> 4, s = rs & 15;
      if (s == 0) {
        if (r < 15) {
          state.endOfBandRun = (1 << r) + (r > 0 ? in.Bits(r) : 0) - 1;
          break;
        }
        k += 15;
      } else {
        k += r;
        if (k > scan.se) return false;
        in.Bits(s);
        seen |= std::uint64_t{1} << k;
      }
    }
    return !in.ended;
  }
  // AC, refining: a bit for every coefficient already set that the walk passes, and new ones.
  if (state.endOfBandRun == 0) {
    for (; k <= scan.se; k++) {
      int rs = Decode(in, ac);
      if (rs < 0) return false;
      int r = rs >> 4, s = rs & 15;
      if (s != 0) {
        if (s != 1) return false;
        in.Bit();
      } else if (r != 15) {
        state.endOfBandRun = (1 << r) + (r > 0 ? in.Bits(r) : 0);
        break;
      }
      do {
        if (Has(seen, k)) {
          in.Bit();
        } else if (--r < 0) {
          break;
        }
        k++;
      } while (k <= scan.se);
      if (s != 0 && k <= scan.se) seen |= std::uint64_t{1} << k;
    }
  }
  if (state.endOfBandRun > 0) {
    for (; k <= scan.se; k++) {
      if (Has(seen, k)) in.Bit();
    }
    state.endOfBandRun--;
  }
  return !in.ended;
}

}  // namespace

bool PrepareHuffmanTable(JpegHuffmanTable& table) {
  int code = 0, symbol = 0;
  for (int length = 1; length <= 16; length++) {
    table.firstCode[length] = code;
    table.firstSymbol[length] = symbol;
    code += table.counts[length];
    symbol += table.counts[length];
    table.maxCode[length] = table.counts[length] > 0 ? code - 1 : -1;
    if (code > (1 << length)) return false;
    code <<= 1;
  }
  table.maxCode[17] = -1;
  table.defined = symbol <= 256;
  return table.defined;
}

void PrepareFrame(JpegFrame& frame) {
  for (JpegComponent& c : frame.components) {
    if (c.h > frame.maxH) frame.maxH = c.h;
    if (c.v > frame.maxV) frame.maxV = c.v;
  }
  for (JpegComponent& c : frame.components) {
    int width = (frame.width * c.h + frame.maxH - 1) / frame.maxH;
    int height = (frame.height * c.v + frame.maxV - 1) / frame.maxV;
    c.blocksWide = (width + 7) / 8;
    c.blocksHigh = (height + 7) / 8;
    if (frame.progressive) {
      c.nonzero.assign(static_cast<std::size_t>(c.blocksWide) * c.blocksHigh, 0);
    }
  }
}

bool WalkJpegScan(JpegFrame& frame, const JpegScan& scan, const unsigned char* data,
                  std::size_t size, std::size_t& at, char* why, std::size_t whySize) {
  BitReader in{data, size, at};
  ProgressiveState state;
  // One component alone is walked in its own blocks; several, in MCUs of each one's h x v.
  bool alone = scan.count == 1;
  int mcusWide = alone ? frame.components[scan.component[0]].blocksWide
                       : (frame.width + 8 * frame.maxH - 1) / (8 * frame.maxH);
  int mcusHigh = alone ? frame.components[scan.component[0]].blocksHigh
                       : (frame.height + 8 * frame.maxV - 1) / (8 * frame.maxV);
  long long mcus = static_cast<long long>(mcusWide) * mcusHigh;
  int nextRestart = 0;
  for (long long mcu = 0; mcu < mcus; mcu++) {
    // A restart marker, in order, at the start of every interval after the first.
    if (frame.restartInterval > 0 && mcu > 0 && mcu % frame.restartInterval == 0) {
      in.Align();
      std::size_t marker = in.at;
      while (marker < size && data[marker] == 0xFF && marker + 1 < size && data[marker + 1] == 0xFF)
        marker++;
      if (marker + 1 >= size) return Fail(why, whySize, kPrematureEnd);
      if (data[marker] != 0xFF || data[marker + 1] != 0xD0 + nextRestart) {
        if (data[marker] == 0xFF && data[marker + 1] >= 0xD0 && data[marker + 1] <= 0xD7) {
          std::snprintf(why, whySize, "Corrupt JPEG data: restart marker 0x%02x out of place",
                        data[marker + 1]);
          return false;
        }
        return Fail(why, whySize, kDataSegmentEnded);
      }
      in.at = marker + 2;
      nextRestart = (nextRestart + 1) % 8;
      state.endOfBandRun = 0;
    }
    int mcuX = static_cast<int>(mcu % mcusWide), mcuY = static_cast<int>(mcu / mcusWide);
    for (int i = 0; i < scan.count; i++) {
      JpegComponent& c = frame.components[scan.component[i]];
      const JpegHuffmanTable& dc = frame.dc[scan.dcTable[i]];
      const JpegHuffmanTable& ac = frame.ac[scan.acTable[i]];
      int across = alone ? 1 : c.h, down = alone ? 1 : c.v;
      for (int by = 0; by < down; by++) {
        for (int bx = 0; bx < across; bx++) {
          bool whole = false;
          if (!frame.progressive) {
            whole = SequentialBlock(in, dc, ac);
          } else {
            int x = alone ? mcuX : mcuX * c.h + bx, y = alone ? mcuY : mcuY * c.v + by;
            // Blocks of an interleaved MCU past the component's edge hold only padding.
            std::uint64_t padding = 0;
            bool inside = x < c.blocksWide && y < c.blocksHigh;
            std::uint64_t& seen =
                inside ? c.nonzero[static_cast<std::size_t>(y) * c.blocksWide + x] : padding;
            whole = ProgressiveBlock(in, scan, dc, ac, seen, state);
          }
          if (!whole) {
            if (in.ended)
              return Fail(why, whySize, in.at >= size ? kPrematureEnd : kDataSegmentEnded);
            return Fail(why, whySize, "Corrupt JPEG data: bad Huffman code");
          }
        }
      }
    }
  }
  if (scan.al == 0) {
    for (int i = 0; i < scan.count; i++) {
      for (int k = scan.ss; k <= scan.se; k++)
        frame.components[scan.component[i]].whole |= std::uint64_t{1} << k;
    }
  }
  // Past the last block, to the next marker: padding bits, and any stray bytes decoders skip.
  std::size_t end = in.at;
  while (end < size && !(data[end] == 0xFF && end + 1 < size && data[end + 1] != 0x00))
    end += data[end] == 0xFF ? 2 : 1;
  at = end < size ? end : size;
  return true;
}
