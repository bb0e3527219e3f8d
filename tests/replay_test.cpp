// Recording a session and playing it back, through the whole game on the core: the same frames,
// the first one that differs named, and the files that cannot be played refused.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "fake_backend.h"
#include "fresh_game.h"
#include "made_sprites.h"
#include "platform/core/backend.h"
#include "platform/core/core_parts.h"
#include "platform/core/replay/picture_hash.h"
#include "platform/core/replay/replay_file.h"
#include "platform/core/replay/replay_session.h"

extern "C" int WinMain(void* instance, void* previousInstance, char* commandLine, int showState);

namespace {

std::uint16_t pixels[640 * 480];

int Frame() {
  return static_cast<int>(Core().presents);
}

// A session: grass poured along a path, the red button, dogs poured, the right button held.
KitPointer ScriptedPointer() {
  int f = Frame();
  if (f >= 100 && f < 110) return {60, 20};
  return {40 + (f * 13) % 560, 60 + (f * 7) % 300};
}
int ScriptedButtons() {
  int f = Frame();
  bool left = (f >= 5 && f < 80) || (f >= 100 && f < 105) || (f >= 115 && f < 160);
  bool right = f >= 200 && f < 230;
  return (left ? kButtonLeft : 0) | (right ? kButtonRight : 0);
}

constexpr int kRecordedFrames = 260;

class ReplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGameState();
    backend::logFile.clear();
    backend::toldUser.clear();
    backend::files.clear();
    backend::recording.clear();
    backend::recordingRoom = SIZE_MAX;
    backend::spriteFile = MadeSprite;
    backend::focusedWhenShown = true;
    backend::failingStep.clear();
    backend::onOpenWindow = [] {
      backend::backBuffer = {pixels, 640, 480, 640};
      Books().unpaced = true;
    };
    backend::onShow = [] {};
    backend::pointer = ScriptedPointer;
    backend::buttons = ScriptedButtons;
    closeAt = kRecordedFrames;
    backend::onPoll = [this] {
      if (Frame() >= closeAt) CoreWindowEvent(WindowEvent::Closed);
    };
  }

  void TearDown() override {
    backend::onPoll = [] {};
    backend::commandLine.clear();
  }

  // Runs the program with these words; the window closes after `closeAt` frames, if it is still
  // open then.
  int Run(std::vector<std::string> words) {
    ResetGameState();
    backend::commandLine = std::move(words);
    char none[] = "";
    return WinMain(nullptr, nullptr, none, 0);
  }

  // Records the scripted session; the picture of each frame made from scratch beside it.
  std::vector<unsigned char> Record(std::vector<std::uint64_t>* pictures = nullptr) {
    auto poll = backend::onPoll;
    backend::onPoll = [&] {
      // After each frame's present the back buffer holds its picture.
      if (pictures != nullptr && Frame() > static_cast<int>(pictures->size()))
        pictures->push_back(PictureHash(Core().back));
      poll();
    };
    EXPECT_EQ(Run({"--record", "session.qmr"}), 0);
    backend::onPoll = poll;
    return backend::recording;
  }

  static std::vector<ReplayFrame> Frames(const std::vector<unsigned char>& file) {
    static ReplayReader reader;
    char why[200];
    EXPECT_TRUE(ReplayOpen(reader, file.data(), file.size(), why, sizeof why)) << why;
    std::vector<ReplayFrame> frames;
    ReplayFrame frame;
    while (ReplayNextFrame(reader, frame))
      frames.push_back(frame);
    return frames;
  }

  static std::vector<unsigned char> Encode(const ReplayStart& start,
                                           const std::vector<ReplayFrame>& frames, bool end) {
    static ReplayWriter writer;
    std::vector<unsigned char> file;
    ReplayWriteStart(writer, start);
    for (const ReplayFrame& frame : frames)
      ReplayWriteFrame(writer, frame);
    if (end) {
      ReplayWriteEnd(writer);
    } else {
      ReplayCloseBlock(writer);
    }
    file.assign(writer.bytes, writer.bytes + ReplayReadyBytes(writer));
    return file;
  }

  static ReplayStart StartOf(const std::vector<unsigned char>& file) {
    static ReplayReader reader;
    char why[200];
    ReplayOpen(reader, file.data(), file.size(), why, sizeof why);
    return reader.start;
  }

  static bool Told(const std::string& text) {
    return std::any_of(
        backend::toldUser.begin(), backend::toldUser.end(),
        [&](const std::string& line) { return line.find(text) != std::string::npos; });
  }

  // Plays `file` with the mouse doing something else entirely.
  int Replay(const std::vector<unsigned char>& file) {
    backend::files["session.qmr"] = file;
    backend::pointer = [] { return KitPointer{5, 5}; };
    backend::buttons = [] { return kButtonLeft; };
    closeAt = 1 << 30;
    return Run({"--replay", "session.qmr", "--fast"});
  }

  int closeAt;
};

