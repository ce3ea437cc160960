// The ball's flight, the parts of UpdateScene (update_scene.cpp) that move the ball: the spin
// through the fifteen ball frames, the movement along the direction flags, the bounces at the
// limits, and the direction change that draws a new step, pans and plays a bounce sound and
// applies the layer's flight parameters.
#include <array>
#include <optional>

#include "core/form1.h"
#include "facts/catch_holds.h"
#include "facts/scene_layout.h"
#include "scene/flight_rules.h"

namespace stackel {

namespace {

// The left and top limits of the flight area are fixed; the right and bottom ones are
// RightBound and BottomBound.
constexpr Number kLeftLimit = -5;
constexpr Number kTopLimit = -5;

// The pans of the bounce sounds: the ball on the left, in the middle, on the right.
constexpr std::int32_t kPanLeft = -2500;
constexpr std::int32_t kPanCentre = 0;
constexpr std::int32_t kPanRight = 2500;

// The four bounce sounds are buffers 1 to 4 of Sounds.
constexpr std::int64_t kFirstBounceBuffer = 1;
constexpr std::int64_t kLastBounceBuffer = 4;

// The flight parameters that a direction change applies for each layer; layer 0 (the
// excursion) keeps its size and limits, which the excursion steps change themselves.
struct LayerFlight {
  std::optional<float> ballSize;
  std::optional<Number> rightBound;
  std::optional<Number> bottomBound;
  std::int64_t varyBallSpeed;
};
constexpr std::array<LayerFlight, 4> kLayerFlight{{
    {std::nullopt, std::nullopt, std::nullopt, 6},
    {kLayerOneBallSize, 570, 440, 8},
    {0.5f, 600, 400, 10},
    {0.33f, 620, 370, 12},
}};

const LayerFlight& LayerFlightFor(Int16 stackel) {
  if (stackel < 0 || stackel.value() >= static_cast<std::int64_t>(kLayerFlight.size())) {
    throw Failure("index " + std::to_string(stackel.value()) + " is outside 0..3");
  }
  return kLayerFlight[static_cast<std::size_t>(stackel.value())];
}

}  // namespace

Number FirstDrawStep(float draw) {
  // The product is formed and kept as a 32-bit float before it is rounded: 0.35 then gives
  // exactly 3.5, which rounds to 4, where the double product would round down to 3.
  const float scaled = draw * 10.0f;
  return static_cast<Number>(RoundHalfEven(static_cast<double>(scaled)));
}

std::int64_t BounceSoundBuffer(Number firstDrawStep) {
  switch (firstDrawStep) {
    case 2:
    case 3:
      return 1;
    case 4:
    case 5:
      return 2;
    case 6:
    case 7:
      return 3;
    default:  // 0, 1 and 8 to 10
      return 4;
  }
}

std::int32_t BouncePan(Number aLeft) {
  if (aLeft >= -100 && aLeft <= 200) return kPanLeft;
  if (aLeft >= 201 && aLeft <= 350) return kPanCentre;
  // Everything else, far off to the left included, pans right.
  return kPanRight;
}

Number SecondDrawStep(float draw, Int16 varyBallSpeed) {
  const double speedFactor = static_cast<double>((varyBallSpeed + 1).value());
  return static_cast<Number>(RoundHalfEven((static_cast<double>(draw) + 0.4) * speedFactor));
}

void Form1::SpinStep() {
  if (!AdvanceA) return;
  if (BallSpin(0) == kClear) {
    aFrame += 1;
    AdvanceA = false;
    if (aFrame > kLastBallFrame) {
      aFrame = 0;
      BallSpin(1) = kSet;
    }
  } else {
    aFrame -= 1;
    AdvanceA = false;
    if (aFrame < 0) {
      aFrame = kLastBallFrame;
      BallSpin(1) = kClear;
    }
  }
}

void Form1::MoveStep() {
  // The flags of one pair are never both set, so each pair moves its axis one way or not.
  if (zUp) aTop -= BallStep;
  if (zDown) aTop += BallStep;
  if (zLeft) aLeft -= BallStep;
  if (zRight) aLeft += BallStep;
}

void Form1::BounceTests() {
  // Each test sees the flags left by the one before; the position is not corrected, so a
  // ball that stays beyond a limit bounces again on the next pass.
  if (aLeft < kLeftLimit) {
    zLeft = false;
    zRight = true;
    ChangeDirection = true;
  }
  if (aLeft > RightBound) {
    zLeft = true;
    zRight = false;
    ChangeDirection = true;
  }
  if (aTop < kTopLimit) {
    zUp = false;
    zDown = true;
    ChangeDirection = true;
  }
  if (aTop > BottomBound) {
    zUp = true;
    zDown = false;
    ChangeDirection = true;
  }
}

void Form1::DirectionChange() {
  BallStep = FirstDrawStep(rt_.Rnd());
  const Number firstDraw = BallStep;

  const std::int32_t pan = BouncePan(aLeft);
  for (LoopIndex = kFirstBounceBuffer; LoopIndex <= kLastBounceBuffer; LoopIndex += 1) {
    Sounds(LoopIndex)->SetPan(pan);
  }
  Sounds(BounceSoundBuffer(firstDraw))->Play(DSBPLAY_DEFAULT);

  ChangeDirection = false;
  rt_.Randomize();
  // The speed factor is still the one of the previous direction change; this change sets
  // the next one below.
  BallStep = SecondDrawStep(rt_.Rnd(), VaryBallSpeed);
  VarySpeedA = 120 - 10 * BallStep;

  // The spin runs against the direction of its most recent wrap.
  BallSpin(0) = BallSpin(1) == kSet ? kSet : kClear;

  const LayerFlight& layer = LayerFlightFor(Stackel);
  if (layer.ballSize) BallSize = *layer.ballSize;
  if (layer.rightBound) RightBound = *layer.rightBound;
  if (layer.bottomBound) BottomBound = *layer.bottomBound;
  VaryBallSpeed = layer.varyBallSpeed;
}

}  // namespace stackel
