// The SDL kit's message overlay with different faces, each the only font of a private fontconfig
// set-up: IPAGothic is taken where fontconfig has it, the face the program carries everywhere
// else, and either way every line keeps to its own 16 rows, white on a black edge, in the same
// pixels (the carried face is IPAGothic cut down: the same outlines).
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <SDL.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/core/text/overlay_face.h"
#include "platform/core/text/overlay_text.h"
#include "platform/kit.h"
#include "platform/sdl/sdl_testing.h"
#include "test_jpeg.h"

namespace {

// Faces from Debian's font packages, which the test set-up installs: IPAGothic, which the
// program's package depends on, two other Japanese faces and a Latin one.
struct Face {
  const char* name;  // the family fontconfig reports
  const char* file;  // where Debian installs it
  const char* package;
  bool taken;  // the overlay draws with it; else with the program's own
};

constexpr Face kIpaGothic = {"IPAGothic", "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
                             "fonts-ipafont-gothic", true};
constexpr Face kVlGothic = {"VL Gothic", "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf",
                            "fonts-vlgothic", false};
constexpr Face kNotoSansCjk = {"Noto Sans CJK JP",
                               "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
                               "fonts-noto-cjk", false};
constexpr Face kDejaVuSans = {"DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                              "fonts-dejavu-core", false};
// No font at all.
constexpr Face kNoFace = {"no face", nullptr, "", false};

void PrintTo(const Face& face, std::ostream* out) {
  *out << face.name;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

constexpr std::uint16_t kGray = 0x8410;  // KitMakeColor(128, 128, 128)
constexpr int kGrayGreen = (kGray >> 5) & 63;

class OverlayFaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = MakeTempDir();
    ASSERT_EQ(mkdir((dir + "/fonts").c_str(), 0755), 0);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("FONTCONFIG_FILE", (dir + "/fonts.conf").c_str(), 1);
  }

  void TearDown() override {
    KitEnd();
    unsetenv("FONTCONFIG_FILE");
    std::system(("rm -rf '" + dir + "'").c_str());
  }

  // A fontconfig set-up that knows only these faces, the first of them preferred for Japanese.
  void OnlyFaces(const std::vector<Face>& faces) {
    std::string preferred;
    for (const Face& face : faces) {
      if (face.file == nullptr) continue;
      ASSERT_EQ(access(face.file, R_OK), 0) << face.file << " is missing: install " << face.package;
      std::string link =
          dir + "/fonts/" + std::string(face.file).substr(std::string(face.file).rfind('/') + 1);
      ASSERT_EQ(symlink(face.file, link.c_str()), 0);
      preferred += std::string("<family>") + face.name + "</family>";
    }
    std::ofstream(dir + "/fonts.conf")
        << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
        << "<dir>" << dir << "/fonts</dir>\n<cachedir>" << dir << "/cache</cachedir>\n"
        << "<alias><family>sans-serif</family><prefer>" << preferred << "</prefer></alias>\n"
        << "</fontconfig>\n";
  }

  void StartKit() {
    KitSetWindowTitle("Quillomarsh");
    KitSetScreenMode(640, 480, 16, 60);
    KitSetAlwaysRun(false);
    ASSERT_EQ(KitInit(), 0);
    ASSERT_EQ(KitSetDrawTargetBack(), 0);
  }

  std::string FontLogLine() {
    std::string log = ReadFile(dir + "/Log.txt");
    std::size_t at = log.rfind("font: ");  // the face taken, after any not taken
    return at == std::string::npos ? "" : log.substr(at, log.find('\n', at) - at);
  }

  std::string dir;
};

// Where the ink of one overlay line lies: its rows, and how many of its pixels are lighter (the
// text) and darker (the edge) than the gray under it.
struct LineInk {
  int top = 480, bottom = -1, left = 640;
  int white = 0, black = 0;
};

LineInk InkOf(int y0, int y1) {
  LineInk ink;
  for (int y = y0; y <= y1; y++) {
    for (int x = 0; x < 640; x++) {
      std::uint16_t pixel = KitTestBackPixel(x, y);
      if (pixel == kGray) continue;
      ink.top = std::min(ink.top, y);
      ink.bottom = std::max(ink.bottom, y);
      ink.left = std::min(ink.left, x);
      // Faces drawn smooth blend their strokes' edges: what is lighter than the gray belongs to
      // the white text, what is darker to its black edge.
      int green = (pixel >> 5) & 63;
      ink.white += green > kGrayGreen;
      ink.black += green < kGrayGreen;
    }
  }
  return ink;
}

// The three lines of the tallest and the deepest of the messages' characters, drawn over gray:
// the first line's pixels.
std::vector<std::uint16_t> DrawThreeLines() {
  const char* message = "犬ペムル(7)は草ペムル(9)に攻撃！…\n";
  KitDrawRect(0, 0, 640, 480, kGray, true);
  KitPrint("%s%s%s", message, message, message);
  KitPresent();
  std::vector<std::uint16_t> first;
  for (int y = 0; y < 16; y++) {
    for (int x = 0; x < 640; x++)
      first.push_back(KitTestBackPixel(x, y));
  }
  return first;
}

class EveryFaceTest : public OverlayFaceTest, public ::testing::WithParamInterface<Face> {};

TEST_P(EveryFaceTest, EachLineKeepsToItsSixteenRowsWhiteOnABlackEdgeInTheSamePixels) {
  ASSERT_NO_FATAL_FAILURE(OnlyFaces({}));
  ASSERT_NO_FATAL_FAILURE(StartKit());
  std::vector<std::uint16_t> carried = DrawThreeLines();
  KitClearMessages();
  KitEnd();
  ASSERT_NO_FATAL_FAILURE(OnlyFaces({GetParam()}));
  ASSERT_NO_FATAL_FAILURE(StartKit());
  std::string line = FontLogLine();
  if (GetParam().taken) {
    EXPECT_NE(line.find(std::string("ipag.ttf (") + GetParam().name), std::string::npos) << line;
  } else {
    EXPECT_NE(line.find("the program's own Quillomarsh Gothic (Regular) at "), std::string::npos)
        << line;
  }
  EXPECT_TRUE(DrawThreeLines() == carried) << "the first line's pixels differ from the "
                                              "program's own face's";
  LineInk first = InkOf(0, 15);
  EXPECT_EQ(first.top, 0) << "the first line starts at the top";
  EXPECT_LE(first.left, 1) << "and at the left edge";
  EXPECT_GT(first.white, 100);
  EXPECT_GT(first.black, first.white) << "the edge surrounds every stroke";
  for (int row = 0; row < 3; row++) {
    LineInk ink = InkOf(16 * row, 16 * row + 15);
    EXPECT_EQ(ink.top, 16 * row) << "line " << row;
    EXPECT_EQ(ink.white, first.white) << "line " << row << " is not the first moved 16 down";
    EXPECT_EQ(ink.black, first.black) << "line " << row;
  }
  EXPECT_EQ(InkOf(48, 479).bottom, -1) << "ink below the third line";
  KitClearMessages();
}

INSTANTIATE_TEST_SUITE_P(Faces, EveryFaceTest,
                         ::testing::Values(kIpaGothic, kVlGothic, kNotoSansCjk, kDejaVuSans,
                                           kNoFace),
                         [](const auto& info) {
                           std::string name =
                               info.param.file != nullptr ? info.param.name : "NoFaceAtAll";
                           std::erase(name, ' ');
                           return name;
                         });

// Every character of the game's string literals (its messages among them) and every printable
// ASCII character is in the face the program carries: a new message cannot show a box.
TEST(CarriedFace, HasEveryCharacterTheGameCanPrint) {
  FT_Library library = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  FT_Face face = nullptr;
  ASSERT_EQ(
      FT_New_Memory_Face(library, kOverlayFace, static_cast<FT_Long>(kOverlayFaceSize), 0, &face),
      0);
  std::string text;
  for (int c = 32; c < 127; c++)
    text += static_cast<char>(c);
  for (const char* file : {"src/creatures/creatures.cpp", "src/ui/kind_buttons.cpp",
                           "src/app/frame_loop.cpp", "src/app/app_state.cpp"}) {
    std::string source = ReadFile(std::string(SOURCE_DIR) + "/" + file);
    ASSERT_FALSE(source.empty()) << file;
    // The string literals: what is between quotes, outside comments.
    bool quoted = false;
    for (std::size_t i = 0; i < source.size(); i++) {
      char c = source[i];
      if (!quoted && c == '/' && i + 1 < source.size() && source[i + 1] == '/') {
        i = source.find('\n', i);
        if (i == std::string::npos) break;
      } else if (c == '"' && (i == 0 || source[i - 1] != '\\') &&
                 (i == 0 || source[i - 1] != '\'')) {
        quoted = !quoted;
      } else if (quoted) {
        text += c;
      }
    }
  }
  char32_t codepoint = 0;
  int checked = 0;
  for (const char* at = text.c_str(); int length = DecodeUtf8(at, &codepoint); at += length) {
    EXPECT_NE(FT_Get_Char_Index(face, codepoint), 0u)
        << "U+" << std::hex << static_cast<unsigned>(codepoint);
    checked += codepoint >= 0x80;
  }
  EXPECT_GT(checked, 20) << "the messages' Japanese was not found";
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}

TEST_F(OverlayFaceTest, IpaGothicIsTakenWhereverFontconfigWouldRankIt) {
  ASSERT_NO_FATAL_FAILURE(OnlyFaces({kVlGothic, kIpaGothic}));
  ASSERT_NO_FATAL_FAILURE(StartKit());
  EXPECT_NE(FontLogLine().find("(IPAGothic"), std::string::npos) << FontLogLine();
}

}  // namespace
