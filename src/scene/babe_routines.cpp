// The scene-clock step of UpdateScene and LowerStackel: the babe's fidget cycle, the layer-0
// excursion out towards the viewer and back to her hands, the catch test and the scripted
// catch sequence, and the pose that follows the ball. Ball flight itself is ball_flight.cpp.
#include <array>

#include "core/form1.h"
#include "facts/catch_holds.h"

namespace stackel {

namespace {

// The flight area's limits shrink by these per approach step and grow back per receding step.
constexpr Number kExcursionRightShrink = 6;
constexpr Number kExcursionBottomShrink = 7;
// The ball grows by this per approach step and shrinks by it per receding step.
constexpr double kExcursionGrowth = 0.06;
// The approach turns back on the step that takes the count past this.
constexpr std::int64_t kLastApproachCount = 30;
// On the way out the babe's pose rises to this at most; on the way back it falls to the
// lower one at least, and rises again over the last steps.
constexpr std::int64_t kHighestApproachPose = 9;
constexpr std::int64_t kLowestRecedingPose = 2;
constexpr std::int64_t kRisingRecedingSteps = 3;
// The excursion slows a fast ball: above these steps it loses one pixel per scene tick.
constexpr Number kApproachStepCap = 7;
constexpr Number kRecedingStepCap = 6;
// The receding ball is nudged by this towards the window around the babe's hands.
constexpr Number kRecedingNudge = 8;
constexpr Number kNudgeLeftLow = 285, kNudgeLeftHigh = 300;
constexpr Number kNudgeTopLow = 245, kNudgeTopHigh = 260;

// After the throw: the ball drops back a little and flies on down-right behind the rocks.
constexpr Number kThrowTopChange = 10;
constexpr Number kThrownBallStep = 3;
constexpr Number kThrownRightBound = 620;
constexpr Number kThrownBottomBound = 365;
constexpr std::int64_t kThrownLayer = 3;

// The babe's pose by the ball's left edge: each row covers up to and including its edge.
struct PoseRange {
  Number lastLeft;
  std::int64_t pose;
};
constexpr Number kFirstPoseLeft = -1000;
constexpr std::array<PoseRange, 6> kPoseRanges{{{80, 0}, {130, 1}, {190, 2}, {290, 3}, {400, 4}, {1000, 5}}};
constexpr std::int64_t kPoseOutsideRanges = 5;

// The fidget cycle: pose 3 for one frame, then poses 17 to 21 at a period falling from 100
// ms by 10 per pose, then pose 3 again at the scene clock's usual 50 ms.
constexpr std::int64_t kRestingPose = 3;
constexpr std::int64_t kFirstFidgetPose = 17;
constexpr std::int64_t kLastFidgetPose = 21;
constexpr std::int64_t kFirstFidgetPeriod = 100;
constexpr std::int64_t kFidgetPeriodStep = 10;
constexpr std::int64_t kCycleNotStarted = -1;
constexpr std::int64_t kCycleRunning = 0;

// The catch sound, and the second sound of LowerStackel.
constexpr std::int64_t kCatchSound = 5;
constexpr std::int64_t kLowerSound = 6;

// A step of the ball's size: the sum is formed in double precision and kept as a float.
float SizeChanged(float size, double change) {
  return static_cast<float>(static_cast<double>(size) + change);
}

}  // namespace

void Form1::SceneClockStep() {
  AdvanceB = kClear;
  if (!Fidget) {
    FidgetTick();
    return;
  }
  if (Stackel == 0) {
    Busy = kSet;
    if (Receding == kClear) {
      ApproachStep();
      return;
    }
    RecedingStep();
    // The last receding step puts the ball back at layer 1 and goes on to the catch test.
    if (Stackel == 0) return;
  }
  if (CatchTest()) CatchSequence();
  SelectPose();
}

void Form1::FidgetTick() {
  if (Cycle == kCycleNotStarted) {
    Busy = kSet;
    bFrame = kRestingPose;
    RenderScene();
    bFrame = kFirstFidgetPose;
    Cycle = kCycleRunning;
    VarySpeedB = kFirstFidgetPeriod;
    return;
  }
  bFrame += 1;
  VarySpeedB -= kFidgetPeriodStep;
  // The pose past the last one is replaced before anything draws it.
  if (bFrame > kLastFidgetPose) {
    bFrame = kRestingPose;
    Fidget = true;
    Cycle = kCycleNotStarted;
    Busy = kClear;
  }
}

void Form1::ApproachStep() {
  RightBound -= kExcursionRightShrink;
  BottomBound -= kExcursionBottomShrink;
  bFrame += 1;
  BallSize = SizeChanged(BallSize, kExcursionGrowth);
  ExcursionCount += 1;
  if (BallStep > kApproachStepCap) BallStep -= 1;
  if (bFrame > kHighestApproachPose) bFrame = kHighestApproachPose;
  if (ExcursionCount > kLastApproachCount) {
    // The direction change later in this pass gives the ball its new step for the way back.
    Receding = kSet;
    ChangeDirection = true;
  }
}

void Form1::RecedingStep() {
  RightBound += kExcursionRightShrink;
  BottomBound += kExcursionBottomShrink;
  // Between receding steps the ball moves only where a bounce sets a pair of flags again.
  zUp = false;
  zDown = false;
  zRight = false;
  zLeft = false;
  if (aLeft < kNudgeLeftLow) aLeft += kRecedingNudge;
  if (aLeft > kNudgeLeftHigh) aLeft -= kRecedingNudge;
  if (aTop < kNudgeTopLow) aTop += kRecedingNudge;
  if (aTop > kNudgeTopHigh) aTop -= kRecedingNudge;
  BallSize = SizeChanged(BallSize, -kExcursionGrowth);
  ExcursionCount -= 1;
  if (BallStep > kRecedingStepCap) BallStep -= 1;
  if (ExcursionCount > kRisingRecedingSteps) {
    bFrame -= 1;
    if (bFrame < kLowestRecedingPose) bFrame = kLowestRecedingPose;
  } else {
    bFrame += 1;
  }
  if (ExcursionCount < 1) {
    Receding = kClear;
    ExcursionCount = 0;
    Stackel = 1;
    zUp = true;
    zDown = false;
    zRight = true;
    zLeft = false;
  }
}

bool Form1::CatchTest() const {
  return Stackel == 1 && aTop > kCatchTopAbove && aTop < kCatchTopBelow && aLeft > kCatchLeftAbove &&
         aLeft < kCatchLeftBelow && bFrame > kCatchPoseAbove;
}

void Form1::CatchSequence() {
  Busy = kSet;
  for (const CatchHold& hold : kCatchHolds) {
    aFrame = hold.aFrame;
    bFrame = hold.bFrame;
    if (hold.ballSize) BallSize = static_cast<float>(*hold.ballSize);
    if (hold.varySpeedA) VarySpeedA = *hold.varySpeedA;
    aTop += hold.topChange;
    aLeft += hold.leftChange;
    if (hold.playsCatchSound) Sounds(kCatchSound)->Play(DSBPLAY_DEFAULT);
    HoldFrame();
  }
  zUp = false;
  zDown = true;
  zRight = true;
  zLeft = false;
  aTop += kThrowTopChange;
  BallSpin(0) = kClear;
  BallStep = kThrownBallStep;
  RightBound = kThrownRightBound;
  BottomBound = kThrownBottomBound;
  Stackel = kThrownLayer;
  // The layer indicator blinks anew from its current phase.
  Flash(0) = kSet;
  FlashCount(1) = 0;
  Busy = kClear;
}

void Form1::SelectPose() {
  if (aLeft >= kFirstPoseLeft) {
    for (const PoseRange& range : kPoseRanges) {
      if (aLeft <= range.lastLeft) {
        bFrame = range.pose;
        return;
      }
    }
  }
  bFrame = kPoseOutsideRanges;
}

void Form1::LowerStackel() {
  if (Busy == kSet) return;
  Stackel -= 1;
  Fidget = false;
  Flash(0) = kSet;
  FlashCount(0) = 0;
  FlashCount(1) = 0;
  Sounds(kCatchSound)->Play(DSBPLAY_DEFAULT);
  Sounds(kLowerSound)->Play(DSBPLAY_DEFAULT);
  // Lowered below the front layer, the ball stays in front.
  if (Stackel < 0) Stackel = 0;
}

}  // namespace stackel
