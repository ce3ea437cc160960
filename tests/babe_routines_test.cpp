// The babe's routines on the scene clock: the catch window and the catch sequence frame by
// frame, the pose ranges, the layer-0 excursion out and back, the fidget cycle,
// LowerStackel, and the click on her bikini bottoms that calls it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "facts/babe_layout.h"
#include "facts/scene_layout.h"
#include "support/traced_scene.h"

namespace stackel {
namespace {

using testing::BuffersPlayed;
using testing::SplitAfter;
using testing::TracedScene;
using testing::TraceRecord;

// The seed of every scene here; each test parks the ball first (TracedScene::Park).
constexpr std::uint32_t kSeed = 3;

// A text shorter than the prefix gives false, because compare clamps the length to the text; an
// empty prefix matches everything.
bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

TEST(CatchTest, CatchesOnlyInsideTheWindowBehindTheBabe) {
  struct Case {
    std::int64_t stackel;
    // Top comes before left here, the reverse of Park's arguments, so a new row must keep the two
    // in this order.
    Number aTop, aLeft;
    std::int64_t bFrame;
    bool catches;
  };
  // The two catching rows sit in opposite corners of the window: top 231 to 274, left 271 to 309.
  // Each of the next four moves one coordinate a pixel outside, at 230, 275, 270 and 310. The last
  // three keep a good position and fail on pose 2, then on layers 2 and 3.
  const Case cases[] = {
      {1, 231, 271, 3, true},  {1, 274, 309, 21, true}, {1, 230, 290, 4, false},
      {1, 275, 290, 4, false}, {1, 250, 270, 4, false}, {1, 250, 310, 4, false},
      {1, 250, 290, 2, false}, {2, 250, 290, 4, false}, {3, 250, 290, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "layer " << c.stackel << " at " << c.aLeft << ", " << c.aTop << " pose " << c.bFrame);
    TracedScene scene(kSeed);
    scene.Park(c.aLeft, c.aTop);
    Form1& f = scene.form();
    f.Stackel = c.stackel;
    f.bFrame = c.bFrame;
    scene.Tick();
    EXPECT_EQ(f.Stackel, c.catches ? 3 : c.stackel);
    // Layer 3 is also the layer after a catch, so the row that starts there can't show a miss by
    // its layer; the absence of a sound does.
    EXPECT_EQ(BuffersPlayed(scene.Records()).size(), c.catches ? 1u : 0u);
  }
}

TEST(CatchSequence, HoldsEighteenRowsThenThrowsTheBallBehindTheRocks) {
  struct Row {
    std::int64_t aFrame, bFrame;
    Number aTop, aLeft;  // where the row puts the ball
    // At 60 flips a second: the flips until just over the row's period has passed, and the
    // one that the frame drawn after the clock's raise adds.
    int flips;
  };
  const Row rows[] = {
      {0, 13, 250, 290, 2}, {1, 10, 250, 290, 3}, {2, 11, 250, 290, 3}, {4, 12, 241, 291, 3},
      {5, 13, 231, 293, 3}, {6, 14, 220, 296, 3}, {7, 15, 208, 300, 3}, {8, 16, 195, 305, 4},
      {9, 16, 181, 310, 4}, {1, 4, 166, 316, 4},  {2, 3, 156, 321, 4},  {3, 3, 151, 327, 5},
      {4, 3, 152, 334, 5},  {5, 4, 157, 342, 5},  {6, 4, 167, 351, 6},  {7, 4, 182, 361, 6},
      {8, 5, 202, 372, 6},  {8, 5, 222, 383, 6},
  };
  TracedScene scene(kSeed);
  scene.Park(290, 250);
  Form1& f = scene.form();
  f.bFrame = 4;
  // These four start at values that differ from a fresh state, so the closing checks can tell what
  // the catch resets (the spin and FlashCount(1)) from what it leaves alone (Flash(1) and
  // FlashCount(0)).
  f.BallSpin(0) = kSet;
  f.Flash(1) = kSet;
  f.FlashCount(0) = 2;
  f.FlashCount(1) = 9;
  // One tick plays the whole sequence, so every hold has to be recovered from the trace afterwards
  // rather than from the form's fields.
  scene.Tick();

  // Frames with the same ball and babe belong to one hold.
  struct Hold {
    // The full trace lines serve as the hold's identity. They carry the destination as well as the
    // picture, which separates the last two rows: both show ball8 and babe5, but the ball's top
    // goes from 202 to 222.
    std::string ballBlt, babeBlt;
    int flips = 0;
    bool catchSound = false;
  };
  std::vector<Hold> holds;
  for (const std::vector<TraceRecord>& frame : SplitAfter(scene.Records(), "Flip")) {
    Hold shown;
    std::size_t ballAt = 0, babeAt = 0;
    for (std::size_t i = 0; i < frame.size(); ++i) {
      const TraceRecord& r = frame[i];
      // The index is kept along with the line because the order of the blits within a frame
      // decides which sprite covers the other.
      if (r.op() == "Blt" && StartsWith(r.Str("src"), "ball")) shown.ballBlt = r.line(), ballAt = i;
      if (r.op() == "Blt" && StartsWith(r.Str("src"), "babe")) shown.babeBlt = r.line(), babeAt = i;
      if (r.op() == "Play") {
        EXPECT_EQ(r.Str("buffer"), "sound5.wav");
        shown.catchSound = true;
      }
    }
    // Both indexes start at 0, so a frame without a babe blit fails here too.
    EXPECT_LT(ballAt, babeAt) << "the ball stays behind the babe while she holds it";
    if (holds.empty() || holds.back().ballBlt != shown.ballBlt || holds.back().babeBlt != shown.babeBlt) {
      holds.push_back(shown);
    } else {
      // The sound may fall in any frame of the hold, so later frames add to the flag instead of
      // replacing it.
      holds.back().catchSound = holds.back().catchSound || shown.catchSound;
    }
    // This runs for a newly pushed hold as well, which is why flips starts at 0 and not at 1.
    ++holds.back().flips;
  }

  // An assertion that stops the test, since the loop below indexes rows by the number of holds.
  ASSERT_EQ(holds.size(), std::size(rows));
  for (std::size_t i = 0; i < holds.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "hold " << i + 1);
    const TraceRecord ball(holds[i].ballBlt), babe(holds[i].babeBlt);
    EXPECT_EQ(ball.Str("src"), "ball" + std::to_string(rows[i].aFrame) + ".bmp");
    EXPECT_EQ(babe.Str("src"), "babe" + std::to_string(rows[i].bFrame) + ".bmp");
    EXPECT_EQ(ball.Rect("dst")[0], rows[i].aLeft);
    EXPECT_EQ(ball.Rect("dst")[1], rows[i].aTop);
    EXPECT_EQ(holds[i].flips, rows[i].flips);
    // The sound belongs to the second hold alone; the first one, with pose 13, is silent.
    EXPECT_EQ(holds[i].catchSound, i == 1);
  }