TEST_F(ReplayTest, ARecordedSessionPlaysBackWithEveryFrameMatched) {
  std::vector<std::uint64_t> pictures;
  std::vector<unsigned char> file = Record(&pictures);
  std::vector<ReplayFrame> frames = Frames(file);
  ASSERT_EQ(frames.size(), static_cast<std::size_t>(kRecordedFrames));
  // Each frame's hash is its whole picture's, and the session changed the picture.
  for (int i = 0; i < kRecordedFrames; i++)
    ASSERT_EQ(frames[i].picture, pictures[i]) << "frame " << i + 1;
  EXPECT_NE(frames.front().picture, frames.back().picture);
  EXPECT_LE(file.size(), std::size_t{kRecordedFrames * 18});
  EXPECT_EQ(Replay(file), 0);
  EXPECT_TRUE(Told("replay: all 260 frames matched")) << backend::logFile;
  EXPECT_NE(backend::logFile.find("replay: all 260 frames matched"), std::string::npos);
}

// A minute of play, the pointer moving every frame: grass and dogs poured for forty seconds,
// then the right button held. (QUILLOMARSH_MINUTE_REPLAY names a file to keep it in, for the
// benchmarks of playing it back.)
TEST_F(ReplayTest, AMinuteOfPouringAndRemovingTakesAtMost64KiB) {
  // Over the sprites the program is installed with, so that the program itself plays it back.
  for (const char* name : {"ubo1.jpg", "ubo2.jpg", "ubo3.jpg", "ubo4.jpg"}) {
    std::FILE* in = std::fopen((std::string(ASSETS_DIR) + "/" + name).c_str(), "rb");
    ASSERT_NE(in, nullptr) << name;
    std::vector<unsigned char> bytes(1 << 20);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), in));
    std::fclose(in);
    backend::files[name] = bytes;
  }
  backend::pointer = [] {
    int f = Frame();
    if (f >= 1200 && f < 1210) return KitPointer{60, 20};  // the dogs' button
    return KitPointer{320 + static_cast<int>(250 * std::sin(f / 40.0)),
                      240 + static_cast<int>(150 * std::cos(f / 55.0))};
  };
  backend::buttons = [] {
    int f = Frame();
    return f < 2400 ? kButtonLeft : kButtonRight;
  };
  closeAt = 3600;
  std::vector<unsigned char> file = Record();
  EXPECT_EQ(Frames(file).size(), 3600u);
  EXPECT_LE(file.size(), 64u * 1024) << file.size() << " bytes";
  std::printf("a minute recorded in %zu bytes\n", file.size());
  if (const char* keep = std::getenv("QUILLOMARSH_MINUTE_REPLAY")) {
    std::FILE* out = std::fopen(keep, "wb");
    ASSERT_NE(out, nullptr) << keep;
    std::fwrite(file.data(), 1, file.size(), out);
    std::fclose(out);
  }
  EXPECT_EQ(Replay(file), 0);
  EXPECT_TRUE(Told("replay: all 3600 frames matched"));
}

