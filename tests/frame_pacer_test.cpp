// The shared pacer on a scripted clock: a display that waits for its refresh at some rate, or
// one that only pretends, and a kit loop that presents on it as the kits do.
#include "platform/core/frame/frame_pacer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

struct Display {
  const char* name;
  double hz;         // its refresh
  bool reallyWaits;  // a present asked to wait for the refresh does; otherwise it returns at once
};

void PrintTo(const Display& d, std::ostream* out) {
  *out << d.name;
}

// A kit's frames on a display, in simulated seconds: each frame does `work` seconds of work,
// then waits as the pacer says, then presents, asking for vsync only while the pacer follows the
// display, as the kits do.
class PacedLoop {
 public:
  explicit PacedLoop(Display display) : display_(display) {
    double ends[kPacerProbeFrames];
    for (double& end : ends)
      end = now_ = Present(now_, true);
    PacerStart(pacer_, ends);
  }

  // Runs one frame and returns when it was shown.
  double Frame(double work = 0.002) {
    now_ += work;
    if (!pacer_.followDisplay) {
      double due = PacerFrameDue(pacer_, now_);
      if (due > now_) now_ = due;
    }
    now_ = Present(now_, pacer_.followDisplay);
    PacerPut(pacer_, now_);
    return now_;
  }

  // Runs one frame that repeats the last one shown and is not presented, as the kits skip it,
  // and returns when its slot ended.
  double Skip(double work = 0.0005) {
    now_ += work;
    double due = PacerSkippedFrameDue(pacer_, now_);
    if (due > now_) now_ = due;
    return now_;
  }

  void Pause(double seconds) {
    now_ += seconds;
    PacerReset(pacer_);
  }

  bool following() const { return pacer_.followDisplay; }
  void StopWaiting() { display_.reallyWaits = false; }

 private:
  double Present(double at, bool vsync) const {
    if (!display_.reallyWaits || !vsync) return at + 0.0001;
    return (std::floor(at * display_.hz + 1e-9) + 1) / display_.hz;  // the next refresh
  }

  Display display_;
  FramePacer pacer_{};
  double now_ = 1.0;
};

class PacerDisplayTest : public ::testing::TestWithParam<Display> {};

TEST_P(PacerDisplayTest, SixtyFramesASecond) {
  PacedLoop loop(GetParam());
  double start = loop.Frame();
  double end = start;
  for (int i = 0; i < 600; i++)
    end = loop.Frame();
  EXPECT_NEAR(end - start, 10.0, 1.0 / 60) << "600 frames should take ten seconds";
}

// An idle window shows only the frames that change (a blink each second); the rest keep their
// slots by the kit's own clock, and the display's refresh is still followed where it paces.
TEST_P(PacerDisplayTest, SixtyFramesASecondWhenMostAreSkipped) {
  PacedLoop loop(GetParam());
  bool followed = loop.following();
  double start = loop.Frame();
  double end = start, previous = start;
  for (int i = 1; i <= 600; i++) {
    bool changes = i % 60 == 0 || i % 60 == 1 || i % 60 == 59;
    end = changes ? loop.Frame() : loop.Skip();
    EXPECT_GE(end - previous, 1.0 / 60 - 1.0 / GetParam().hz - 1e-9) << "frame " << i;
    previous = end;
  }
  EXPECT_NEAR(end - start, 10.0, 1.0 / 60) << "600 frames should take ten seconds";
  EXPECT_EQ(loop.following(), followed) << "the frames not shown changed how the display is seen";
}

INSTANTIATE_TEST_SUITE_P(
    Displays, PacerDisplayTest,
    ::testing::Values(Display{"Real60Hz", 60, true}, Display{"Pretends", 60, false},
                      Display{"Real75Hz", 75, true}, Display{"Real120Hz", 120, true},
                      Display{"Real144Hz", 144, true}, Display{"Real59Hz", 59.94, true},
                      Display{"Real50Hz", 50, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FramePacer, FollowsOnlyADisplayThatHoldsSixtyItself) {
  EXPECT_TRUE(PacedLoop({"60", 60, true}).following());
  EXPECT_TRUE(PacedLoop({"59.94", 59.94, true}).following());
  EXPECT_FALSE(PacedLoop({"75", 75, true}).following());
  EXPECT_FALSE(PacedLoop({"144", 144, true}).following());
  EXPECT_FALSE(PacedLoop({"50", 50, true}).following());
  EXPECT_FALSE(PacedLoop({"pretends", 60, false}).following());
}

TEST(FramePacer, ADisplayThatStopsWaitingIsNoLongerFollowed) {
  PacedLoop loop({"60", 60, true});
  ASSERT_TRUE(loop.following());
  loop.StopWaiting();  // vsync turned off behind the kit's back
  for (int i = 0; i < 120; i++)
    loop.Frame();
  EXPECT_FALSE(loop.following());
  double start = loop.Frame(), end = start;
  for (int i = 0; i < 60; i++)
    end = loop.Frame();
  EXPECT_NEAR(end - start, 1.0, 1.0 / 60);
}

TEST(FramePacer, AfterAPauseNoFramesHurryToCatchUp) {
  PacedLoop loop({"144", 144, true});
  for (int i = 0; i < 30; i++)
    loop.Frame();
  loop.Pause(5.0);
  double previous = loop.Frame();
  for (int i = 0; i < 30; i++) {
    double shown = loop.Frame();
    EXPECT_GE(shown - previous, 1.0 / 60 - 1.0 / 144) << "frame " << i << " after the pause";
    previous = shown;
  }
}

TEST(FramePacer, ALateFrameRestartsTheClockInsteadOfHurryingTheNext) {
  PacedLoop loop({"pretends", 60, false});
  for (int i = 0; i < 30; i++)
    loop.Frame();
  double late = loop.Frame(0.1);  // a tenth of a second of work
  std::vector<double> gaps;
  double previous = late;
  for (int i = 0; i < 10; i++) {
    double shown = loop.Frame();
    gaps.push_back(shown - previous);
    previous = shown;
  }
  for (double gap : gaps)
    EXPECT_NEAR(gap, 1.0 / 60, 1e-3);
}

}  // namespace
