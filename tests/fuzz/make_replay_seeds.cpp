// Writes the replay fuzzer's seed corpus: short recordings, ended and cut short.
#include <cstdio>
#include <string>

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
    frame.reads[2] = {false, 0, 0, f % 11 == 0 ? -9 : 2};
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <directory>\n", argv[0]);
    return 2;
  }
  std::string dir = argv[1];
  Write(dir + "/ended.qmr", true, 70);
  Write(dir + "/cut.qmr", false, 9);
  Write(dir + "/empty.qmr", true, 0);
  return 0;
}
