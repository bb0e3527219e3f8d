// Files a user might leave under a sprite's name, and what every kit's sprite loading must make
// of each: one table, run on Linux, on the Windows build under Wine and through the page in
// Chromium, so the kits cannot drift apart, with the time and memory each may take. Each case makes
// its file from the pictures of tests/data/jpeg/; files only POSIX systems have (pipes, links) are
// a table of their own, run the same way.
#pragma once

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include <psapi.h>
#else
#include <sys/resource.h>
#endif

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/core/image/sprite_file.h"

using SpriteBytes = std::vector<unsigned char>;

struct SpriteFileCase {
  const char* name;
  // Makes the file at path; cases is the folder of tests/data/jpeg/.
  std::function<void(const std::string& path, const std::string& cases)> make;
  const char* reason;  // what the refusal says, from its start; "" for a file that loads
  double seconds;      // it is loaded or refused within this: nothing hangs on a file
  long memoryMiB;      // and the process's peak grows by no more than this: nothing balloons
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
  return [change](const std::string& path, const std::string& cases) {
    SpriteBytes bytes = ReadSpriteBytes(cases + "/plain.jpg");
    change(bytes);
    WriteSpriteBytes(path, bytes);
  };
}

inline auto Literal(SpriteBytes bytes) {
  return [bytes](const std::string& path, const std::string&) { WriteSpriteBytes(path, bytes); };
}

inline auto CopyOf(const char* file) {
  return [file](const std::string& path, const std::string& cases) {
    WriteSpriteBytes(path, ReadSpriteBytes(cases + "/" + file));
  };
}

// The plain picture with its frame header's marker changed: another process of coding.
inline auto FrameMarker(unsigned char marker) {
  return Changed([=](SpriteBytes& bytes) {
    for (std::size_t i = 0; i + 1 < bytes.size(); i++) {
      if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
        bytes[i + 1] = marker;
        return;
      }
    }
  });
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

// Time and memory for a small file; a picture of the largest allowed size needs its 32 MiB.
constexpr double kQuickSeconds = 10.0;
constexpr long kSmallMiB = 32;

inline std::vector<SpriteFileCase> SpriteFileCases() {
  std::string text = "these are not the sprites you are looking for\n";
  return {
      {"Plain", Changed([](SpriteBytes&) {}), "", kQuickSeconds, kSmallMiB},
      {"LargestAllowedPicture", CopyOf("largest.jpg"), "", kQuickSeconds, 160},
      {"Missing", [](const std::string&, const std::string&) {},
       "cannot open: No such file or directory", kQuickSeconds, kSmallMiB},
      {"Empty", Literal({}), "empty or unreadable file", kQuickSeconds, kSmallMiB},
      {"Directory",
       [](const std::string& path, const std::string&) { std::filesystem::create_directory(path); },
       "not a regular file", kQuickSeconds, kSmallMiB},
      {"VeryLargeFile",
       [](const std::string& path, const std::string&) {
         std::ofstream(path).close();
         std::filesystem::resize_file(path, 1ULL << 32);  // sparse: four gigabytes of nothing
       },
       "file of 4294967296 bytes is over the limit of 16777216", kQuickSeconds, kSmallMiB},
      {"TruncatedInItsHeader", Changed([](SpriteBytes& b) { b.resize(20); }),
       "not a usable JPEG: Premature end of JPEG file", kQuickSeconds, kSmallMiB},
      {"MissingItsEndMarker", Changed([](SpriteBytes& b) { b.erase(b.end() - 2, b.end()); }), "",
       kQuickSeconds, kSmallMiB},
      {"RandomBytes", Literal([] {
         std::mt19937 random(7);
         SpriteBytes bytes(20000);
         for (auto& b : bytes)
           b = static_cast<unsigned char>(random());
         return bytes;
       }()),
       "not a usable JPEG: Not a JPEG file: starts with 0x", kQuickSeconds, kSmallMiB},
      {"PngNamedJpg",
       Literal({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'}),
       "not a usable JPEG: Not a JPEG file: starts with 0x89 0x50", kQuickSeconds, kSmallMiB},
      {"TextFile", Literal(SpriteBytes(text.begin(), text.end())),
       "not a usable JPEG: Not a JPEG file: starts with 0x74 0x68", kQuickSeconds, kSmallMiB},
      {"Declares65500Square", FrameHeader(8, 65500, 65500),
       "not a usable JPEG: picture of 65500x65500 is over 4096x4096", kQuickSeconds, kSmallMiB},
      {"OneSideOverTheLimit", FrameHeader(8, 40, 4097),
       "not a usable JPEG: picture of 4097x40 is over 4096x4096", kQuickSeconds, kSmallMiB},
      {"NoPixels", FrameHeader(8, 0, 40), "not a usable JPEG: picture of 40x0 has no pixels",
       kQuickSeconds, kSmallMiB},
      {"TwelveBitSamples", FrameHeader(12, 40, 48),
       "not a usable JPEG: Unsupported JPEG data precision 12", kQuickSeconds, kSmallMiB},
      // Processes some decoders take and others do not: refused by every kit alike.
      {"ArithmeticCoded", CopyOf("arithmetic.jpg"),
       "not a usable JPEG: Unsupported JPEG process: SOF type 0xc9", kQuickSeconds, kSmallMiB},
      {"Lossless", FrameMarker(0xC3), "not a usable JPEG: Unsupported JPEG process: SOF type 0xc3",
       kQuickSeconds, kSmallMiB},
      {"Hierarchical", FrameMarker(0xC5),
       "not a usable JPEG: Unsupported JPEG process: SOF type 0xc5", kQuickSeconds, kSmallMiB},
  };
}

// The process's peak memory so far, in KiB.
inline long PeakMemoryKiB() {
#ifdef _WIN32
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return static_cast<long>(counters.PeakWorkingSetSize / 1024);
#else
  struct rusage usage = {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
#endif
}

// The case's file made in `dir` and loaded: it loads, or its refusal says what the table says,
// within the case's time and memory.
inline void ExpectSpriteFileCase(const SpriteFileCase& c, const std::string& dir,
                                 const std::string& cases) {
  std::string path = dir + "/ubo1.jpg";
  c.make(path, cases);
  long peakBefore = PeakMemoryKiB();
  auto started = std::chrono::steady_clock::now();
  Rgb565Image image;
  char why[512] = "";
  bool loaded = LoadSpriteImage(path.c_str(), image, why, sizeof why);
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_EQ(loaded, c.reason[0] == '\0') << why;
  EXPECT_EQ(std::string(why).rfind(c.reason, 0), 0u) << why;
  EXPECT_EQ(image.pixels.empty(), !loaded);
  if (loaded) {
    EXPECT_EQ(image.pixels.size(), static_cast<std::size_t>(image.width) * image.height);
  }
  EXPECT_LT(seconds, c.seconds);
  EXPECT_LE(PeakMemoryKiB() - peakBefore, c.memoryMiB * 1024);
}

inline std::string SpriteFileCaseName(const ::testing::TestParamInfo<SpriteFileCase>& info) {
  return info.param.name;
}
