// The whole story in one headless run of the real program: the ball flies behind the babe,
// she catches it and throws it behind the rocks; three clicks on her bikini bottoms make her
// fidget and bring the ball through the sign's layer and hers to the front, from where it
// comes out towards the viewer and travels back into her hands for the next catch.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "facts/babe_layout.h"
#include "facts/scene_layout.h"
#include "support/temp_dir.h"
#include "support/trace_reader.h"

namespace stackel {
namespace {

using testing::ReadTrace;
using testing::SplitAfter;
using testing::TraceRecord;

// The title screen takes the first 1200 flips; by flip 1600 seed 1 has had its first catch.
constexpr int kFirstClickFlip = 1600;
constexpr int kClickSpacing = 100;  // long enough for each fidget cycle to end
constexpr int kFrames = 2300;
// The middle of her bikini bottoms, with the babe standing at her place.
constexpr int kClickX = kBabePlace.left + (kBikiniBottomsRegion.left + kBikiniBottomsRegion.right) / 2;
constexpr int kClickY = kBabePlace.top + (kBikiniBottomsRegion.top + kBikiniBottomsRegion.bottom) / 2;

// What one scene frame shows and what happened in the records that led up to it.
struct Frame {
  int flip = 0;
  int layer = -1;  // where the ball's blit stands among the rocks, the sign and the babe
  std::string ball, babe;
  std::array<std::int64_t, 4> ballRect{};
  std::vector<std::string> played;
  int clicksHit = 0, clicksMissed = 0;
};

std::vector<Frame> SceneFrames(const std::vector<TraceRecord>& records) {
  std::vector<Frame> frames;
  for (const std::vector<TraceRecord>& piece : SplitAfter(records, "Flip")) {
    Frame frame;
    frame.flip = static_cast<int>(piece.back().Int("n"));
    std::vector<std::string> layers;  // the blits of sprites in drawing order
    for (const TraceRecord& r : piece) {
      if (r.op() == "Play") frame.played.push_back(r.Str("buffer"));
      if (r.op() == "Click") (r.Bool("hit") ? frame.clicksHit : frame.clicksMissed) += 1;
      if (r.op() != "Blt") continue;
      const std::string src = r.Str("src");
      if (src.rfind("ball", 0) == 0) {
        frame.ball = src;
        frame.ballRect = r.Rect("dst");
        layers.push_back("ball");
      } else if (src.rfind("babe", 0) == 0) {
        frame.babe = src;
        layers.push_back("babe");
      } else if (src == "rocks.bmp" || src == "sign.bmp") {
        layers.push_back(src);
      }
    }
    const auto ball = std::find(layers.begin(), layers.end(), "ball");
    if (ball == layers.end()) continue;  // a title screen's frame
    const std::vector<std::string> front(ball + 1, layers.end());
    frame.layer = static_cast<int>(front.size());  // 3: behind rocks, sign and babe
    frames.push_back(frame);
  }
  return frames;
}

bool Played(const Frame& frame, const std::string& buffer) {
  return std::find(frame.played.begin(), frame.played.end(), buffer) != frame.played.end();
}

// The story as events, frame by frame: clicks, catches (the catch sound alone; a click's
// LowerStackel plays it together with its own), layer changes and the start of a fidget.
std::vector<std::string> StoryOf(const std::vector<Frame>& frames) {
  std::vector<std::string> events;
  int layer = -1;
  std::string babe;
  for (const Frame& f : frames) {
    for (int i = 0; i < f.clicksHit; ++i) events.push_back("click");
    if (Played(f, "sound5.wav") && !Played(f, "sound6.wav")) events.push_back("catch");
    if (f.layer != layer) events.push_back("layer " + std::to_string(f.layer));
    if (f.babe == "babe17.bmp" && babe != f.babe) events.push_back("fidget");
    layer = f.layer;
    babe = f.babe;
  }
  return events;
}

class Story : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Each test of the suite runs in a process of its own, and they may run side by side.
    folder_ = new testing::TempDir;
    const std::string trace = folder_->File("trace.jsonl");
    std::string command = std::string(STACKEL_EXECUTABLE) + " --headless --seed 1 --frames " +
                          std::to_string(kFrames) + " --trace " + trace;
    for (int i = 0; i < 3; ++i) {
      command += " --click " + std::to_string(kFirstClickFlip + i * kClickSpacing) + ":" +
                 std::to_string(kClickX) + "," + std::to_string(kClickY);
    }
    status_ = std::system(command.c_str());
    records_ = new std::vector<TraceRecord>(ReadTrace(trace));
    frames_ = new std::vector<Frame>(SceneFrames(*records_));
  }
  static void TearDownTestSuite() {
    delete folder_;
    delete frames_;
    delete records_;
  }
  static inline testing::TempDir* folder_ = nullptr;
  static int status_;
  static std::vector<TraceRecord>* records_;
  static std::vector<Frame>* frames_;
};
int Story::status_ = -1;
std::vector<TraceRecord>* Story::records_ = nullptr;
std::vector<Frame>* Story::frames_ = nullptr;

