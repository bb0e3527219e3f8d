// Writes the shared table's sprite files, and what every kit must make of each, for the page's
// test in the browser: <folder>/<case>.jpg and <folder>/cases.json. Run under Node.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "../jpeg_cases.h"
#include "../sprite_file_cases.h"

namespace {

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <tests/data/jpeg> <folder>\n", argv[0]);
    return 2;
  }
  std::string cases = argv[1], folder = argv[2];
  std::filesystem::create_directories(folder);
  std::ofstream json(folder + "/cases.json");
  json << "[\n";
  const char* comma = "";
  // What the files hold: cases of the file system itself (none there, a folder, a file too
  // large to read) are each kit's own reading, tested where it is written.
  for (const SpriteFileCase& c : SpriteFileCases()) {
    std::string name = c.name;
    if (name == "Missing" || name == "Directory" || name == "VeryLargeFile") continue;
    std::string file = name + ".jpg";
    c.make(folder + "/" + file, cases);
    json << comma << "  {\"file\": " << Quoted(file)
         << ", \"loads\": " << (c.reason[0] == '\0' ? "true" : "false")
         << ", \"startsWith\": " << Quoted(c.reason) << "}";
    comma = ",\n";
  }
  for (const JpegFileCase& c : kJpegFileCases) {
    std::filesystem::copy_file(cases + "/" + c.file, folder + "/" + c.file,
                               std::filesystem::copy_options::overwrite_existing);
    json << comma << "  {\"file\": " << Quoted(c.file)
         << ", \"loads\": " << (c.loads ? "true" : "false")
         << ", \"startsWith\": " << Quoted(c.loads ? "" : "not a usable JPEG: ")
         << ", \"says\": " << Quoted(c.reason) << "}";
  }
  json << "\n]\n";
  return json ? 0 : 1;
}
