// Files a user might leave under a sprite's name, and the reason every kit's sprite loading must
// give for each: one table, run against libjpeg on Linux and the Windows Imaging Component under
// Wine, so the kits cannot drift apart. Each case makes its file from the plain picture of
// tests/data/jpeg/.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/core/sprite_file.h"

using SpriteBytes = std::vector<unsigned char>;

struct SpriteFileCase {
  const char* name;
  std::function<void(const std::string& path, const SpriteBytes& plain)> make;
  const char* reason;  // what the refusal says, from its start; "" for a file that loads
};

inline void PrintTo(const SpriteFileCase& c, std::ostream* out) {
  *out << c.name;
}

inline SpriteBytes ReadSpriteBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return SpriteBytes(std::istreambuf_iterator<char>(in), {});
}

inline void WriteSpriteBytes(const std::string& path, const SpriteBytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// The plain picture changed by `change`.
inline auto Changed(std::function<void(SpriteBytes&)> change) {
  return [change](const std::string& path, const SpriteBytes& plain) {
    SpriteBytes bytes = plain;
    change(bytes);
    WriteSpriteBytes(path, bytes);
  };
}

inline auto Literal(SpriteBytes bytes) {
  return [bytes](const std::string& path, const SpriteBytes&) { WriteSpriteBytes(path, bytes); };
}

// The plain picture with its frame header's precision, height and width changed.
inline auto FrameHeader(int precision, int height, int width) {
  return Changed([=](SpriteBytes& bytes) {
    for (std::size_t i = 0; i + 9 < bytes.size(); i++) {
      if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
        bytes[i + 4] = static_cast<unsigned char>(precision);
        bytes[i + 5] = static_cast<unsigned char>(height >> 8), bytes[i + 6] = height & 255;
        bytes[i + 7] = static_cast<unsigned char>(width >> 8), bytes[i + 8] = width & 255;
        return;
      }
    }
  });
}

inline std::vector<SpriteFileCase> SpriteFileCases() {
  std::string text = "these are not the sprites you are looking for\n";
  return {
      {"Plain", Changed([](SpriteBytes&) {}), ""},
      {"Missing", [](const std::string&, const SpriteBytes&) {},
       "cannot open: No such file or directory"},
      {"Empty", Literal({}), "empty or unreadable file"},
      {"Directory",
       [](const std::string& path, const SpriteBytes&) { std::filesystem::create_directory(path); },
       "not a regular file"},
      {"VeryLargeFile",
       [](const std::string& path, const SpriteBytes&) {
         std::ofstream(path).close();
         std::filesystem::resize_file(path, 1ULL << 32);  // sparse: four gigabytes of nothing
       },
       "file of 4294967296 bytes is over the limit of 16777216"},
      {"TruncatedInItsHeader", Changed([](SpriteBytes& b) { b.resize(20); }),
       "not a usable JPEG: Premature end of JPEG file"},
      {"MissingItsEndMarker", Changed([](SpriteBytes& b) { b.resize(b.size() - 2); }),
       "not a usable JPEG: Premature end of JPEG file"},
      {"RandomBytes", Literal([] {
         std::mt19937 random(7);
         SpriteBytes bytes(20000);
         for (auto& b : bytes)
           b = static_cast<unsigned char>(random());
         return bytes;
       }()),
       "not a usable JPEG: Not a JPEG file: starts with 0x"},
      {"PngNamedJpg",
       Literal({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'}),
       "not a usable JPEG: Not a JPEG file: starts with 0x89 0x50"},
      {"TextFile", Literal(SpriteBytes(text.begin(), text.end())),
       "not a usable JPEG: Not a JPEG file: starts with 0x74 0x68"},
      {"Declares65500Square", FrameHeader(8, 65500, 65500),
       "not a usable JPEG: picture of 65500x65500 is over 4096x4096"},
      {"OneSideOverTheLimit", FrameHeader(8, 40, 4097),
       "not a usable JPEG: picture of 4097x40 is over 4096x4096"},
      {"NoPixels", FrameHeader(8, 0, 40), "not a usable JPEG: picture of 40x0 has no pixels"},
      {"TwelveBitSamples", FrameHeader(12, 40, 48),
       "not a usable JPEG: Unsupported JPEG data precision 12"},
  };
}

// The case's file made in `dir` and loaded: it loads, or its refusal says what the table says.
inline void ExpectSpriteFileCase(const SpriteFileCase& c, const std::string& dir,
                                 const std::string& plainJpeg) {
  std::string path = dir + "/ubo1.jpg";
  c.make(path, ReadSpriteBytes(plainJpeg));
  Rgb565Image image;
  char why[512] = "";
  bool loaded = LoadSpriteImage(path.c_str(), image, why, sizeof why);
  EXPECT_EQ(loaded, c.reason[0] == '\0') << why;
  EXPECT_EQ(std::string(why).rfind(c.reason, 0), 0u) << why;
  EXPECT_EQ(image.pixels.empty(), !loaded);
}

inline std::string SpriteFileCaseName(const ::testing::TestParamInfo<SpriteFileCase>& info) {
  return info.param.name;
}
