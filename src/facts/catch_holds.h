// The catch: the window around the babe's hands where she catches the ball, and the holds of
// the scripted catch sequence. The sequence plays them in order and so do the pictures of her
// catch poses, which are drawn to meet the ball where each hold puts it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/engine/checked_values.h"

namespace stackel {

// The catch window for the ball's top-left, open at both ends, and the poses above which she
// can catch.
constexpr Number kCatchTopAbove = 230, kCatchTopBelow = 275;
constexpr Number kCatchLeftAbove = 270, kCatchLeftBelow = 310;
constexpr std::int64_t kCatchPoseAbove = 2;

// The catch happens at layer 1, where the ball flies at this size.
constexpr float kLayerOneBallSize = 0.8f;

// One hold of the catch sequence: the values set before HoldFrame runs; an empty value is
// left as it is, and the position columns are changes.
struct CatchHold {
  std::int64_t aFrame;
  std::int64_t bFrame;
  std::optional<double> ballSize;
  std::optional<Number> varySpeedA;
  Number topChange;
  Number leftChange;
  bool playsCatchSound;
};
constexpr std::array<CatchHold, 18> kCatchHolds{{
    {0, 13, std::nullopt, 10, 0, 0, false},
    {1, 10, std::nullopt, 30, 0, 0, true},
    {2, 11, std::nullopt, std::nullopt, 0, 0, false},
    {4, 12, 0.67, std::nullopt, -9, +1, false},
    {5, 13, 0.63, std::nullopt, -10, +2, false},
    {6, 14, 0.59, std::nullopt, -11, +3, false},
    {7, 15, 0.55, std::nullopt, -12, +4, false},
    {8, 16, 0.51, 45, -13, +5, false},
    {9, 16, 0.48, std::nullopt, -14, +5, false},
    {1, 4, 0.45, std::nullopt, -15, +6, false},
    {2, 3, 0.42, std::nullopt, -10, +5, false},
    {3, 3, 0.4, 60, -5, +6, false},
    {4, 3, 0.38, std::nullopt, +1, +7, false},
    {5, 4, 0.37, std::nullopt, +5, +8, false},
    {6, 4, 0.36, 75, +10, +9, false},
    {7, 4, 0.35, std::nullopt, +15, +10, false},
    {8, 5, 0.34, std::nullopt, +20, +11, false},
    {8, 5, 0.335, std::nullopt, +20, +11, false},
}};
// In the first holds the ball is in her hands; from the next one on she watches it fly.
constexpr std::size_t kHoldsWithBallInHands = 9;

// The ball in her hands in each of those holds, for the pictures of her catch poses: her
// pose, the ball's size, and how far the holds so far have moved its top-left from where
// the catch began.
struct BallInHands {
  std::int64_t pose;
  double ballSize;
  Number topMoved, leftMoved;
};
constexpr std::array<BallInHands, kHoldsWithBallInHands> BallsInHands() {
  std::array<BallInHands, kHoldsWithBallInHands> balls{};
  BallInHands ball{0, static_cast<double>(kLayerOneBallSize), 0, 0};
  for (std::size_t i = 0; i < kHoldsWithBallInHands; ++i) {
    const CatchHold& hold = kCatchHolds[i];
    ball.pose = hold.bFrame;
    if (hold.ballSize) ball.ballSize = *hold.ballSize;
    ball.topMoved += hold.topChange;
    ball.leftMoved += hold.leftChange;
    balls[i] = ball;
  }
  return balls;
}

}  // namespace stackel
