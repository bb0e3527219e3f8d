// Writes the replay fuzzers' seed corpora: short recordings, ended and cut short, for the
// reader; and for the game played through replays, sessions in the reads that fuzzer's input
// says (game_replay_fuzz.cpp): grass poured, dogs poured, creatures removed, the pointer at the
// ends of its reach and of int.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/core/replay/replay_file.h"

namespace {

ReplayWriter writer;

void Write(const std::string& path, bool end, int frames) {
  ReplayStart start = {};
  start.width = 640;
  start.height = 480;
  start.seed = 12345;
  std::snprintf(start.program, sizeof start.program, "1.0.0");
  start.spriteCount = 1;
  std::snprintf(start.sprites[0].name, sizeof start.sprites[0].name, "ubo1.jpg");
  start.sprites[0].pixels = 99;
  ReplayWriteStart(writer, start);
  for (int f = 0; f < frames; f++) {
    ReplayFrame frame = {};
    frame.readCount = 3;
    frame.reads[0] = {true, 100 + f % 7, 200 - f % 5, 0};
    frame.reads[1] = {false, 0, 0, f % 3 == 0 ? 1 : 0};
    frame.reads[2] = {false, 0, 0, f % 11 == 0 ? 7 : 2};
    frame.picture = 0x9E3779B97F4A7C15u * static_cast<unsigned>(f / 4);
    ReplayWriteFrame(writer, frame);
  }
  if (end) {
    ReplayWriteEnd(writer);
  } else {
    ReplayCloseBlock(writer);
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return;
  std::fwrite(writer.bytes, 1, ReplayReadyBytes(writer), file);
  std::fclose(file);
}

// The game fuzzer's input: the random numbers' seed, then each frame's reads and picture.
struct GameSession {
  std::vector<unsigned char> bytes{1, 2, 3, 4};
  void Frame(std::vector<std::vector<unsigned char>> reads) {
    bytes.push_back(static_cast<unsigned char>(reads.size()));
    for (const auto& read : reads)
      bytes.insert(bytes.end(), read.begin(), read.end());
    bytes.push_back(0);
  }
  void Save(const std::string& path) const {
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
      std::fwrite(bytes.data(), 1, bytes.size(), file);
      std::fclose(file);
    }
  }
};

std::vector<unsigned char> At(std::int32_t x, std::int32_t y) {  // the pointer anywhere
  std::vector<unsigned char> read{0x05};
  for (std::int32_t value : {x, y})
    for (int i = 0; i < 4; i++)
      read.push_back(static_cast<unsigned char>(static_cast<std::uint32_t>(value) >> (8 * i)));
  return read;
}
const std::vector<unsigned char> kStep{0x01, 3, 1};   // the pointer a step on
const std::vector<unsigned char> kEdges{0x03, 7, 8};  // at int's ends
const std::vector<unsigned char> kLeft{0x02}, kRight{0x04}, kUp{0x00};

void WriteGameSeeds(const std::string& dir) {
  GameSession pour, dogs, ends;
  pour.Frame({At(100, 100)});
  for (int f = 0; f < 200; f++)
    pour.Frame({kStep, kLeft, kLeft, kUp, kUp});
  for (int f = 0; f < 100; f++)
    pour.Frame({kStep, kUp, kUp, kRight});
  pour.Save(dir + "/pour.bin");
  dogs.Frame({At(60, 20), kLeft, kLeft, kUp, kUp});
  for (int f = 0; f < 300; f++)
    dogs.Frame({f == 0 ? At(300, 100) : kStep, kLeft, kLeft, kUp, kUp});
  dogs.Save(dir + "/dogs.bin");
  for (int f = 0; f < 200; f++)
    ends.Frame({f % 2 == 0 ? kEdges : At(-(1 << 20), 1 << 20), kLeft, kLeft, kUp, kUp});
  ends.Save(dir + "/ends.bin");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && !(argc == 3 && std::string(argv[1]) == "--game")) {
    std::fprintf(stderr, "usage: %s [--game] <directory>\n", argv[0]);
    return 2;
  }
  if (argc == 3) {
    WriteGameSeeds(argv[2]);
    return 0;
  }
  std::string dir = argv[1];
  Write(dir + "/ended.qmr", true, 70);
  Write(dir + "/cut.qmr", false, 9);
  Write(dir + "/empty.qmr", true, 0);
  return 0;
}