TEST_F(ReplayTest, ClosedBeforeTheEndItSaysWhereItStopped) {
  std::vector<unsigned char> file = Record();
  backend::files["session.qmr"] = file;
  closeAt = 50;
  EXPECT_EQ(Run({"--replay", "session.qmr"}), 0);
  EXPECT_TRUE(Told("replay: stopped at frame 50 of 260")) << backend::logFile;
}

TEST_F(ReplayTest, ASessionCutShortKeepsItsWholeBlocksAndPlaysThem) {
  backend::recordingRoom = 2500;  // the disk fills after a few blocks
  std::vector<unsigned char> file = Record();
  EXPECT_TRUE(Told("the recording stopped: session.qmr: No space left on device"))
      << backend::logFile;
  std::vector<ReplayFrame> frames = Frames(file);
  ASSERT_GT(frames.size(), 0u);
  EXPECT_EQ(frames.size() % kReplayBlockFrames, 0u);
  EXPECT_EQ(Replay(file), 0);
  EXPECT_TRUE(Told("replay: all " + std::to_string(frames.size()) + " frames matched"));
}

// The line says how many frames the file keeps, and it keeps that many: its whole blocks.
TEST_F(ReplayTest, ARecordingCutShortByAFullDiskSaysHowManyFramesItKeeps) {
  for (std::size_t room : {std::size_t{2500}, std::size_t{300}, std::size_t{60}}) {
    backend::recordingRoom = room;
    backend::toldUser.clear();
    std::vector<unsigned char> file = Record();
    std::size_t kept = file.size() < 60 ? 0 : Frames(file).size();
    EXPECT_TRUE(Told("(it keeps its first " + std::to_string(kept) + " frames)"))
        << room << " bytes of room: " << backend::logFile;
  }
}

// --record looks before it writes: what is there already is emptied only where it is a replay
// (or empty); any other file is left as it was, a FIFO or a device is never opened to wait on.
// The file is emptied only once the start has succeeded: a start that fails after it was
// checked (no window, one never shown, a file that cannot be emptied) leaves a replay there
// byte for byte.
TEST_F(ReplayTest, ARecordingIsMadeOverAReplayOrNothingAndRefusedOverAnythingElse) {
  std::vector<unsigned char> earlier = Record();
  std::vector<unsigned char> sprite(earlier.begin() + 3, earlier.end());  // not a replay
  struct Case {
    std::vector<unsigned char> there;  // what the file holds before
    bool notRegular;
    const char* failingStep;  // the start's step that fails (backend::failingStep)
    const char* refused;      // "" where it records
  };
  for (const Case& c : std::vector<Case>{
           {{}, false, "", ""},
           {earlier, false, "", ""},
           {sprite, false, "",
            "is not a replay, so it is left as it is (delete it to record there)"},
           {{'Q', 'M', 'R'},
            false,
            "",
            "cannot record to session.qmr: it holds 3 bytes and is not a replay, so it is left "
            "as it is (delete it to record there)"},
           {{}, true, "", "cannot record to session.qmr: not a regular file"},
           {earlier, false, "window",
            "Quillomarsh: cannot start: cannot open the window: scripted"},
           {earlier, false, "show",
            "Quillomarsh: cannot start: the window was never shown: scripted"},
           {earlier, false, "lock", "Quillomarsh: cannot start: another copy is already running"},
           {{}, false, "window", "Quillomarsh: cannot start: cannot open the window: scripted"},
           {earlier, false, "cut",
            "Quillomarsh: cannot record to session.qmr: it could not be emptied"}}) {
    SCOPED_TRACE(std::string("failing step \"") + c.failingStep + "\", " +
                 std::to_string(c.there.size()) + " bytes there");
    backend::files.clear();
    backend::notRegular.clear();
    backend::toldUser.clear();
    backend::recording.clear();
    backend::files["session.qmr"] = c.there;
    backend::recording = c.there;  // what the file holds where it is never opened
    if (c.notRegular) backend::notRegular.insert("session.qmr");
    backend::failingStep = c.failingStep;
    int code = Run({"--record", "session.qmr"});
    backend::failingStep.clear();
    if (*c.refused == '\0') {
      EXPECT_EQ(code, 0);
      EXPECT_EQ(Frames(backend::recording).size(), std::size_t{kRecordedFrames})
          << "the session, recorded afresh";
    } else {
      EXPECT_EQ(code, 255);
      EXPECT_TRUE(Told(c.refused)) << backend::logFile;
      if (*c.failingStep == '\0' && !c.notRegular) {
        EXPECT_TRUE(Told("it holds " + std::to_string(c.there.size()) + " bytes"));
      }
      EXPECT_FALSE(backend::windowOpen);
      EXPECT_FALSE(backend::recordingOpen) << "the file is closed";
      EXPECT_EQ(backend::recordingWrites, 0);
      if (!c.notRegular) {
        EXPECT_EQ(backend::recording, c.there) << "left as it was";
      }
    }
    backend::recordingWrites = 0;
  }
  backend::notRegular.clear();
}

