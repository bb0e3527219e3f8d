// The fuzzers' loop where libFuzzer is not there (GCC): each file of the folders given is run,
// then inputs made from them by random changes, until the time is up. It takes libFuzzer's
// options that the tests give (-max_total_time=, -artifact_prefix=; the others are passed over),
// and where a sanitizer stops the run, the input that did it is kept under the artifact prefix.
#include <sanitizer/common_interface_defs.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::vector<std::uint8_t> current;  // the input being run
std::string artifactPrefix = "./";

void KeepCurrent() {
  std::string path = artifactPrefix + "crash-driver";
  if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
    std::fwrite(current.data(), 1, current.size(), out);
    std::fclose(out);
    std::fprintf(stderr, "the input is kept in %s\n", path.c_str());
  }
}

void Run(const std::vector<std::uint8_t>& input) {
  current = input;
  LLVMFuzzerTestOneInput(current.data(), current.size());
}

// One random change: bytes flipped, set to an edge, put in, taken out, or a piece of another
// input spliced in.
void Change(std::vector<std::uint8_t>& input, const std::vector<std::vector<std::uint8_t>>& corpus,
            std::mt19937& random) {
  auto below = [&](std::size_t n) { return n == 0 ? 0 : random() % n; };
  switch (random() % 6) {
    case 0:
      if (!input.empty())
        input[below(input.size())] ^= static_cast<std::uint8_t>(1u << (random() % 8));
      break;
    case 1: {
      constexpr std::uint8_t kEdges[] = {0, 1, 0x7F, 0x80, 0xFF};
      if (!input.empty()) input[below(input.size())] = kEdges[random() % 5];
      break;
    }
    case 2:
      if (input.size() < 1 << 16)
        input.insert(input.begin() + static_cast<long>(below(input.size() + 1)),
                     static_cast<std::uint8_t>(random()));
      break;
    case 3:
      if (!input.empty()) input.erase(input.begin() + static_cast<long>(below(input.size())));
      break;
    case 4:
      if (!input.empty()) input[below(input.size())] = static_cast<std::uint8_t>(random());
      break;
    default: {
      const std::vector<std::uint8_t>& other = corpus[below(corpus.size())];
      if (other.empty() || input.size() >= 1 << 16) break;
      std::size_t from = below(other.size()),
                  count = 1 + below(std::min<std::size_t>(64, other.size() - from));
      input.insert(input.begin() + static_cast<long>(below(input.size() + 1)),
                   other.begin() + static_cast<long>(from),
                   other.begin() + static_cast<long>(from + count));
      break;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 10;
  std::vector<std::vector<std::uint8_t>> corpus;
  for (int i = 1; i < argc; i++) {
    std::string word = argv[i];
    if (word.rfind("-max_total_time=", 0) == 0) {
      seconds = std::atof(word.c_str() + 16);
    } else if (word.rfind("-artifact_prefix=", 0) == 0) {
      artifactPrefix = word.substr(17);
    } else if (word[0] != '-') {
      std::error_code error;
      for (const auto& entry : std::filesystem::directory_iterator(word, error)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      }
    }
  }
  if (corpus.empty()) corpus.emplace_back();
  __sanitizer_set_death_callback(KeepCurrent);
  for (const auto& input : corpus)
    Run(input);
  std::mt19937 random(1);
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  unsigned long long runs = corpus.size();
  while (std::chrono::steady_clock::now() < end) {
    std::vector<std::uint8_t> input = corpus[random() % corpus.size()];
    for (int changes = 1 + static_cast<int>(random() % 8); changes > 0; changes--)
      Change(input, corpus, random);
    Run(input);
    runs++;
    if (runs % 64 == 0 && corpus.size() < 4096) corpus.push_back(input);  // to change further
  }
  std::printf("stat::number_of_executed_units: %llu\n", runs);
  return 0;
}
