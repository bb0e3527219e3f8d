// Writes the sprite files every kit's decoder is tested on (tests/data/jpeg/): pictures as
// editors and cameras write them, with harmless oddities, and pictures whose pixels cannot all
// be decoded. `cmake --build --preset default --target jpeg-cases` remakes them.
#include <cstdio>
#include <string>
#include <vector>

#include "../jpeg_cases.h"
#include "../test_jpeg.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Picture(JpegKind kind = JpegKind::Rgb) {
  return MakeJpeg(kCaseSide, kCaseSide, kind, [](int x, int y) {
    CaseRgb c = CaseColour(x, y);
    return TestRgb{c.r, c.g, c.b};
  });
}

// Where the marker FF `code` starts, or the end if there is none.
std::size_t Find(const Bytes& bytes, unsigned char code) {
  for (std::size_t i = 0; i + 1 < bytes.size(); i++) {
    if (bytes[i] == 0xFF && bytes[i + 1] == code) return i;
  }
  return bytes.size();
}

Bytes Insert(Bytes bytes, std::size_t at, const Bytes& more) {
  bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), more.begin(), more.end());
  return bytes;
}

// Bytes that belong to no segment, between the JFIF header and the quantisation tables.
Bytes ExtraneousBytes() {
  Bytes bytes = Picture();
  return Insert(bytes, Find(bytes, 0xDB), {0x00, 0x12, 0x34, 0x56});
}

// Fill bytes before a marker, which the standard allows.
Bytes FillBytes() {
  Bytes bytes = Picture();
  return Insert(bytes, Find(bytes, 0xDB), {0xFF, 0xFF, 0xFF});
}

// Data after the end of the picture, as some cameras append.
Bytes TrailingBytes() {
  Bytes bytes = Picture();
  return Insert(bytes, bytes.size(), {'E', 'X', 'T', 'R', 'A', 0xFF, 0xD8, 0x00});
}

// A JFIF header of version 2.01, which libjpeg does not know.
Bytes UnknownJfifVersion() {
  Bytes bytes = Picture();
  std::size_t app0 = Find(bytes, 0xE0);
  bytes[app0 + 9] = 2;  // FF E0, length (2), "JFIF\0" (5), major, minor
  return bytes;
}

// The plain picture with `segment` in place of its JFIF one.
Bytes InPlaceOfJfif(const Bytes& segment) {
  Bytes bytes = Picture();
  std::size_t app0 = Find(bytes, 0xE0);
  std::size_t length = bytes[app0 + 2] * 256 + bytes[app0 + 3];
  bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(app0),
              bytes.begin() + static_cast<std::ptrdiff_t>(app0 + 2 + length));
  return Insert(bytes, app0, segment);
}

// An Adobe segment with a colour transform code that no one defined.
Bytes UnknownAdobeTransform() {
  return InPlaceOfJfif(
      {0xFF, 0xEE, 0x00, 0x0E, 'A', 'd', 'o', 'b', 'e', 0x00, 0x64, 0x00, 0x00, 0x00, 0x00, 0x07});
}

// A camera's picture held sideways: an Exif segment whose orientation (6) asks a viewer to turn
// it a quarter clockwise. Sprites are drawn as stored.
Bytes ExifRotated() {
  return InPlaceOfJfif({0xFF, 0xE1, 0x00, 0x22, 'E',  'x',  'i',  'f',  0x00, 0x00,  // APP1, "Exif"
                        'M',  'M',  0x00, 0x2A, 0x00, 0x00, 0x00, 0x08,  // TIFF, big-endian
                        0x00, 0x01,                                      // one entry:
                        0x01, 0x12, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01,  // Orientation, SHORT
                        0x00, 0x06, 0x00, 0x00,                          // 6
                        0x00, 0x00, 0x00, 0x00});                        // no next IFD
}

// Whole but for the end marker, as some cameras and tools leave a file.
Bytes WithoutEndMarker(JpegKind kind) {
  Bytes bytes = Picture(kind);
  bytes.resize(bytes.size() - 2);
  return bytes;
}

// Cut one byte into the picture data's end: the last blocks' codes are missing.
Bytes OneByteShort() {
  Bytes bytes = Picture();
  bytes.resize(bytes.size() - 3);
  return bytes;
}

// A progressive picture cut where its second scan would start: every block is there, but only
// with its first coarse values.
Bytes FirstScanOnly() {
  Bytes bytes = Picture(JpegKind::Progressive);
  std::size_t first = Find(bytes, 0xDA);
  Bytes rest(bytes.begin() + static_cast<std::ptrdiff_t>(first + 2), bytes.end());
  bytes.resize(first + 2 + Find(rest, 0xDA));
  return bytes;
}

// The file cut off half-way through its picture data.
Bytes Truncated() {
  Bytes bytes = Picture();
  std::size_t scan = Find(bytes, 0xDA);
  bytes.resize(scan + (bytes.size() - scan) / 2);
  return bytes;
}

// A marker in the middle of the picture data, as where a file was spliced or damaged: the
// data after it is lost.
Bytes CorruptScan() {
  Bytes bytes = Picture();
  std::size_t scan = Find(bytes, 0xDA);
  std::size_t middle = scan + (bytes.size() - scan) / 3;
  bytes[middle] = 0xFF;
  bytes[middle + 1] = 0xD3;  // a restart marker, in a picture that has no restart interval
  return bytes;
}

// A picture of the largest size a sprite may have, 4096 x 4096, one colour, in 50 kB.
Bytes Largest() {
  return MakeJpeg(4096, 4096, JpegKind::AveragesFirst, [](int, int) {
    return TestRgb{200, 120, 40};
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <directory>\n", argv[0]);
    return 2;
  }
  std::string dir = argv[1];
  WriteFile(dir + "/plain.jpg", Picture());
  WriteFile(dir + "/progressive.jpg", Picture(JpegKind::Progressive));
  WriteFile(dir + "/restart-markers.jpg", Picture(JpegKind::Restarts));
  WriteFile(dir + "/fill-bytes.jpg", FillBytes());
  WriteFile(dir + "/trailing-bytes.jpg", TrailingBytes());
  WriteFile(dir + "/extraneous-bytes.jpg", ExtraneousBytes());
  WriteFile(dir + "/jfif-version-2.jpg", UnknownJfifVersion());
  WriteFile(dir + "/adobe-transform-7.jpg", UnknownAdobeTransform());
  WriteFile(dir + "/truncated.jpg", Truncated());
  WriteFile(dir + "/corrupt-scan.jpg", CorruptScan());
  WriteFile(dir + "/largest.jpg", Largest());
  WriteFile(dir + "/exif-rotated.jpg", ExifRotated());
  WriteFile(dir + "/arithmetic.jpg", Picture(JpegKind::Arithmetic));
  WriteFile(dir + "/no-end-marker.jpg", WithoutEndMarker(JpegKind::Rgb));
  WriteFile(dir + "/progressive-no-end-marker.jpg", WithoutEndMarker(JpegKind::Progressive));
  WriteFile(dir + "/restarts-no-end-marker.jpg", WithoutEndMarker(JpegKind::Restarts));
  WriteFile(dir + "/one-byte-short.jpg", OneByteShort());
  WriteFile(dir + "/first-scan-only.jpg", FirstScanOnly());
  return 0;
}
