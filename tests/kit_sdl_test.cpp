// The SDL kit for real on SDL's dummy video driver: what lands in the back buffer, sprites, the
// overlay's pixels and the log.
#include <sys/stat.h>
#include <unistd.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/kit.h"
#include "platform/sdl/sdl_testing.h"
#include "test_jpeg.h"

namespace {

std::string workDir;  // the tests' current directory: Log.txt and sprites live here

std::string ReadLog() {
  std::ifstream in(workDir + "/Log.txt");
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

class KitSdlTest : public ::testing::Test {
 protected:
  void SetUp() override { KitClearScreen(); }

  // Pixels set to `color` among those at x0..x1, y0..y1 inclusive.
  static int CountColour(int x0, int y0, int x1, int y1, std::uint16_t color) {
    int n = 0;
    for (int y = y0; y <= y1; y++) {
      for (int x = x0; x <= x1; x++)
        n += KitTestBackPixel(x, y) == color;
    }
    return n;
  }

  static constexpr std::uint16_t kRed = 0xF800;
};

struct ColourCase {
  int r, g, b;
  ColorValue expected;
};

void PrintTo(const ColourCase& c, std::ostream* out) {
  *out << c.r << "," << c.g << "," << c.b;
}

class MakeColorTest : public KitSdlTest, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(MakeColorTest, IsTheRgb565OfTheScreen) {
  ColorValue color = KitMakeColor(GetParam().r, GetParam().g, GetParam().b);
  EXPECT_EQ(color, GetParam().expected);
  KitDrawRect(5, 5, 6, 6, color, true);
  EXPECT_EQ(KitTestBackPixel(5, 5), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Colours, MakeColorTest,
                         ::testing::Values(ColourCase{255, 255, 255, 0xFFFF},
                                           ColourCase{0, 127, 0, 0x03E0},
                                           ColourCase{127, 63, 0, 0x79E0},
                                           ColourCase{7, 3, 7, 0x0000},
                                           ColourCase{-5, 300, 0, 0x07E0}));

// The kit's drawing calls land in the back buffer where they say (what each draws, clipped, is
// the rasterizer's own table): a filled rectangle, an outline, a line and its thickness.
TEST_F(KitSdlTest, DrawingCallsLandInTheBackBuffer) {
  KitDrawRect(10, 20, 13, 22, kRed, true);
  EXPECT_EQ(CountColour(10, 20, 12, 21, kRed), 6);
  KitDrawRect(630, 470, 700, 500, kRed, false);  // only its top row and left column show
  EXPECT_EQ(CountColour(630, 470, 639, 479, kRed), 10 + 10 - 1);
  KitDrawLine(100, 50, 200, 50, kRed, 3);
  EXPECT_EQ(CountColour(100, 49, 200, 51, kRed), 3 * 101);
  KitDrawLine(5, 480, 5, 400, kRed, 1);  // a stem from below the screen up to y 400
  EXPECT_EQ(CountColour(5, 400, 5, 479, kRed), 80);
  EXPECT_EQ(CountColour(0, 0, 639, 479, kRed), 6 + 19 + 3 * 101 + 80);
}

TEST_F(KitSdlTest, SpriteDrawsAtItsTopLeftWithBlackKeyedOut) {
  WriteFile("keyed.jpg", MakeJpeg(16, 16, JpegKind::Rgb, [](int x, int) {
              return x < 8 ? TestRgb{0, 0, 0} : TestRgb{255, 255, 255};
            }));
  SpriteHandle sprite = KitLoadSprite("keyed.jpg");
  ASSERT_NE(sprite, kNoSprite);
  KitDrawRect(0, 0, 640, 480, kRed, true);
  KitDrawSprite(100, 200, sprite, true);
  EXPECT_EQ(CountColour(100, 200, 107, 215, kRed), 8 * 16);    // black half: background shows
  EXPECT_EQ(CountColour(108, 200, 115, 215, 0xFFFF), 8 * 16);  // white half drawn
  EXPECT_EQ(CountColour(0, 0, 639, 479, 0xFFFF), 8 * 16);
  KitDrawSprite(300, 200, sprite, false);
  EXPECT_EQ(CountColour(300, 200, 307, 215, 0x0000), 8 * 16);  // without the key black is drawn
  KitDrawSprite(-12, -12, sprite, true);                       // partly off the top left
  EXPECT_EQ(CountColour(0, 0, 3, 3, 0xFFFF), 16);
  EXPECT_NE(ReadLog().find("sprite \"keyed.jpg\" loaded: 16x16"), std::string::npos);
}

TEST_F(KitSdlTest, FailedOrUnknownSpriteDrawsNothing) {
  SpriteHandle missing = KitLoadSprite("absent.jpg");
  EXPECT_EQ(missing, kNoSprite);
  KitDrawSprite(0, 0, missing, true);
  KitDrawSprite(0, 0, 9999, true);
  KitDrawSprite(INT_MAX, INT_MIN, 0, true);
  EXPECT_EQ(CountColour(0, 0, 639, 479, 0x0000), 640 * 480);
  EXPECT_NE(ReadLog().find("sprite \"absent.jpg\" refused: cannot open"), std::string::npos);
}

TEST_F(KitSdlTest, MessagesShowWhiteWithABlackEdgeAtTheTopLeftUntilCleared) {
  const std::uint16_t gray = KitMakeColor(128, 128, 128);
  KitDrawRect(0, 0, 640, 480, gray, true);
  KitPrint("草ペムル(%d)は死にました…\n", 12);
  KitPresent();
  int white = CountColour(0, 0, 639, 15, 0xFFFF);
  int black = CountColour(0, 0, 639, 15, 0x0000);
  EXPECT_GT(white, 40);
  EXPECT_GT(black, white);                                   // the edge surrounds every stroke
  EXPECT_EQ(CountColour(0, 16, 639, 479, gray), 640 * 464);  // one line, in its 16 rows
  EXPECT_EQ(CountColour(300, 0, 639, 15, gray), 340 * 16);   // and a short one
  KitDrawRect(0, 0, 640, 480, gray, true);
  KitClearMessages();
  KitPresent();
  EXPECT_EQ(CountColour(0, 0, 639, 479, gray), 640 * 480);
}

// Both put paths (the window surface the kit writes, SDL's renderer) show the same pixels:
// each channel's top bits repeated into its low ones, as a 16-bit screen shows them.
TEST_F(KitSdlTest, TheWindowShowsTheBackBufferWithEachChannelWidenedToEightBits) {
  struct Patch {
    int r, g, b;
    std::uint32_t shown;
  };
  const Patch patches[] = {
      {255, 255, 255, 0xFFFFFF}, {0, 0, 0, 0x000000},   {255, 0, 0, 0xFF0000},
      {0, 255, 0, 0x00FF00},     {0, 0, 255, 0x0000FF}, {0, 127, 0, 0x007D00},
      {127, 63, 0, 0x7B3C00},    {8, 4, 8, 0x080408},   {200, 100, 50, 0xCE6531},
  };
  int x = 0;
  for (const Patch& p : patches) {
    KitDrawRect(x, 100, x + 20, 120, KitMakeColor(p.r, p.g, p.b), true);
    x += 20;
  }
  KitPresent();
  x = 0;
  for (const Patch& p : patches) {
    EXPECT_EQ(KitTestShownPixel(x, 100), p.shown) << p.r << "," << p.g << "," << p.b;
    EXPECT_EQ(KitTestShownPixel(x + 19, 119), p.shown) << p.r << "," << p.g << "," << p.b;
    x += 20;
  }
  EXPECT_EQ(KitTestShownPixel(x, 100), 0u);  // the black of the clear beside them
}

// Each frame is put only where it changed: after frames that each move a little, and messages
// that come and go, the window shows all of the back buffer, every time.
TEST_F(KitSdlTest, AfterFramesThatEachChangeALittleTheWindowShowsAllOfTheBackBuffer) {
  auto widened = [](std::uint16_t p) {
    std::uint32_t r = p >> 11, g = (p >> 5) & 63, b = p & 31;
    return (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
  };
  for (int frame = 0; frame < 24; frame++) {
    KitClearMessages();
    KitClearScreen();
    KitDrawRect(0, 0, 640, 480, KitMakeColor(255, 255, 255), true);
    KitDrawRect(100 + frame * 10, 200, 130 + frame * 10, 230, KitMakeColor(255, 0, 0), true);
    KitDrawRect(600, 10 + frame * 15, 620, 25 + frame * 15, KitMakeColor(0, 0, 255), true);
    if (frame % 3 == 0) KitPrint("frame %d\n", frame);
    KitPresent();
    int wrong = 0;
    for (int y = 0; y < 480; y++) {
      for (int x = 0; x < 640; x++)
        wrong += KitTestShownPixel(x, y) != widened(KitTestBackPixel(x, y));
    }
    ASSERT_EQ(wrong, 0) << "pixels the window does not show as the back buffer has them, frame "
                        << frame;
  }
}

// A window resized away and back before the kit looked at its events gets a new, blank surface;
// SDL keeps only the newest size event, of the size the window had before. The window shows
// all of the back buffer again after the next frame, which changes a little.
TEST_F(KitSdlTest, AWindowResizedAwayAndBackShowsAllOfTheBackBuffer) {
  auto widened = [](std::uint16_t p) {
    std::uint32_t r = p >> 11, g = (p >> 5) & 63, b = p & 31;
    return (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
  };
  auto frame = [](int n) {
    KitClearMessages();
    KitClearScreen();
    KitDrawRect(0, 0, 640, 480, KitMakeColor(255, 255, 255), true);
    KitDrawRect(100 + n * 10, 200, 130 + n * 10, 230, KitMakeColor(255, 0, 0), true);
    KitPresent();
  };
  for (int n = 0; n < 3; n++)
    frame(n);
  KitTestResizeWindow(700, 500);
  KitTestResizeWindow(640, 480);
  ASSERT_EQ(KitPumpMessages(), 0);
  frame(3);
  int wrong = 0;
  for (int y = 0; y < 480; y++) {
    for (int x = 0; x < 640; x++)
      wrong += KitTestShownPixel(x, y) != widened(KitTestBackPixel(x, y));
  }
  EXPECT_EQ(wrong, 0) << "pixels the window lost in the resize and was not given again";
}

TEST_F(KitSdlTest, LogSaysWhichWayFramesAreShownAndWhy) {
  const char* asked = std::getenv("SDL_FRAMEBUFFER_ACCELERATION");
  if (asked != nullptr && std::string(asked) == "1") {
    EXPECT_TRUE(KitTestPutsThroughRenderer());
    EXPECT_NE(ReadLog().find("putting through SDL's renderer: software renderer"),
              std::string::npos);
  } else {
    // SDL's own pick on a driver without a window system is its software renderer.
    EXPECT_FALSE(KitTestPutsThroughRenderer());
    EXPECT_NE(ReadLog().find("putting through the window surface (SDL_PIXELFORMAT_RGB888), "
                             "converted by the kit: no GPU would draw: software renderer"),
              std::string::npos)
        << ReadLog();
  }
}

// Presents here return at once, so the pacer keeps its own 60 Hz clock; a renderer left waiting
// for a display's refresh would hold the program to that display's rate instead.
// The log names the SDL the program runs on (sdl2-compat over SDL3, say, where it is installed),
// and the one it was built with only where they differ.
TEST_F(KitSdlTest, LogNamesTheSdlItRunsOn) {
  SDL_version running;
  SDL_GetVersion(&running);
  char runsOn[64];
  std::snprintf(runsOn, sizeof runsOn, "starting (SDL %d.%d.%d", running.major, running.minor,
                running.patch);
  std::string log = ReadLog();
  EXPECT_NE(log.find(runsOn), std::string::npos) << log;
  bool same = running.major == SDL_MAJOR_VERSION && running.minor == SDL_MINOR_VERSION &&
              running.patch == SDL_PATCHLEVEL;
  EXPECT_EQ(log.find(", built with ") == std::string::npos, same) << log;
}

TEST_F(KitSdlTest, TheRendererStopsWaitingForTheRefreshOnceTheKitKeepsItsOwnClock) {
  if (!KitTestPutsThroughRenderer()) GTEST_SKIP() << "frames go through the window surface";
  for (int frame = 0; frame < 2; frame++) {  // two that differ: each is shown
    KitDrawRect(0, 0, 10, 10, KitMakeColor(frame * 255, 0, 0), true);
    KitPresent();
  }
  EXPECT_FALSE(KitTestVsync());
  EXPECT_NE(ReadLog().find("keeping our own 60 Hz clock"), std::string::npos);
  EXPECT_NE(ReadLog().find("vsync off: the kit's own clock paces"), std::string::npos);
}

TEST_F(KitSdlTest, EachMessageLineIsSixteenPixelsBelowTheLast) {
  KitPrint("H\nH\nH\n");
  KitPresent();
  int firstWhiteRow[3];
  for (int line = 0; line < 3; line++) {
    firstWhiteRow[line] = -1;
    for (int y = 0; y < 16 && firstWhiteRow[line] < 0; y++) {
      if (CountColour(0, line * 16 + y, 20, line * 16 + y, 0xFFFF) > 0) firstWhiteRow[line] = y;
    }
  }
  EXPECT_GE(firstWhiteRow[0], 0);
  EXPECT_EQ(firstWhiteRow[1], firstWhiteRow[0]);
  EXPECT_EQ(firstWhiteRow[2], firstWhiteRow[0]);
  EXPECT_EQ(CountColour(0, 48, 639, 479, 0xFFFF), 0);
  KitClearMessages();
}

// Rows of text showing white pixels right of x = 200: only long lines reach there.
std::vector<bool> LongRows() {
  std::vector<bool> rows;
  for (int row = 0; row < 30; row++) {
    int white = 0;
    for (int y = row * 16; y < row * 16 + 16; y++) {
      for (int x = 200; x < 640; x++)
        white += KitTestBackPixel(x, y) == 0xFFFF;
    }
    rows.push_back(white > 0);
  }
  return rows;
}

TEST_F(KitSdlTest, HundredsOfMessagesShowTheLastThirtyLines) {
  std::string wide(60, 'W');
  KitPrint("%s\n", wide.c_str());  // pushed off by the 300 after it
  for (int i = 0; i < 300; i++)
    KitPrint(i == 285 ? "%s\n" : "H\n", wide.c_str());
  KitPresent();
  std::vector<bool> expected(30, false);
  expected[285 - 270] = true;  // the last thirty: 270 .. 299
  EXPECT_EQ(LongRows(), expected);
  KitClearMessages();
}

TEST_F(KitSdlTest, AWrappedLineCountsAsTwoWhenOldLinesArePushedOff) {
  std::string wrapping(140, 'W');  // wider than the screen: two lines
  KitPrint("%s\n", wrapping.c_str());
  for (int i = 0; i < 29; i++)
    KitPrint("H\n");
  KitPresent();
  std::vector<bool> expected(30, false);
  expected[0] = true;  // the wrapped rest stays on top; its first part went off
  EXPECT_EQ(LongRows(), expected);
  KitClearMessages();
}

TEST_F(KitSdlTest, RandomCoversZeroToNInclusive) {
  int seen[6] = {};
  for (int i = 0; i < 6000; i++) {
    int value = KitRandom(5);
    ASSERT_GE(value, 0);
    ASSERT_LE(value, 5);
    seen[value]++;
  }
  for (int count : seen)
    EXPECT_GT(count, 800);
  EXPECT_EQ(KitRandom(0), 0);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  workDir = MakeTempDir();
  if (chdir(workDir.c_str()) != 0) return 1;
  setenv("XDG_RUNTIME_DIR", workDir.c_str(), 1);
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  // The messages are drawn with IPAGothic alone, whatever faces the machine has: a fontconfig
  // set-up of the tests' own knows no other.
  const char* ipaGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
  if (access(ipaGothic, R_OK) != 0) {
    std::fprintf(stderr, "%s is missing: install fonts-ipafont-gothic\n", ipaGothic);
    return 1;
  }
  mkdir((workDir + "/fonts").c_str(), 0755);
  if (symlink(ipaGothic, (workDir + "/fonts/ipag.ttf").c_str()) != 0) return 1;
  std::ofstream(workDir + "/fonts.conf")
      << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
      << "<dir>" << workDir << "/fonts</dir>\n<cachedir>" << workDir << "/cache</cachedir>\n"
      << "</fontconfig>\n";
  setenv("FONTCONFIG_FILE", (workDir + "/fonts.conf").c_str(), 1);
  std::ofstream("Log.txt") << "left from an earlier run\n";
  KitSetWindowTitle("Quillomarsh");
  KitSetScreenMode(640, 480, 16, 60);
  KitSetAlwaysRun(false);  // the dummy driver never gives focus; the kit must not wait for it
  if (KitInit() != 0 || KitSetDrawTargetBack() != 0) return 1;
  if (ReadLog().find("earlier run") != std::string::npos) return 2;          // Log.txt made afresh
  if (ReadLog().find("(IPAGothic Regular)") == std::string::npos) return 3;  // the private face
  int result = RUN_ALL_TESTS();
  KitEnd();
  std::system(("rm -rf '" + workDir + "'").c_str());
  return result;
}
