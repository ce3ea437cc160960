// The striped beach ball, rendered as a shaded sphere seen with its pole tilted towards the
// viewer; spinning it about the pole turns the segments like a real ball.
#pragma once

#include <cairo.h>

#include "asset_files.h"
#include "facts/scene_layout.h"

namespace assets {

// The ball spins one full turn in this many frames.
constexpr int kBallFrames = stackel::kLastBallFrame + 1;
constexpr int kBallSpriteSize = stackel::kBallPlace.Width();

// Draws the ball centred at (cx, cy) with the given radius, turned by spinDegrees about its
// pole (positive turns clockwise on screen), with its ink outline.
void DrawBall(cairo_t* cr, double cx, double cy, double radius, double spinDegrees);

// Frame k of the ball sprite: turned by k * 360 / kBallFrames degrees, key green outside.
RgbImage BallFrame(int frame);

}  // namespace assets