  // The closing values, then the pose for the new position and a first move by 3.
  EXPECT_EQ(f.aTop, 222 + 10 + 3);
  EXPECT_EQ(f.aLeft, 383 + 3);
  // The left edge is between 291 and 400, the range of pose 4 in the SelectPose test.
  EXPECT_EQ(f.bFrame, 4);
  EXPECT_TRUE(!f.zUp && f.zDown && f.zRight && !f.zLeft);
  EXPECT_EQ(f.BallSpin(0), kClear);
  EXPECT_EQ(f.BallStep, 3);
  EXPECT_EQ(f.RightBound, 620);
  EXPECT_EQ(f.BottomBound, 365);
  EXPECT_EQ(f.Stackel, 3);
  EXPECT_EQ(f.BallSize, 0.335f);
  EXPECT_EQ(f.VarySpeedA, 75);
  EXPECT_EQ(f.Flash(0), kSet);
  EXPECT_EQ(f.FlashCount(1), 0);
  EXPECT_EQ(f.Flash(1), kSet) << "the blink's phase is left as it was";
  EXPECT_EQ(f.FlashCount(0), 2);
  EXPECT_EQ(f.Busy, kClear);
  EXPECT_TRUE(f.AdvanceA) << "the last hold leaves the ball clock raised";
}

TEST(SelectPose, FollowsTheBallsLeftEdge) {
  // The rows pair both ends of each range: up to 80 gives pose 0, 81 to 130 pose 1, 131 to 190
  // pose 2, 191 to 290 pose 3, 291 to 400 pose 4. Pose 5 takes everything else tested, including
  // -1001 on the far left.
  const std::pair<Number, std::int64_t> cases[] = {{-1001, 5}, {-1000, 0}, {80, 0},   {81, 1},  {130, 1},
                                                   {131, 2},   {190, 2},   {191, 3},  {290, 3}, {291, 4},
                                                   {400, 4},   {401, 5},   {1000, 5}, {1001, 5}};
  for (auto [aLeft, pose] : cases) {
    TracedScene scene(kSeed);
    scene.Park(aLeft);
    // Layer 2 keeps the tick to plain pose selection: a catch needs layer 1, and the excursion
    // runs at layer 0.
    scene.form().Stackel = 2;
    scene.Tick();
    EXPECT_EQ(scene.form().bFrame, pose) << "aLeft " << aLeft;
  }
}

TEST(Excursion, ThirtyOneStepsOutAndBackEndInHerHands) {
  // Parked at (200, 150) the ball stays inside the shrinking area, and the nudges of the
  // way back bring it to (288, 246), inside the catch window.
  TracedScene scene(kSeed);
  scene.Park(200, 150);
  Form1& f = scene.form();
  f.Stackel = 0;
  f.bFrame = 3;
  for (int step = 1; step <= 31; ++step) {
    scene.Tick();
    ASSERT_EQ(f.ExcursionCount, step);
    ASSERT_EQ(f.Busy, kSet);
    // The pose climbs by one a step from 3 and stays at 9 from the sixth step on.
    ASSERT_EQ(f.bFrame, std::min(3 + step, 9));
  }
  EXPECT_EQ(f.Receding, kSet);
  // Each of the 31 steps takes 6 off the right limit and 7 off the bottom one and adds 0.06 to the
  // size. That leaves limits of 384 and 223, still beyond the ball at 200 and 150.
  EXPECT_EQ(f.RightBound, 570 - 186);
  EXPECT_EQ(f.BottomBound, 440 - 217);
  EXPECT_NEAR(f.BallSize, 0.7 + 1.86, 1e-5);

  const std::int64_t lastPoses[] = {2, 3, 4, 5};  // after the counts 4, 3, 2 and 1
  // Thirty steps bring the count from 31 down to 1. The step that reaches 0 also changes the
  // layer, so it is ticked separately below.
  for (int step = 1; step <= 30; ++step) {
    scene.Tick();
    ASSERT_EQ(f.ExcursionCount, 31 - step);
    ASSERT_EQ(f.Stackel, 0);
    if (step >= 27) {
      EXPECT_EQ(f.bFrame, lastPoses[step - 27]) << "receding step " << step;
    }
  }
  EXPECT_EQ(f.aLeft, 288);
  EXPECT_EQ(f.aTop, 246);
  // The last step returns the ball to layer 1, and the catch test of the same tick takes it.
  scene.Tick();
  EXPECT_EQ(f.Stackel, 3);
  EXPECT_EQ(f.ExcursionCount, 0);
  EXPECT_EQ(f.Receding, kClear);
  EXPECT_EQ(f.Busy, kClear);
}

TEST(Excursion, TurnsBackOnTheThirtyFirstStepWithADirectionChange) {
  // The tick raises the count before the turn is decided: 29 becomes 30 and goes on outward, 30
  // becomes 31 and turns.
  for (std::int64_t countBefore : {29, 30}) {
    TracedScene scene(kSeed);
    scene.Park();
    Form1& f = scene.form();
    f.Stackel = 0;
    f.ExcursionCount = countBefore;
    scene.Tick();
    const bool turned = countBefore == 30;
    EXPECT_EQ(f.Receding, turned ? kSet : kClear);
    // The flag is already consumed within the tick in both cases, so the bounce sound is what
    // shows that a direction change took place.
    EXPECT_FALSE(f.ChangeDirection);
    EXPECT_EQ(BuffersPlayed(scene.Records()).size(), turned ? 1u : 0u) << countBefore;
  }
}

TEST(Excursion, WayBackEndsAtLayerOneAndCatchesOnlyInTheWindow) {
  struct Case {
    Number aLeft, aTop;
    Number endLeft, endTop;
    bool catches;
  };
  // The ends fit nudges of 8 pixels: from 0, thirty of them reach only 240, while from 100 the
  // left edge stops at 292 after 24 and from 400 at 296 after 13. The first row misses by its left
  // edge alone, as a top of 240 is inside the window.
  const Case cases[] = {{0, 0, 240, 240, false}, {100, 100, 292, 252, true}, {400, 400, 296, 256, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "from " << c.aLeft << ", " << c.aTop);
    TracedScene scene(kSeed);
    scene.Park(c.aLeft, c.aTop);
    Form1& f = scene.form();
    // Sets up by hand the state that the 31 steps out leave behind: size 0.7 + 1.86, limits 570 -
    // 186 and 440 - 217.
    f.Stackel = 0, f.Receding = kSet, f.ExcursionCount = 31, f.Busy = kSet;
    f.bFrame = 9, f.BallSize = 2.56f;
    f.RightBound = 384, f.BottomBound = 223;
    for (int step = 1; step <= 30; ++step) scene.Tick();
    EXPECT_EQ(f.aLeft, c.endLeft);
    EXPECT_EQ(f.aTop, c.endTop);
    scene.Tick();
    EXPECT_EQ(f.Stackel, c.catches ? 3 : 1);
    EXPECT_EQ(f.Receding, kClear);
    // A catch runs its own sequence and overwrites these fields, so they show the excursion's
    // closing values only when the ball is missed.
    if (!c.catches) {
      EXPECT_TRUE(f.zUp && !f.zDown && f.zRight && !f.zLeft);
      EXPECT_EQ(f.RightBound, 570);
      EXPECT_EQ(f.BottomBound, 440);
      EXPECT_NEAR(f.BallSize, 0.7, 1e-5);
      EXPECT_EQ(f.bFrame, 3) << "the pose follows the ball again";
      EXPECT_EQ(f.Busy, kSet) << "busy until the next catch";
    }
  }
}

TEST(Excursion, SlowsAFastBall) {
  struct Case {
    bool receding;
    Number step, stepAfter;
  };
  // Each direction has a speed that is left alone, 7 going out and 6 coming back; the other row of
  // the pair is one above it and loses 1.
  const Case cases[] = {{false, 8, 7}, {false, 7, 7}, {true, 7, 6}, {true, 6, 6}};
  for (const Case& c : cases) {
    TracedScene scene(kSeed);
    scene.Park();
    Form1& f = scene.form();
    // A count of 10 is far from both ends, so the tick neither turns the excursion nor finishes
    // it.
    f.Stackel = 0, f.ExcursionCount = 10, f.Receding = c.receding ? kSet : kClear;
    f.BallStep = c.step;
    scene.Tick();
    EXPECT_EQ(f.BallStep, c.stepAfter) << (c.receding ? "back " : "out ") << c.step;
  }
}

TEST(Fidget, RunsPosesSeventeenToTwentyOneThenTheExcursion) {
  TracedScene scene(kSeed);
  scene.Park();
  Form1& f = scene.form();
  f.LowerStackel();
  ASSERT_EQ(f.Stackel, 0);
  // The flag reads in reverse: it is clear while the fidget runs and set again once the fidget has
  // ended.
  ASSERT_FALSE(f.Fidget);

  struct Tick {
    std::int64_t bFrame, varySpeedB;
  };
  // The period shrinks by 10 with each pose, from 100 to 60, and the tick that ends the cycle
  // leaves it at 50.
  const Tick ticks[] = {{17, 100}, {18, 90}, {19, 80}, {20, 70}, {21, 60}};
  for (const Tick& t : ticks) {
    scene.Tick();
    EXPECT_EQ(f.bFrame, t.bFrame);
    EXPECT_EQ(f.VarySpeedB, t.varySpeedB);
    EXPECT_EQ(f.Busy, kSet);
    f.LowerStackel();  // ignored while she is busy
  }
  scene.Tick();
  EXPECT_EQ(f.bFrame, 3);
  EXPECT_EQ(f.VarySpeedB, 50);
  EXPECT_TRUE(f.Fidget);
  EXPECT_EQ(f.Cycle, -1);
  EXPECT_EQ(f.Busy, kClear);
  scene.Tick();
  EXPECT_EQ(f.ExcursionCount, 1) << "at layer 0 the excursion follows";

  // The first tick draws one frame with pose 3; the ignored calls played nothing.
  const std::vector<TraceRecord> records = scene.Records();
  const auto frames = SplitAfter(records, "Flip");
  ASSERT_EQ(frames.size(), 1u);
  bool restingPoseShown = false;
  for (const TraceRecord& r : frames[0]) {
    restingPoseShown = restingPoseShown || (r.op() == "Blt" && r.Str("src") == "babe3.bmp");
  }
  EXPECT_TRUE(restingPoseShown);
  EXPECT_EQ(BuffersPlayed(records), (std::vector<std::string>{"sound5.wav", "sound6.wav"}));
}

TEST(LowerStackel, LowersToZeroAndIgnoresCallsWhileBusy) {
  struct Case {
    std::int64_t stackel, busy;
    std::int64_t stackelAfter;
  };
  // At layer 0 a call can't lower any further, yet it still starts the fidget, the flash and both
  // sounds. Only the busy row is ignored.
  const Case cases[] = {{3, kClear, 2}, {1, kClear, 0}, {0, kClear, 0}, {2, kSet, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "layer " << c.stackel << " busy " << c.busy);
    TracedScene scene(kSeed);
    scene.Park();
    Form1& f = scene.form();
    f.Stackel = c.stackel, f.Busy = c.busy;
    // Nonzero counts make the reset to 0 visible, and show in the busy row that nothing was
    // touched.
    f.FlashCount(0) = 2, f.FlashCount(1) = 7;
    f.LowerStackel();
    const bool ignored = c.busy == kSet;
    EXPECT_EQ(f.Stackel, c.stackelAfter);
    EXPECT_EQ(f.Fidget, ignored);
    EXPECT_EQ(f.Flash(0), ignored ? kClear : kSet);
    EXPECT_EQ(f.FlashCount(0), ignored ? 2 : 0);
    EXPECT_EQ(f.FlashCount(1), ignored ? 7 : 0);
    const std::vector<std::string> bothSounds{"sound5.wav", "sound6.wav"};
    EXPECT_EQ(BuffersPlayed(scene.Records()), ignored ? std::vector<std::string>{} : bothSounds);
  }
}

TEST(ClickTarget, HitsHerBikiniBottomsWhereThePoseIsNotTransparent) {
  // The babe stands at her place; pose 4 has a transparent pixel inside the region.
  const PixelRect& r = kBikiniBottomsRegion;
  const int left = kBabePlace.left + r.left, top = kBabePlace.top + r.top;
  const int right = kBabePlace.left + r.right, bottom = kBabePlace.top + r.bottom;
  struct Case {
    int x, y;
    std::int64_t bFrame;
    bool hit;
  };
  // The region is half-open: left and top belong to it, right and bottom do not, so the last hit
  // is at right - 1, bottom - 1. The final two rows click the same point, where only pose 4 has
  // the key pixel.
  const Case cases[] = {
      {left, top, 3, true},          {right - 1, bottom - 1, 3, true}, {left - 1, top, 3, false},
      {right, top, 3, false},        {left, top - 1, 3, false},        {left, bottom, 3, false},
      {left + 1, top + 1, 4, false}, {left + 1, top + 1, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "(" << c.x << ", " << c.y << ") pose " << c.bFrame);
    TracedScene scene(kSeed);
    scene.Park();
    Form1& f = scene.form();
    // The region is relative to the picture, so the pixel is set without the offset of kBabePlace
    // that the click coordinates include.
    f.BabeSurfaces(4)->Lock().pixels().At(r.left + 1, r.top + 1) = kKeyPixel;
    f.bFrame = c.bFrame;
    EXPECT_EQ(f.IsClickTarget(c.x, c.y), c.hit);
    f.Click(c.x, c.y);
    // A hit goes through LowerStackel, from layer 1 to 0 with the fidget started; a miss must
    // leave both as they were.
    EXPECT_EQ(f.Stackel, c.hit ? 0 : 1);
    EXPECT_EQ(f.Fidget, !c.hit);
  }
}

TEST(ClickTarget, MissesWhileNoPoseIsLoaded) {
  TracedScene scene(kSeed);
  scene.Park();
  Form1& f = scene.form();
  // With the poses loaded this corner is a hit for pose 3, as the test above shows, so the misses
  // here come from the emptied array.
  const int x = kBabePlace.left + kBikiniBottomsRegion.left, y = kBabePlace.top + kBikiniBottomsRegion.top;
  f.bFrame = 3;
  f.BabeSurfaces.ReDim(0);  // as the goodbye screen leaves it
  EXPECT_FALSE(f.IsClickTarget(x, y));
  // Pose 3 lies above the array's new bound, while 0 is the bound itself; both have to miss
  // without a surface being read.
  f.bFrame = 0;
  EXPECT_FALSE(f.IsClickTarget(x, y));
  f.Click(x, y);
  EXPECT_EQ(f.Stackel, 1);
}

}  // namespace
}  // namespace stackel
