// Walking a JPEG's picture data (its entropy-coded scans) code by code without decoding the
// picture: whether every block of every scan is there, whatever the kit's decoder would fill in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct JpegHuffmanTable {
  bool defined = false;
  // Codes of each length (1..16) in order, and their symbols, as the table segment gives them.
  std::uint8_t counts[17] = {};
  std::uint8_t symbols[256] = {};
  // For decoding: the largest code of each length (-1: none), and where its symbols start.
  int maxCode[18] = {};
  int firstCode[17] = {};
  int firstSymbol[17] = {};
};

struct JpegComponent {
  int id = 0, h = 1, v = 1;
  int blocksWide = 0, blocksHigh = 0;  // the component's own blocks, as a scan of it alone has
  std::vector<std::uint64_t> nonzero;  // progressive: which coefficients have been seen so far
  std::uint64_t whole = 0;             // the coefficients some scan has brought to full precision
};

struct JpegFrame {
  bool progressive = false;
  int width = 0, height = 0;
  int maxH = 1, maxV = 1;
  std::vector<JpegComponent> components;
  JpegHuffmanTable dc[4], ac[4];
  int restartInterval = 0;  // MCUs between restart markers; 0: none
};

// Fills the decoding tables of a Huffman table from its counts and symbols; false if the counts
// cannot make a prefix code.
bool PrepareHuffmanTable(JpegHuffmanTable& table);
// Sets each component's block counts once the frame header has been read.
void PrepareFrame(JpegFrame& frame);

struct JpegScan {
  int count = 0;
  int component[4] = {};  // indexes into the frame's components
  int dcTable[4] = {}, acTable[4] = {};
  int ss = 0, se = 63, ah = 0, al = 0;
};

// Walks one scan's data from data[at]: true with `at` on the first byte past it (a marker, or
// the end of the data), or false with the reason ("Premature end of JPEG file", "Corrupt JPEG
// data: ...").
bool WalkJpegScan(JpegFrame& frame, const JpegScan& scan, const unsigned char* data,
                  std::size_t size, std::size_t& at, char* why, std::size_t whySize);