TEST_F(Story, RunsFromLayerOneThroughEveryLayerAndBack) {
  ASSERT_TRUE(WIFEXITED(status_));
  EXPECT_EQ(WEXITSTATUS(status_), 0);
  ASSERT_FALSE(records_->empty());
  EXPECT_EQ(records_->back().op(), "End");
  EXPECT_EQ(records_->back().Int("code"), 0);

  const std::vector<std::string> expected{"layer 1", "catch",  "layer 3", "click",  "layer 2",
                                          "fidget",  "click",  "layer 1", "fidget", "click",
                                          "layer 0", "fidget", "layer 1", "catch",  "layer 3"};
  EXPECT_EQ(StoryOf(*frames_), expected);
}

TEST_F(Story, EachCatchShowsHerThrowAndEachClickHitsHer) {
  // The babe's poses through a catch, once each over its holds.
  const std::vector<std::string> throwPoses{"babe13.bmp", "babe10.bmp", "babe11.bmp", "babe12.bmp",
                                            "babe13.bmp", "babe14.bmp", "babe15.bmp", "babe16.bmp",
                                            "babe4.bmp",  "babe3.bmp",  "babe4.bmp",  "babe5.bmp"};
  int catches = 0, clicks = 0;
  for (std::size_t i = 0; i < frames_->size(); ++i) {
    const Frame& f = (*frames_)[i];
    clicks += f.clicksHit;
    EXPECT_EQ(f.clicksMissed, 0) << "flip " << f.flip;
    if (!(Played(f, "sound5.wav") && !Played(f, "sound6.wav"))) continue;
    ++catches;
    // The catch sound comes with the second hold; the first is the frame before it.
    ASSERT_GT(i, 0u);
    std::vector<std::string> poses;
    for (std::size_t j = i - 1; j < frames_->size() && (*frames_)[j].layer == 1; ++j) {
      if (poses.empty() || poses.back() != (*frames_)[j].babe) poses.push_back((*frames_)[j].babe);
    }
    EXPECT_EQ(poses, throwPoses) << "catch at flip " << f.flip;
    // The ball was taken inside the window around her hands.
    const auto& rect = (*frames_)[i - 1].ballRect;
    EXPECT_TRUE(rect[0] > 270 && rect[0] < 310 && rect[1] > 230 && rect[1] < 275)
        << "ball at " << rect[0] << ", " << rect[1];
  }
  EXPECT_EQ(catches, 2);
  EXPECT_EQ(clicks, 3);
}

TEST_F(Story, TheFrontLayersExcursionGrowsTheBallAndReturnsIt) {
  std::vector<const Frame*> front;
  for (const Frame& f : *frames_) {
    if (f.layer == 0) front.push_back(&f);
  }
  ASSERT_FALSE(front.empty());
  const auto width = [](const Frame* f) { return f->ballRect[2] - f->ballRect[0]; };
  const auto widest =
      std::max_element(front.begin(), front.end(), [&](auto a, auto b) { return width(a) < width(b); });
  // Layer 1's ball is 80 pixels wide; 31 growth steps of 0.06 make it about 266.
  EXPECT_EQ(width(front.front()), 80);
  EXPECT_GT(width(*widest), 250);
  EXPECT_EQ(width(front.back()), 86) << "one step short of the size it left with";
  bool posedNine = false;
  for (const Frame* f : front) posedNine = posedNine || f->babe == "babe9.bmp";
  EXPECT_TRUE(posedNine) << "she turns towards the approaching ball";
}

}  // namespace
}  // namespace stackel
