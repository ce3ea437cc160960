// Where the program draws the ball, in babe-sprite pixels, while she shows each catch pose:
// the catch starts with the ball's top-left anywhere in the window aLeft 271..309,
// aTop 231..274 at size 0.8, and each hold then moves and shrinks it.
#pragma once

#include <array>
#include <vector>

#include "scenery_art.h"

namespace assets {

struct CatchBall {
  double centreX, centreY, radius;
};

struct CatchHold {
  int pose;
  double ballSize;
  int topChange, leftChange;  // summed over the holds so far
};

// The holds in which she holds the ball (later holds show her watching it fly).
constexpr std::array<CatchHold, 9> kCatchHolds = {{
    {13, 0.8, 0, 0},
    {10, 0.8, 0, 0},
    {11, 0.8, 0, 0},
    {12, 0.67, -9, 1},
    {13, 0.63, -19, 3},
    {14, 0.59, -30, 6},
    {15, 0.55, -42, 10},
    {16, 0.51, -55, 15},
    {16, 0.48, -69, 20},
}};
constexpr int kBallSide = 100;
constexpr double kWindowLeftMid = 290, kWindowTopMid = 252.5;

// The ball of every hold that shows `pose`, starting from the middle of the catch window.
inline std::vector<CatchBall> CatchBallsOfPose(int pose) {
  std::vector<CatchBall> balls;
  for (const CatchHold& hold : kCatchHolds) {
    if (hold.pose != pose) continue;
    const double radius = kBallSide * hold.ballSize / 2;
    balls.push_back({kWindowLeftMid + hold.leftChange + radius - kBabePlace.left,
                     kWindowTopMid + hold.topChange + radius - kBabePlace.top, radius});
  }
  return balls;
}

}  // namespace assets
