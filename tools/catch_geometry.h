// Where the program draws the ball, in babe-sprite pixels, while she shows each catch pose:
// the catch starts with the ball's top-left anywhere in the catch window at the layer-1 size,
// and each hold of the sequence then moves and shrinks it.
#pragma once

#include <vector>

#include "facts/catch_holds.h"
#include "scenery_art.h"

namespace assets {

struct CatchBall {
  double centreX, centreY, radius;
};

// The middle of the catch window, where the ball's top-left starts.
constexpr double kWindowLeftMid =
    static_cast<double>(stackel::kCatchLeftAbove + stackel::kCatchLeftBelow) / 2;
constexpr double kWindowTopMid = static_cast<double>(stackel::kCatchTopAbove + stackel::kCatchTopBelow) / 2;

// The ball of every hold with the ball in her hands that shows `pose`, starting from the
// middle of the catch window.
inline std::vector<CatchBall> CatchBallsOfPose(int pose) {
  std::vector<CatchBall> balls;
  for (const stackel::BallInHands& ball : stackel::BallsInHands()) {
    if (ball.pose != pose) continue;
    const double radius = kBallPlace.Width() * ball.ballSize / 2;
    balls.push_back({kWindowLeftMid + static_cast<double>(ball.leftMoved) + radius - kBabePlace.left,
                     kWindowTopMid + static_cast<double>(ball.topMoved) + radius - kBabePlace.top, radius});
  }
  return balls;
}

}  // namespace assets
