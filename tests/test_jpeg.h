// JPEG pictures made by the tests themselves with libjpeg, and files to put them in.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct TestRgb {
  int r, g, b;
};

// AveragesFirst: progressive in a scan of the blocks' averages, then one of the rest for each
// channel: a picture of one colour is then nothing but runs of empty blocks, a few bytes.
// ScanPerChannel: sequential, each channel in a scan of its own.
enum class JpegKind {
  Rgb,
  Grayscale,
  Progressive,
  AdobeCmyk,
  Arithmetic,
  Restarts,
  AveragesFirst,
  ScanPerChannel
};

// A JPEG of width x height whose pixel (x, y) is colour(x, y) (grayscale takes the red channel;
// CMYK stores the colour as Adobe's inverted ink values with no black ink). Colour is stored at
// half resolution, as cameras do, unless fullChroma asks for every pixel's own.
std::vector<unsigned char> MakeJpeg(int width, int height, JpegKind kind,
                                    const std::function<TestRgb(int x, int y)>& colour,
                                    bool fullChroma = false);

void WriteFile(const std::string& path, const std::vector<unsigned char>& bytes);

#ifndef _WIN32
// A fresh directory under the system's temporary directory.
std::string MakeTempDir();
#endif