// A file of another kind is refused on its first bytes, however large: the rest is never read.
TEST_F(ReplayTest, AFileThatIsNoReplayIsRefusedOnItsFirstBytesAlone) {
  backend::files["session.qmr"] = std::vector<unsigned char>(8 << 20, 'x');
  backend::bytesRead = 0;
  EXPECT_EQ(Run({"--replay", "session.qmr"}), 255);
  EXPECT_TRUE(Told("cannot replay session.qmr: not a replay file"));
  EXPECT_EQ(backend::bytesRead, 8u);
  // A replay is read once, whole.
  backend::files.clear();
  std::vector<unsigned char> file = Record();
  backend::bytesRead = 0;
  EXPECT_EQ(Replay(file), 0);
  EXPECT_EQ(backend::bytesRead, file.size());
}

TEST_F(ReplayTest, ARecordingThatCannotBeMadeStopsTheStart) {
  EXPECT_EQ(Run({"--record", "/nosuch/session.qmr"}), 255);
  EXPECT_TRUE(Told("cannot record to /nosuch/session.qmr: No such file or directory"));
  EXPECT_FALSE(backend::windowOpen);
}

TEST_F(ReplayTest, AFileThatCannotBePlayedStopsTheStartWithItsReason) {
  for (const auto& [bytes, why] : std::vector<std::pair<std::vector<unsigned char>, std::string>>{
           {{'x', 'y'}, "not a replay file"},
           {Encode(StartOf(Record()), {}, true), "it holds no frames"}}) {
    backend::files["session.qmr"] = bytes;
    backend::toldUser.clear();
    EXPECT_EQ(Run({"--replay", "session.qmr"}), 255);
    EXPECT_TRUE(Told("Quillomarsh: cannot replay session.qmr: " + why)) << backend::logFile;
    EXPECT_NE(backend::logFile.find("cannot replay session.qmr: " + why), std::string::npos);
    EXPECT_FALSE(backend::windowOpen);
  }
}

struct CommandLineCase {
  std::vector<std::string> words;
  const char* says;  // on the error stream, before the usage line
};

class CommandLineTest : public ReplayTest, public ::testing::WithParamInterface<CommandLineCase> {};

// A command line the program cannot take ends it before any window, with a usage line.
TEST_P(CommandLineTest, IsRefusedBeforeAnyWindowWithAUsageLine) {
  EXPECT_EQ(Run(GetParam().words), 255);
  EXPECT_FALSE(backend::windowOpen);
  ASSERT_EQ(backend::toldUser.size(), 2u);
  EXPECT_EQ(backend::toldUser[0], std::string("quillomarsh: ") + GetParam().says);
  EXPECT_THAT(backend::toldUser[1], ::testing::StartsWith("usage: quillomarsh [--record FILE"));
}

