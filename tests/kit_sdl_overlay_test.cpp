// The SDL kit's message overlay with different Japanese faces, each the only font of a private
// fontconfig set-up, and with the face the program carries where the set-up has none: every line
// keeps to its own 16 rows, white on a black edge.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_ttf.h>

#include "platform/core/overlay_face.h"
#include "platform/core/overlay_text.h"
#include "platform/kit.h"
#include "platform/sdl/kit_testing.h"
#include "test_jpeg.h"

namespace {

// Faces from Debian's font packages, which the test set-up installs: IPAGothic, which the
// program's package depends on, and two whose line box is taller than their em.
struct Face {
  const char* name;  // the family fontconfig reports
  const char* file;  // where Debian installs it
  const char* package;
};

constexpr Face kIpaGothic = {"IPAGothic", "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
                             "fonts-ipafont-gothic"};
constexpr Face kVlGothic = {"VL Gothic", "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf",
                            "fonts-vlgothic"};
constexpr Face kNotoSansCjk = {
    "Noto Sans CJK JP", "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", "fonts-noto-cjk"};

// The program's own face, taken where fontconfig knows no Japanese one: none at all, or only a
// Latin face.
constexpr Face kNoFace = {"the program's own Quillomarsh Gothic", nullptr, ""};
constexpr Face kDejaVuSans = {"DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                              "fonts-dejavu-core"};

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
    std::size_t at = log.find("font: ");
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

class EveryFaceTest : public OverlayFaceTest, public ::testing::WithParamInterface<Face> {};

TEST_P(EveryFaceTest, EachLineKeepsToItsSixteenRowsWhiteOnABlackEdge) {
  ASSERT_NO_FATAL_FAILURE(OnlyFaces({GetParam()}));
  ASSERT_NO_FATAL_FAILURE(StartKit());
  EXPECT_NE(FontLogLine().find(GetParam().name), std::string::npos) << FontLogLine();
  // The tallest and the deepest of the messages' characters, on three lines.
  const char* message = "犬ペムル(7)は草ペムル(9)に攻撃！…\n";
  KitDrawRect(0, 0, 640, 480, kGray, true);
  KitPrint("%s%s%s", message, message, message);
  KitPresent();
  LineInk first = InkOf(0, 15);
  EXPECT_EQ(first.top, 0) << "the first line starts at the top";
  EXPECT_LE(first.left, 1) << "and at the left edge";
  EXPECT_GT(first.white, 100);
  EXPECT_GT(first.black, first.white) << "the edge surrounds every stroke";
  for (int line = 0; line < 3; line++) {
    LineInk ink = InkOf(16 * line, 16 * line + 15);
    EXPECT_EQ(ink.top, 16 * line) << "line " << line;
    EXPECT_EQ(ink.white, first.white) << "line " << line << " is not the first moved 16 down";
    EXPECT_EQ(ink.black, first.black) << "line " << line;
  }
  EXPECT_EQ(InkOf(48, 479).bottom, -1) << "ink below the third line";
  KitClearMessages();
}

INSTANTIATE_TEST_SUITE_P(Faces, EveryFaceTest,
                         ::testing::Values(kIpaGothic, kVlGothic, kNotoSansCjk, kNoFace),
                         [](const auto& info) {
                           std::string name = info.param.file != nullptr ? info.param.name
                                                                         : "NoneButTheProgramsOwn";
                           std::erase(name, ' ');
                           return name;
                         });

TEST_F(OverlayFaceTest, ALatinFaceAloneGivesWayToTheProgramsOwn) {
  ASSERT_NO_FATAL_FAILURE(OnlyFaces({kDejaVuSans}));
  ASSERT_NO_FATAL_FAILURE(StartKit());
  EXPECT_NE(FontLogLine().find("the program's own Quillomarsh Gothic (Regular) at "),
            std::string::npos)
      << FontLogLine();
  EXPECT_NE(FontLogLine().find(" pixels: the system has no Japanese face"), std::string::npos)
      << FontLogLine();
}

// Every character of the game's string literals (its messages among them) and every printable
// ASCII character is in the face the program carries: a new message cannot show a box.
TEST(CarriedFace, HasEveryCharacterTheGameCanPrint) {
  ASSERT_EQ(TTF_Init(), 0);
  TTF_Font* face =
      TTF_OpenFontRW(SDL_RWFromConstMem(kOverlayFace, static_cast<int>(kOverlayFaceSize)), 1, 16);
  ASSERT_NE(face, nullptr) << TTF_GetError();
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
    EXPECT_TRUE(TTF_GlyphIsProvided32(face, codepoint))
        << "U+" << std::hex << static_cast<unsigned>(codepoint);
    checked += codepoint >= 0x80;
  }
  EXPECT_GT(checked, 20) << "the messages' Japanese was not found";
  TTF_CloseFont(face);
  TTF_Quit();
}

TEST_F(OverlayFaceTest, IpaGothicIsTakenWhereverFontconfigWouldRankIt) {
  ASSERT_NO_FATAL_FAILURE(OnlyFaces({kVlGothic, kIpaGothic}));
  ASSERT_NO_FATAL_FAILURE(StartKit());
  EXPECT_NE(FontLogLine().find("(IPAGothic"), std::string::npos) << FontLogLine();
}

}  // namespace
