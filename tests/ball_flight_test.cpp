// The ball's flight: the rules of the two random steps, the bounce sound and the pan; the
// movement along the flags; the bounces at the four limits; the spin and its wraps; and the
// direction change as the trace shows it.
#include <gtest/gtest.h>

#include <vector>

#include "scene/flight_rules.h"
#include "support/program_fixture.h"
#include "support/traced_scene.h"

namespace stackel {
namespace {

using testing::HeadlessProgram;
using testing::RecordsWithOp;
using testing::TracedScene;
using testing::TraceRecord;

// The seed of every traced scene here.
constexpr std::uint32_t kSeed = 7;

TEST(FlightRules, FirstDrawIsRoundedHalfToEvenAsAFloatProduct) {
  // 0.35, 0.05, 0.85 and 0.95 are not exact as floats; their float products land on the
  // half, where a double product would fall on the other side of it.
  struct Case {
    float draw;
    Number step;
    std::int64_t buffer;
  };
  const Case cases[] = {
      {0.0f, 0, 4},  {0.05f, 0, 4}, {0.15f, 2, 1}, {0.25f, 2, 1},  {0.35f, 4, 2},        {0.55f, 6, 3},
      {0.65f, 6, 3}, {0.75f, 8, 4}, {0.85f, 8, 4}, {0.95f, 10, 4}, {0.99999994f, 10, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.draw);
    EXPECT_EQ(FirstDrawStep(c.draw), c.step);
    EXPECT_EQ(BounceSoundBuffer(FirstDrawStep(c.draw)), c.buffer);
  }
}

TEST(FlightRules, BounceSoundByEveryFirstStep) {
  const std::int64_t buffers[] = {4, 4, 1, 1, 2, 2, 3, 3, 4, 4, 4};
  for (Number step = 0; step <= 10; ++step) {
    EXPECT_EQ(BounceSoundBuffer(step), buffers[step]) << "step " << step;
  }
}

TEST(FlightRules, SecondDrawSpansTheRangeOfEachSpeedFactor) {
  struct Case {
    float draw;
    std::int64_t varyBallSpeed;
    Number step;
  };
  const Case cases[] = {
      {0.0f, 5, 2},
      {0.99999994f, 5, 8},
      {0.0f, 6, 3},
      {0.99999994f, 6, 10},
      {0.0f, 8, 4},
      {0.99999994f, 8, 13},
      {0.0f, 10, 4},
      {0.99999994f, 10, 15},
      {0.0f, 12, 5},
      {0.99999994f, 12, 18},
      // Just above and below a half in double precision; float arithmetic would round
      // these the other way.
      {0.350000024f, 5, 5},
      {0.385714233f, 6, 5},
      {0.372727275f, 10, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.draw << " at " << c.varyBallSpeed);
    EXPECT_EQ(SecondDrawStep(c.draw, c.varyBallSpeed), c.step);
  }
}

TEST(FlightRules, PanByTheBallsLeftEdge) {
  const std::pair<Number, std::int32_t> cases[] = {{-101, 2500}, {-100, -2500}, {200, -2500}, {201, 0},
                                                   {350, 0},     {351, 2500},   {2000, 2500}};
  for (auto [aLeft, pan] : cases) EXPECT_EQ(BouncePan(aLeft), pan) << "aLeft " << aLeft;
}

// The four direction flags, in the order up, down, right, left.
struct Flags {
  bool up, down, right, left;
  bool operator==(const Flags&) const = default;
};
constexpr Flags kUpLeft{true, false, false, true}, kUpRight{true, false, true, false},
    kDownLeft{false, true, false, true}, kDownRight{false, true, true, false};

Flags FlagsOf(const Form1& f) { return {f.zUp, f.zDown, f.zRight, f.zLeft}; }
void SetFlags(Form1& f, Flags flags) {
  f.zUp = flags.up, f.zDown = flags.down, f.zRight = flags.right, f.zLeft = flags.left;
}

TEST(BallFlight, MovesByTheStepAlongEachSetFlag) {
  struct Case {
    Flags flags;
    Number topChange, leftChange;
  };
  const Case cases[] = {
      {{true, false, false, false}, -3, 0},
      {kUpLeft, -3, -3},
      {kUpRight, -3, 3},
      {{false, true, false, false}, 3, 0},
      {kDownLeft, 3, -3},
      {kDownRight, 3, 3},
      {{false, false, false, true}, 0, -3},
      {{false, false, true, false}, 0, 3},
      {{false, false, false, false}, 0, 0},
  };
  for (const Case& c : cases) {
    TracedScene scene(kSeed);
    Form1& f = scene.form();
    scene.Settle();
    f.BallStep = 3;
    SetFlags(f, c.flags);
    f.UpdateScene();
    EXPECT_EQ(f.aTop, 200 + c.topChange);
    EXPECT_EQ(f.aLeft, 300 + c.leftChange);
    EXPECT_TRUE(FlagsOf(f) == c.flags);
    EXPECT_FALSE(f.ChangeDirection);
  }
}

TEST(BallFlight, BouncesOnlyBeyondEachLimit) {
  // Each ball heads for the limit it is tested against; a bounce turns it, no bounce leaves
  // it heading on.
  struct Case {
    Number aLeft, aTop;
    Flags heading;
    Flags after;
  };
  const Case cases[] = {
      {-5, 200, kDownLeft, kDownLeft},    {-6, 200, kDownLeft, kDownRight},
      {570, 200, kDownRight, kDownRight}, {571, 200, kDownRight, kDownLeft},
      {300, -5, kUpRight, kUpRight},      {300, -6, kUpRight, kDownRight},
      {300, 440, kDownRight, kDownRight}, {300, 441, kDownRight, kUpRight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "at " << c.aLeft << ", " << c.aTop);
    TracedScene scene(kSeed);
    Form1& f = scene.form();
    scene.Settle();
    f.aLeft = c.aLeft, f.aTop = c.aTop;
    SetFlags(f, c.heading);
    f.UpdateScene();
    EXPECT_TRUE(FlagsOf(f) == c.after);
    const bool bounced = !(c.heading == c.after);
    EXPECT_EQ(RecordsWithOp(scene.Records(), "Play").size(), bounced ? 1u : 0u);
    EXPECT_FALSE(f.ChangeDirection);
  }
}

TEST(BallFlight, ACornerTurnsBothPairsWithOneDirectionChange) {
  TracedScene scene(kSeed);
  Form1& f = scene.form();
  scene.Settle();
  f.aLeft = -6, f.aTop = 441;
  SetFlags(f, kDownLeft);
  f.UpdateScene();
  EXPECT_TRUE(FlagsOf(f) == kUpRight);
  const std::vector<TraceRecord> records = scene.Records();
  EXPECT_EQ(RecordsWithOp(records, "Play").size(), 1u);
  EXPECT_EQ(RecordsWithOp(records, "Rnd").size(), 2u);
  EXPECT_EQ(RecordsWithOp(records, "Randomize").size(), 1u);
}

TEST(BallFlight, BouncesOnEveryPassWhileBeyondAShrinkingLimit) {
  // On the excursion the right limit shrinks by 6 per scene tick, while the ball heads on
  // left by at most 10: twenty pixels beyond, it stays beyond for the three passes.
  TracedScene scene(kSeed);
  Form1& f = scene.form();
  scene.Settle();
  f.Stackel = 0;
  f.RightBound = 540;
  f.aLeft = 560;
  f.BallStep = 1;
  SetFlags(f, {false, false, false, true});
  for (int pass = 1; pass <= 3; ++pass) {
    f.AdvanceB = kSet;
    f.UpdateScene();
    EXPECT_GT(f.aLeft, f.RightBound) << "pass " << pass;
    EXPECT_FALSE(f.ChangeDirection);
  }
  EXPECT_EQ(f.RightBound, 540 - 3 * 6);
  const std::vector<TraceRecord> records = scene.Records();
  EXPECT_EQ(RecordsWithOp(records, "Play").size(), 3u);
  EXPECT_EQ(RecordsWithOp(records, "Randomize").size(), 3u);
}

TEST(BallFlight, SpinsOneFrameForEachRaisedClockAndRecordsItsWraps) {
  struct Case {
    std::int64_t spin, lastWrap, frame;
    std::int64_t frameAfter, lastWrapAfter;
  };
  const Case cases[] = {
      {kClear, kClear, 13, 14, kClear},
      {kClear, kClear, 14, 0, kSet},
      {kSet, kSet, 1, 0, kSet},
      {kSet, kSet, 0, 14, kClear},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "frame " << c.frame << " spin " << c.spin);
    HeadlessProgram p;
    p.SetUpScene();
    Form1& f = *p.form;
    f.ChangeDirection = false;
    f.RightBound = 570, f.BottomBound = 440;
    f.BallSpin(0) = c.spin, f.BallSpin(1) = c.lastWrap, f.aFrame = c.frame;
    f.AdvanceA = true;
    f.UpdateScene();
    EXPECT_EQ(f.aFrame, c.frameAfter);
    EXPECT_EQ(f.BallSpin(1), c.lastWrapAfter);
    EXPECT_FALSE(f.AdvanceA);
    f.UpdateScene();
    EXPECT_EQ(f.aFrame, c.frameAfter) << "a lowered clock leaves the frame";
  }
}

TEST(BallFlight, DirectionChangeSpinsAgainstTheLastWrap) {
  struct Case {
    std::int64_t spin, lastWrap, spinAfter;
  };
  const Case cases[] = {{kClear, kSet, kSet}, {kSet, kClear, kClear}, {kClear, kClear, kClear}};
  for (const Case& c : cases) {
    HeadlessProgram p;
    p.SetUpScene();
    Form1& f = *p.form;
    f.BallSpin(0) = c.spin, f.BallSpin(1) = c.lastWrap;
    f.UpdateScene();
    EXPECT_EQ(f.BallSpin(0), c.spinAfter) << "last wrap " << c.lastWrap;
  }
}

TEST(BallFlight, FirstPassDrawsPansPlaysReseedsAndDrawsAgain) {
  TracedScene scene(kSeed);
  Form1& f = scene.form();
  f.UpdateScene();
  std::vector<TraceRecord> records;
  for (const TraceRecord& line : scene.Records()) {
    if (line.op() == "Rnd" || line.op() == "Randomize" || line.op() == "SetPan" || line.op() == "Play") {
      records.push_back(line);
    }
  }
  std::vector<std::string> ops;
  for (const TraceRecord& line : records) ops.push_back(line.op());
  EXPECT_EQ(ops, (std::vector<std::string>{"Rnd", "SetPan", "SetPan", "SetPan", "SetPan", "Play", "Randomize",
                                           "Rnd"}));
  ASSERT_EQ(records.size(), 8u);
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(records[i].Str("buffer"), "sound" + std::to_string(i) + ".wav");
    EXPECT_EQ(records[i].Int("pan"), -2500);
  }
  const float firstDraw = static_cast<float>(records[0].Num("value"));
  const float secondDraw = static_cast<float>(records[7].Num("value"));
  EXPECT_EQ(records[5].Str("buffer"),
            "sound" + std::to_string(BounceSoundBuffer(FirstDrawStep(firstDraw))) + ".wav");
  EXPECT_EQ(records[5].Int("flags"), DSBPLAY_DEFAULT);
  // The second step uses the start speed factor; the layer-1 factor comes in for the next.
  EXPECT_EQ(f.BallStep, SecondDrawStep(secondDraw, 5));
  EXPECT_EQ(f.VarySpeedA, 120 - 10 * f.BallStep);
  EXPECT_EQ(f.LoopIndex, 5);
  EXPECT_FALSE(f.ChangeDirection);
}

TEST(BallFlight, DirectionChangeAppliesTheLayersParameters) {
  struct Case {
    std::int64_t stackel;
    float ballSize;
    Number rightBound, bottomBound;
    std::int64_t varyBallSpeed;
  };
  // Layer 0 keeps what the excursion has made of size and limits.
  const Case cases[] = {
      {0, 1.5f, 123, 234, 6}, {1, 0.8f, 570, 440, 8}, {2, 0.5f, 600, 400, 10}, {3, 0.33f, 620, 370, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "layer " << c.stackel);
    HeadlessProgram p;
    p.SetUpScene();
    Form1& f = *p.form;
    f.Stackel = c.stackel;
    f.BallSize = 1.5f, f.RightBound = 123, f.BottomBound = 234;
    f.aLeft = 50, f.aTop = 50;
    f.UpdateScene();
    EXPECT_EQ(f.BallSize, c.ballSize);
    EXPECT_EQ(f.RightBound, c.rightBound);
    EXPECT_EQ(f.BottomBound, c.bottomBound);
    EXPECT_EQ(f.VaryBallSpeed, c.varyBallSpeed);
  }
}

}  // namespace
}  // namespace stackel
