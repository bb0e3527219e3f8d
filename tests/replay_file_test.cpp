// The replay file on its own: what is written reads back the same, and what cannot be played is
// refused with a reason, whatever its bytes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/core/replay/replay_file.h"
#include "test_jpeg.h"

namespace {

ReplayStart AStart() {
  ReplayStart start = {};
  start.width = 640;
  start.height = 480;
  start.seed = 0x0123456789ABCDEFu;
  std::snprintf(start.program, sizeof start.program, "1.0.0");
  start.spriteCount = 2;
  std::snprintf(start.sprites[0].name, sizeof start.sprites[0].name, "ubo1.jpg");
  start.sprites[0].pixels = 77;
  std::snprintf(start.sprites[1].name, sizeof start.sprites[1].name, "ubo2.jpg");
  return start;
}

// Frames of every kind of read: the pointer still, stepping, leaping to the ends of int, buttons
// of the usual bits and beyond them, frames alike and frames without reads.
std::vector<ReplayFrame> SomeFrames(int count) {
  std::mt19937 random(7);
  std::vector<ReplayFrame> frames(count);
  for (int f = 0; f < count; f++) {
    ReplayFrame& frame = frames[f];
    if (f > 0 && f % 5 == 0) {
      frame = frames[f - 1];  // alike
    } else {
      frame.readCount = f % 17 == 3 ? 0 : static_cast<int>(random() % 7) + 1;
      for (int i = 0; i < frame.readCount; i++) {
        ReplayRead& read = frame.reads[i];
        read = {};
        read.pointer = random() % 2 == 0;
        if (read.pointer) {
          int kind = static_cast<int>(random() % 4);
          read.x = kind == 0   ? INT32_MIN
                   : kind == 1 ? INT32_MAX
                               : static_cast<int>(random() % 700) - 30;
          read.y = static_cast<int>(random() % 500) - 10;
        } else {
          read.buttons = f % 11 == 0 ? -5 - f : static_cast<int>(random() % 8);
        }
      }
    }
    frame.picture = (std::uint64_t{random()} << 32) | random();
  }
  return frames;
}

std::vector<unsigned char> Encode(const ReplayStart& start, const std::vector<ReplayFrame>& frames,
                                  bool end, std::vector<std::size_t>* boundaries = nullptr) {
  static ReplayWriter writer;
  std::vector<unsigned char> file;
  auto take = [&] {
    std::size_t ready = ReplayReadyBytes(writer);
    file.insert(file.end(), writer.bytes, writer.bytes + ready);
    ReplayTakeBytes(writer);
    if (boundaries != nullptr && ready > 0) boundaries->push_back(file.size());
  };
  ReplayWriteStart(writer, start);
  take();
  for (const ReplayFrame& frame : frames) {
    ReplayWriteFrame(writer, frame);
    take();
  }
  ReplayCloseBlock(writer);
  take();
  if (end) {
    ReplayWriteEnd(writer);
    take();
  }
  return file;
}

bool Open(const std::vector<unsigned char>& file, std::string* why = nullptr) {
  static ReplayReader reader;
  char text[300] = "";
  bool opened = ReplayOpen(reader, file.data(), file.size(), text, sizeof text);
  if (why != nullptr) *why = text;
  return opened;
}

TEST(ReplayFileTest, WhatIsWrittenReadsBackTheSame) {
  std::vector<ReplayFrame> frames = SomeFrames(250);
  std::vector<unsigned char> file = Encode(AStart(), frames, true);
  static ReplayReader reader;
  char why[200];
  ASSERT_TRUE(ReplayOpen(reader, file.data(), file.size(), why, sizeof why)) << why;
  EXPECT_TRUE(reader.ended);
  EXPECT_EQ(reader.frames, 250u);
  EXPECT_EQ(reader.start.seed, AStart().seed);
  EXPECT_STREQ(reader.start.program, "1.0.0");
  EXPECT_EQ(reader.start.spriteCount, 2);
  EXPECT_STREQ(reader.start.sprites[1].name, "ubo2.jpg");
  EXPECT_EQ(reader.start.sprites[0].pixels, 77u);
  ReplayFrame frame;
  for (const ReplayFrame& written : frames) {
    ASSERT_TRUE(ReplayNextFrame(reader, frame));
    ASSERT_EQ(frame.readCount, written.readCount);
    EXPECT_EQ(frame.picture, written.picture);
    for (int i = 0; i < frame.readCount; i++) {
      EXPECT_EQ(frame.reads[i].pointer, written.reads[i].pointer);
      if (written.reads[i].pointer) {
        EXPECT_EQ(frame.reads[i].x, written.reads[i].x);
        EXPECT_EQ(frame.reads[i].y, written.reads[i].y);
      } else {
        EXPECT_EQ(frame.reads[i].buttons, written.reads[i].buttons);
      }
    }
  }
  EXPECT_FALSE(ReplayNextFrame(reader, frame));
}

// What a crash leaves is a file cut somewhere: cut at a block's end it holds the frames before;
// cut anywhere else it is refused.
TEST(ReplayFileTest, CutAtABlocksEndItHoldsTheFramesBeforeAndAnywhereElseItIsRefused) {
  std::vector<std::size_t> boundaries;
  std::vector<unsigned char> file = Encode(AStart(), SomeFrames(130), true, &boundaries);
  std::set<std::size_t> ends(boundaries.begin(), boundaries.end());
  for (std::size_t cut = 0; cut < file.size(); cut++) {
    std::vector<unsigned char> part(file.begin(), file.begin() + static_cast<long>(cut));
    std::string why;
    bool opened = Open(part, &why);
    EXPECT_EQ(opened, ends.count(cut) == 1)
        << "cut at " << cut << " of " << file.size() << ": " << why;
    if (!opened) {
      EXPECT_FALSE(why.empty());
    }
  }
}

struct BadFile {
  const char* name;
  std::vector<unsigned char> (*make)(std::vector<unsigned char> file);
  const char* why;
};

void PutLittle(std::vector<unsigned char>& file, std::size_t at, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; i++)
    file[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

// Where the first block starts: after the start and its check.
std::size_t FirstBlock(const std::vector<unsigned char>&) {
  std::vector<std::size_t> boundaries;
  Encode(AStart(), {}, false, &boundaries);
  return boundaries.front();
}

// The start's check made again over changed bytes, so that a change reaches the field it is in.
void Recheck(std::vector<unsigned char>& file) {
  std::size_t end = FirstBlock(file) - 8;
  PutLittle(file, end, ReplayCheck(file.data(), end), 8);
}

std::vector<BadFile> BadFiles() {
  return {
      {"empty", [](std::vector<unsigned char>) { return std::vector<unsigned char>{}; },
       "the file is empty"},
      {"a sprite renamed",
       [](std::vector<unsigned char>) {
         return MakeJpeg(16, 16, JpegKind::Rgb, [](int, int) { return TestRgb{0, 0, 0}; });
       },
       "not a replay file"},
      {"random bytes",
       [](std::vector<unsigned char>) {
         std::mt19937 random(3);
         std::vector<unsigned char> bytes(5000);
         for (unsigned char& byte : bytes)
           byte = static_cast<unsigned char>(random());
         return bytes;
       },
       "not a replay file"},
      {"a newer format",
       [](std::vector<unsigned char> file) {
         PutLittle(file, 8, 2, 2);
         return file;
       },
       "it is of format 2, newer than this program's 1"},
      {"a screen of gigapixels",
       [](std::vector<unsigned char> file) {
         PutLittle(file, 10, 60000, 2);
         PutLittle(file, 12, 60000, 2);
         Recheck(file);
         return file;
       },
       "its screen of 60000 x 60000 pixels is not one this program can have"},
      {"a damaged start",
       [](std::vector<unsigned char> file) {
         file[15] ^= 1;  // in the seed
         return file;
       },
       "its start is damaged"},
      {"a block of four gigabytes",
       [](std::vector<unsigned char> file) {
         PutLittle(file, FirstBlock(file) + 2, 0xFFFFFFFFu, 4);
         return file;
       },
       "block 1 says it holds"},
      {"a block longer than the file",
       [](std::vector<unsigned char> file) {
         PutLittle(file, FirstBlock(file) + 2, 900000, 4);
         return file;
       },
       "cut off in the middle of a block"},
      {"a damaged frame",
       [](std::vector<unsigned char> file) {
         file[FirstBlock(file) + 9] ^= 0x40;
         return file;
       },
       "block 1 is damaged"},
      {"an end counting more frames",
       [](std::vector<unsigned char> file) {
         std::size_t end = file.size() - 17;
         PutLittle(file, end + 1, 999, 8);
         PutLittle(file, end + 9, ReplayCheck(file.data() + end, 9), 8);
         return file;
       },
       "its end counts 999 frames where it holds 130"},
      {"bytes after the end",
       [](std::vector<unsigned char> file) {
         file.push_back(0);
         return file;
       },
       "bytes follow its end"},
      {"a block of no known kind",
       [](std::vector<unsigned char> file) {
         file[FirstBlock(file)] = 'Z';
         return file;
       },
       "block 1 is of no kind this program knows"},
  };
}

class BadReplayFileTest : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadReplayFileTest, IsRefusedWithItsReason) {
  std::vector<unsigned char> file = GetParam().make(Encode(AStart(), SomeFrames(130), true));
  std::string why;
  EXPECT_FALSE(Open(file, &why));
  EXPECT_THAT(why, ::testing::HasSubstr(GetParam().why));
}

INSTANTIATE_TEST_SUITE_P(Files, BadReplayFileTest, ::testing::ValuesIn(BadFiles()),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (c == ' ') c = '_';
                           return name;
                         });

}  // namespace
