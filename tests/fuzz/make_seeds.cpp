// Writes the fuzzer's seed corpus: small JPEGs of every kind the decoder takes.
#include <cstdio>
#include <string>

#include "../test_jpeg.h"

// Expects one argument, the output directory, and returns 2 with a usage line otherwise; each
// table row then becomes one file there.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <directory>\n", argv[0]);
    return 2;
  }
  std::string dir = argv[1];
  auto gradient = [](int x, int y) { return TestRgb{x * 16, y * 16, (x ^ y) * 8}; };
  // 33 by 9 is no multiple of JPEG's 8-pixel block in either direction, so wide.jpg ends in partly
  // filled blocks.
  const struct {
    const char* name;
    JpegKind kind;
    int width, height;
  } seeds[] = {
      {"rgb.jpg", JpegKind::Rgb, 16, 16},        {"wide.jpg", JpegKind::Rgb, 33, 9},
      {"gray.jpg", JpegKind::Grayscale, 16, 16}, {"progressive.jpg", JpegKind::Progressive, 16, 16},
      {"cmyk.jpg", JpegKind::AdobeCmyk, 16, 16}, {"arithmetic.jpg", JpegKind::Arithmetic, 16, 16}};
  for (const auto& seed : seeds) {
    WriteFile(dir + "/" + seed.name, MakeJpeg(seed.width, seed.height, seed.kind, gradient));
  }
  return 0;
}
