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

// The seed's eight bytes all differ, so a byte lost or swapped on the way through the file would
// show when it is compared. `spriteCount` has to match the number of entries filled in below it.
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

// Frames of every kind of read: the pointer still, stepping, leaping to the ends of its reach,
// every mix of buttons, frames alike and frames without reads.
std::vector<ReplayFrame> SomeFrames(int count) {
  // A fixed seed, so that the tests run on the same sequence of random numbers each time and a
  // failure can be repeated.
  std::mt19937 random(7);
  std::vector<ReplayFrame> frames(count);
  for (int f = 0; f < count; f++) {
    ReplayFrame& frame = frames[f];
    // Frames 5, 10, 15 and so on take the reads of the frame before, which gives the writer
    // repeats to store. Their pictures still differ, as `picture` is drawn anew below. Frame 0 has
    // none before it to copy.
    if (f > 0 && f % 5 == 0) {
      frame = frames[f - 1];  // alike
    } else {
      // Frames 3, 37 and 54 are among those without reads. The copying above goes first, so frame
      // 20, though 20 % 17 is 3, takes the reads of frame 19. Other frames get 1 to 7 reads.
      frame.readCount = f % 17 == 3 ? 0 : static_cast<int>(random() % 7) + 1;
      for (int i = 0; i < frame.readCount; i++) {
        ReplayRead& read = frame.reads[i];
        read = {};
        read.pointer = random() % 2 == 0;
        if (read.pointer) {
          // A quarter of the pointer reads go to each end of the reach, so that the next step is a
          // very large one; the others lie from -30 to 669, a little past a 640 pixel screen on
          // both sides.
          int kind = static_cast<int>(random() % 4);
          read.x = kind == 0   ? -kPointerReach
                   : kind == 1 ? kPointerReach
                               : static_cast<int>(random() % 700) - 30;
          read.y = static_cast<int>(random() % 500) - 10;
        } else {
          read.buttons = static_cast<int>(random() % 8);
        }
      }
    }
    frame.picture = (std::uint64_t{random()} << 32) | random();
  }
  return frames;
}

// Drives a writer through a whole session: the start, the frames, the closing of the last block
// and, if asked, the end. The static writer is used again by later calls, so a new file depends on
// ReplayWriteStart beginning afresh. `boundaries` receives the file's length after the start,
// after each block and after the end.
std::vector<unsigned char> Encode(const ReplayStart& start, const std::vector<ReplayFrame>& frames,
                                  bool end, std::vector<std::size_t>* boundaries = nullptr) {
  static ReplayWriter writer;
  std::vector<unsigned char> file;
  // The ready bytes are copied out before ReplayTakeBytes tells the writer they are gone. While a
  // block is still filling, nothing is ready, and then no boundary is noted.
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
  // The last block is seldom full, so it has to be closed by hand; otherwise its frames would not
  // be ready to take before the end is written.
  ReplayCloseBlock(writer);
  take();
  if (end) {
    ReplayWriteEnd(writer);
    take();
  }
  return file;
}

// Only the verdict and the reason leave this function. The text starts out empty, so a file that
// opens gives an empty reason unless ReplayOpen writes one.
bool Open(const std::vector<unsigned char>& file, std::string* why = nullptr) {
  static ReplayReader reader;
  char text[300] = "";
  bool opened = ReplayOpen(reader, file.data(), file.size(), text, sizeof text);
  if (why != nullptr) *why = text;
  return opened;
}

// The 250 frames span several writer steps and include repeats, leaps and frames without reads, so
// the round trip passes through the different ways a frame can be stored.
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
    // This has to stop the test when the counts differ, since the loop below indexes both frames
    // by the one count.
    ASSERT_EQ(frame.readCount, written.readCount);
    EXPECT_EQ(frame.picture, written.picture);
    for (int i = 0; i < frame.readCount; i++) {
      EXPECT_EQ(frame.reads[i].pointer, written.reads[i].pointer);
      // Just the fields that belong to the kind of read are compared: a position for the pointer,
      // a bit mask for the buttons.
      if (written.reads[i].pointer) {
        EXPECT_EQ(frame.reads[i].x, written.reads[i].x);
        EXPECT_EQ(frame.reads[i].y, written.reads[i].y);
      } else {
        EXPECT_EQ(frame.reads[i].buttons, written.reads[i].buttons);
      }
    }
  }
  // After the 250th frame the reader has to say there is no more, and not run on into the end
  // record.
  EXPECT_FALSE(ReplayNextFrame(reader, frame));
}