INSTANTIATE_TEST_SUITE_P(
    Words, CommandLineTest,
    ::testing::Values(CommandLineCase{{"--colour"}, "unknown option --colour"},
                      CommandLineCase{{"session.qmr"}, "unexpected word session.qmr"},
                      CommandLineCase{{"--record"}, "--record needs a FILE"},
                      CommandLineCase{{"--replay", ""}, "--replay needs a FILE"},
                      CommandLineCase{{"--record", "a", "--replay", "b"},
                                      "--record and --replay go alone: --replay"},
                      CommandLineCase{{"--fast"}, "--fast goes with --replay"},
                      CommandLineCase{{"--record", "--fast"},
                                      "--record's FILE --fast starts with '-': for a file of "
                                      "that name, write ./--fast"},
                      CommandLineCase{{"--replay", "--help"},
                                      "--replay's FILE --help starts with '-': for a file of "
                                      "that name, write ./--help"},
                      CommandLineCase{{"--replay", "-", "--fast"},
                                      "--replay's FILE - starts with '-': for a file of that "
                                      "name, write ./-"},
                      CommandLineCase{{"--replay", std::string(1024, 'a')},
                                      "--replay's FILE is longer than the 1023 bytes the "
                                      "program takes"}));

TEST_F(ReplayTest, HelpAndVersionAnswerOnTheStandardOutputAndEndWithZero) {
  backend::tellOnStderr = true;  // the standard output too, where the death test reads it
  EXPECT_EXIT(Run({"--version"}), ::testing::ExitedWithCode(0),
              ::testing::StrEq("quillomarsh " QUILLOMARSH_VERSION "\n"));
  EXPECT_EXIT(Run({"--help", "--nonsense"}), ::testing::ExitedWithCode(0),
              ::testing::AllOf(::testing::StartsWith("Quillomarsh: drop grass"),
                               ::testing::HasSubstr("\n  --replay FILE  play a recorded session")));
  backend::tellOnStderr = false;
}

struct ChangeCase {
  const char* name;
  int frame;  // the first frame that differs, from 1
  const char* says;
};

class ReplayChangeTest : public ReplayTest, public ::testing::WithParamInterface<ChangeCase> {};

// One input changed in the file, or one sprite changed on the machine that plays it: the verdict
// names the first frame that differs, and exits with 1.
TEST_P(ReplayChangeTest, TheVerdictNamesTheFirstFrameThatDiffers) {
  std::vector<unsigned char> file = Record();
  std::vector<ReplayFrame> frames = Frames(file);
  std::string name = GetParam().name;
  if (name == "pointer") {
    frames[40].reads[0].x += 3;  // the pointer sprite is drawn elsewhere at frame 41
    file = Encode(StartOf(file), frames, true);
  } else if (name == "buttons") {
    for (int i = 0; i < frames[2].readCount; i++)  // a birth at frame 3
      if (!frames[2].reads[i].pointer) frames[2].reads[i].buttons = kButtonLeft;
    file = Encode(StartOf(file), frames, true);
  } else if (name == "extra read") {
    frames[9].readCount--;  // frame 10 read once more than the file says
    file = Encode(StartOf(file), frames, true);
  } else if (name == "creature sprite") {
    backend::spriteFile = [](const char* path, Rgb565Image& image) {
      bool made = MadeSprite(path, image);
      if (std::strcmp(path, "ubo1.jpg") == 0) image.pixels[40] ^= 0x0800;
      return made;
    };
  }
  backend::files["session.qmr"] = file;
  std::string expected = "replay: frame " + std::to_string(GetParam().frame) +
                         " of 260 differs from the recording" + GetParam().says;
  backend::tellOnStderr = true;
  EXPECT_EXIT(Replay(file), ::testing::ExitedWithCode(1), ::testing::HasSubstr(expected));
  backend::tellOnStderr = false;
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ReplayChangeTest,
    ::testing::Values(ChangeCase{"pointer", 41, ""}, ChangeCase{"buttons", 3, ""},
                      ChangeCase{"extra read", 10,
                                 ": the game read the pointer and buttons otherwise than recorded"},
                      ChangeCase{
                          "creature sprite", 6,
                          ": the sprite file ubo1.jpg is not the picture it was recorded with"}),
    [](const auto& info) {
      std::string name = info.param.name;
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

}  // namespace