// What a crash leaves is a file cut somewhere: cut at a block's end it holds the frames before;
// cut anywhere else it is refused.
TEST(ReplayFileTest, CutAtABlocksEndItHoldsTheFramesBeforeAndAnywhereElseItIsRefused) {
  std::vector<std::size_t> boundaries;
  std::vector<unsigned char> file = Encode(AStart(), SomeFrames(130), true, &boundaries);
  std::set<std::size_t> ends(boundaries.begin(), boundaries.end());
  // Every length short of the whole file is tried, from 0 up. A cut right after the start is among
  // the boundaries, so a file with a start and no frames has to open.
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

// `make` is a plain function pointer, so the lambdas in the table cannot capture anything. It gets
// its own copy of a good file, which it may damage and return or leave aside for other bytes.
struct BadFile {
  const char* name;
  std::vector<unsigned char> (*make)(std::vector<unsigned char> file);
  const char* why;
};

// Writes the lowest byte first, over bytes that are already there: 60000, which is 0xEA60, goes in
// as 0x60, 0xEA. The file is not made longer, so `at + bytes` must lie within it.
void PutLittle(std::vector<unsigned char>& file, std::size_t at, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; i++)
    file[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

// Where the first block starts: after the start and its check.
std::size_t FirstBlock(const std::vector<unsigned char>&) {
  // The argument is not looked at: the length comes from encoding AStart() with no frames, whose
  // first boundary is the start's end. The answer therefore holds just for files that begin with
  // AStart().
  std::vector<std::size_t> boundaries;
  Encode(AStart(), {}, false, &boundaries);
  return boundaries.front();
}

// The start's check made again over changed bytes, so that a change reaches the field it is in.
void Recheck(std::vector<unsigned char>& file) {
  // The check is the start's last 8 bytes and covers all the bytes before it.
  std::size_t end = FirstBlock(file) - 8;
  PutLittle(file, end, ReplayCheck(file.data(), end), 8);
}

// The offsets follow the file's layout. The start has its format at byte 8, width at 10, height at
// 12 and seed from 14 to 21. A block has its kind at 0, its number of frames at 1, its length in 4
// bytes at 2, its frames from 6 on, and then an 8 byte check.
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
         // The start's check is not made again here, and still the reason must be the format, so
         // the reader has to look at the format before it looks at the check.
         PutLittle(file, 8, 2, 2);
         return file;
       },
       "it is of format 2, newer than this program's 1"},
      {"a screen of gigapixels",
       [](std::vector<unsigned char> file) {
         // 60000 fits the two bytes of each side but is over the 4096 allowed. Without Recheck the
         // file would be refused as damaged before its size came up.
         PutLittle(file, 10, 60000, 2);
         PutLittle(file, 12, 60000, 2);
         Recheck(file);
         return file;
       },
       "its screen of 60000 x 60000 pixels is not one this program can have (1 to 4096 a "
       "side)"},
      {"a damaged start",
       [](std::vector<unsigned char> file) {
         file[15] ^= 1;  // in the seed
         return file;
       },
       "its start is damaged"},
      {"a block of four gigabytes",
       [](std::vector<unsigned char> file) {
         // The length must be refused by its limit before the reader uses it to find the block's
         // check.
         PutLittle(file, FirstBlock(file) + 2, 0xFFFFFFFFu, 4);
         return file;
       },
       "block 1 is 4294967295 bytes long, over the limit of 1048576"},
      {"a block of no frames",
       [](std::vector<unsigned char> file) {
         file[FirstBlock(file) + 1] = 0;
         return file;
       },
       "block 1 holds 0 frames, not 1 to 255"},
      {"a block longer than the file",
       [](std::vector<unsigned char> file) {
         // 900000 is under the limit of 1048576, so this gets past that test and is refused
         // because the file ends sooner.
         PutLittle(file, FirstBlock(file) + 2, 900000, 4);
         return file;
       },
       "cut off in the middle of a block"},
      {"a damaged frame",
       [](std::vector<unsigned char> file) {
         // Byte 9 is the fourth byte of the block's frames. The block's check is left as it was,
         // so it no longer matches.
         file[FirstBlock(file) + 9] ^= 0x40;
         return file;
       },
       "block 1 is damaged"},
      {"an end counting more frames",
       [](std::vector<unsigned char> file) {
         // The end is 17 bytes: its kind, a count of frames in 8 bytes, and a check over those 9.
         // The check is made again so that the wrong count is what the reader meets.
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

// Each case starts from a good file of 130 frames, the number that the case with the wrong end
// count expects to see in its reason.
TEST_P(BadReplayFileTest, IsRefusedWithItsReason) {
  std::vector<unsigned char> file = GetParam().make(Encode(AStart(), SomeFrames(130), true));
  std::string why;
  EXPECT_FALSE(Open(file, &why));
  EXPECT_THAT(why, ::testing::HasSubstr(GetParam().why));
}

// A start made by hand, for what the writer would never write: the version that recorded it and
// the sprites' names as given, then the check over it all.
std::vector<unsigned char> HandMadeStart(const std::string& program,
                                         const std::vector<std::string>& names) {
  // Builds the start in the file's own order: magic, format, width, height, seed, program, number
  // of sprites, then for each sprite its name and 8 bytes for its pixels. The numbers go in lowest
  // byte first, so 640 becomes 0x80, 0x02.
  std::vector<unsigned char> start(kReplayMagic, kReplayMagic + kReplayMagicBytes);
  for (std::uint64_t field : {1, 640, 480})
    for (int i = 0; i < 2; i++)
      start.push_back(static_cast<unsigned char>(field >> (8 * i)));
  for (int i = 0; i < 8; i++)
    start.push_back(static_cast<unsigned char>(0x55 + i));
  // A text is stored as one length byte and its bytes, with no terminator, so 255 bytes is the
  // longest this can hold.
  auto text = [&](const std::string& t) {
    start.push_back(static_cast<unsigned char>(t.size()));
    start.insert(start.end(), t.begin(), t.end());
  };
  text(program);
  start.push_back(static_cast<unsigned char>(names.size()));
  for (const std::string& name : names) {
    text(name);
    for (int i = 0; i < 8; i++)
      start.push_back(1);
  }
  std::uint64_t check = ReplayCheck(start.data(), start.size());
  for (int i = 0; i < 8; i++)
    start.push_back(static_cast<unsigned char>(check >> (8 * i)));
  return start;
}

// That start before the blocks of a file of a few frames, its end and all.
std::vector<unsigned char> WithStart(const std::vector<unsigned char>& start) {
  // FirstBlock works here because the file was encoded from AStart(). The old start is cut off at
  // that point and the new one, which may have another length, is put before the same blocks.
  std::vector<unsigned char> file = Encode(AStart(), SomeFrames(3), true);
  file.erase(file.begin(), file.begin() + static_cast<long>(FirstBlock(file)));
  file.insert(file.begin(), start.begin(), start.end());
  return file;
}

struct StartCase {
  const char* name;
  std::string program;
  std::vector<std::string> names;
  const char* why;  // "" where the file is played
};

class ReplayStartTest : public ::testing::TestWithParam<StartCase> {};

// Every length the file can give the version that recorded it is taken; a name over its limit
// is refused by its field and limit; names that a terminal would act on are refused whole.
TEST_P(ReplayStartTest, IsTakenOrRefusedByItsFieldAndLimit) {
  // The reason is compared whole, not by a part of it, so a wrong sprite number or limit in the
  // text fails the case.
  std::string why;
  bool opened = Open(WithStart(HandMadeStart(GetParam().program, GetParam().names)), &why);
  if (*GetParam().why == '\0') {
    EXPECT_TRUE(opened) << why;
  } else {
    EXPECT_FALSE(opened);
    EXPECT_EQ(why, GetParam().why);
  }
}

// The limits are tried from both sides: 63 bytes are taken and 64 refused, and sprites are counted
// from 1. Among the bad bytes, 0xC2 0x9B is the valid UTF-8 of a control character, 0xC0 0xAF a
// slash in more bytes than it needs, and 0xE8 0x8D a three byte character without its last byte.
// The literal before "2J" is split because the 2 would otherwise be read as part of the hex
// escape.
INSTANTIATE_TEST_SUITE_P(
    Starts, ReplayStartTest,
    ::testing::Values(
        StartCase{"program_of_32_bytes", std::string(32, '1'), {"ubo1.jpg"}, ""},
        StartCase{"program_of_255_bytes", std::string(255, '1'), {"ubo1.jpg"}, ""},
        StartCase{"name_of_63_bytes", "1.0.0", {std::string(63, 'a')}, ""},
        StartCase{"name_of_64_bytes",
                  "1.0.0",
                  {"ubo1.jpg", std::string(64, 'a')},
                  "the name of its sprite file 2 is 64 bytes, over the limit of 63"},
        StartCase{"name_of_UTF_8", "1.0.0", {"草ペムル.jpg"}, ""},
        StartCase{"program_clearing_the_terminal",
                  "\x1b[2J\x1b[31mX\x07",
                  {},
                  "the version that recorded it holds control characters or is not UTF-8"},
        StartCase{"name_with_an_escape",
                  "1.0.0",
                  {"ubo1.jpg", "\x1b]0;title\x07"},
                  "the name of its sprite file 2 holds control characters or is not UTF-8"},
        StartCase{"name_with_a_line_break",
                  "1.0.0",
                  {"a\nreplay: all 1 frames matched"},
                  "the name of its sprite file 1 holds control characters or is not UTF-8"},
        StartCase{"name_with_DEL",
                  "1.0.0",
                  {"a\x7f"},
                  "the name of its sprite file 1 holds control characters or is not UTF-8"},
        StartCase{"name_with_a_C1_control",
                  "1.0.0",
                  {"a\xc2\x9b"
                   "2J"},
                  "the name of its sprite file 1 holds control characters or is not UTF-8"},
        StartCase{"name_not_UTF_8",
                  "1.0.0",
                  {"a\xff"},
                  "the name of its sprite file 1 holds control characters or is not UTF-8"},
        StartCase{"name_cut_in_a_character",
                  "1.0.0",
                  {"a\xe8\x8d"},
                  "the name of its sprite file 1 holds control characters or is not UTF-8"},
        StartCase{"name_overlong",
                  "1.0.0",
                  {"a\xc0\xaf"},
                  "the name of its sprite file 1 holds control characters or is not UTF-8"},
        StartCase{"name_of_a_surrogate",
                  "1.0.0",
                  {"a\xed\xa0\x80"},
                  "the name of its sprite file 1 holds control characters or is not UTF-8"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ReadCase {
  const char* name;
  ReplayRead read;
  const char* why;  // "" where it is played
};

class ReplayReadTest : public ::testing::TestWithParam<ReadCase> {};

// A read is what a kit can report, and no more: the pointer within its reach on both axes, the
// buttons of the three there are; anything else is refused by its frame, field and limit.
TEST_P(ReplayReadTest, IsWithinWhatAKitReports) {
  // The read is put in frames[2], which the reasons call frame 3, as they count from 1. The writer
  // stores values out of range as they are, so it is the reader that has to refuse them.
  std::vector<ReplayFrame> frames = SomeFrames(4);
  frames[2].readCount = 1;
  frames[2].reads[0] = GetParam().read;
  std::string why;
  bool opened = Open(Encode(AStart(), frames, true), &why);
  if (*GetParam().why == '\0') {
    EXPECT_TRUE(opened) << why;
  } else {
    EXPECT_FALSE(opened);
    EXPECT_EQ(why, GetParam().why);
  }
}

constexpr int kReach = kPointerReach;
// The values of a read are pointer, x, y and buttons. The reach itself, 1048576, is still allowed
// and one more is not. INT32_MIN has no positive counterpart in 32 bits, so a test of the distance
// that negates it would go wrong. Three buttons make a mask of 0 to 7, so 8 is the first value
// over.
INSTANTIATE_TEST_SUITE_P(
    Reads, ReplayReadTest,
    ::testing::Values(
        ReadCase{"pointer_at_the_reach", {true, kReach, -kReach, 0}, ""},
        ReadCase{"pointer_beyond_on_the_right",
                 {true, kReach + 1, 5, 0},
                 "frame 3 reads the pointer at 1048577, 5, outside the 1048576 pixels either way "
                 "that a pointer can be"},
        ReadCase{"pointer_at_the_lowest_int",
                 {true, INT32_MIN, 5, 0},
                 "frame 3 reads the pointer at -2147483648, 5, outside the 1048576 pixels either "
                 "way that a pointer can be"},
        ReadCase{"pointer_at_the_highest_int_below",
                 {true, 5, INT32_MAX, 0},
                 "frame 3 reads the pointer at 5, 2147483647, outside the 1048576 pixels either "
                 "way that a pointer can be"},
        ReadCase{"every_button", {false, 0, 0, 7}, ""},
        ReadCase{
            "a_fourth_button", {false, 0, 0, 8}, "frame 3 reads the buttons as 8, outside 0 to 7"},
        ReadCase{"buttons_below_none",
                 {false, 0, 0, -1},
                 "frame 3 reads the buttons as -1, outside 0 to 7"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each way a frame's bytes can be wrong is refused naming the frame and what is wrong with it.
TEST(ReplayFileTest, AFrameThatCannotBeReadSaysWhy) {
  std::vector<unsigned char> file = Encode(AStart(), {ReplayFrame{}}, true);
  std::size_t frame = FirstBlock(file) + 6;  // its first tag: 0x30, no reads
  // The block's header is kept with its count of one frame. The length and the check have to fit
  // the new bytes, or the block would be refused before the frame is read: for a frame of 9 bytes
  // the length is 9 and the check covers 6 + 9 = 15.
  auto reblock = [&](std::vector<unsigned char> bytes) {
    // One frame of these bytes in the block, its length and check made again, and an end.
    std::vector<unsigned char> out(file.begin(), file.begin() + static_cast<long>(frame));
    out.insert(out.end(), bytes.begin(), bytes.end());
    std::size_t length = bytes.size();
    for (int i = 0; i < 4; i++)
      out[FirstBlock(file) + 2 + i] = static_cast<unsigned char>(length >> (8 * i));
    std::uint64_t check = ReplayCheck(out.data() + FirstBlock(file), 6 + length);
    for (int i = 0; i < 8; i++)
      out.push_back(static_cast<unsigned char>(check >> (8 * i)));
    return out;
  };
  // A frame ends with the 8 bytes of its picture. `with` adds them so that a case fails by its
  // reads; the last case calls `reblock` directly, with 2 of the 8, to be cut off.
  std::vector<unsigned char> hash(8, 0);
  auto with = [&](std::vector<unsigned char> reads) {
    reads.insert(reads.end(), hash.begin(), hash.end());
    return reblock(reads);
  };
  // One read more than the 255 a frame may have, and then the tag that closes the reads.
  std::vector<unsigned char> manyReads(256, 0x01);
  manyReads.push_back(0x30);
  // The first case asks for a repeat in a block's first frame, where there is nothing to repeat.
  // In the third, five bytes in a row have their high bit set, which says that the number goes on,
  // so it is longer than the 5 bytes allowed.
  for (const auto& [bytes, why] : std::vector<std::pair<std::vector<unsigned char>, std::string>>{
           {with({0x20}), "frame 1 repeats the reads of a frame before it, which it has not"},
           {with({0x40, 0x30}), "frame 1 has a read of a kind this program does not know (0x40)"},
           {with({0x11, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01, 0x00, 0x30}),
            "frame 1 has a number cut off or longer than 5 bytes"},
           {with(manyReads), "frame 1 reads the input more than the 255 times a frame may"},
           {reblock({0x01, 0x30, 0, 0}), "frame 1 is cut off"}}) {
    std::string said;
    EXPECT_FALSE(Open(bytes, &said));
    EXPECT_EQ(said, why);
  }
}

// GoogleTest takes only letters, digits and underscores in the name of a case, so the spaces are
// replaced in a copy of it.
INSTANTIATE_TEST_SUITE_P(Files, BadReplayFileTest, ::testing::ValuesIn(BadFiles()),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (c == ' ') c = '_';
                           return name;
                         });

}  // namespace
