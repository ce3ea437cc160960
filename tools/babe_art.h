// The babe, a cartoon woman in a blue bikini, drawn from one skeleton in any of her poses.
#pragma once

#include "asset_files.h"
#include "babe_poses.h"
#include "facts/scene_layout.h"

namespace assets {

constexpr int kBabeWidth = stackel::kBabePlace.Width();
constexpr int kBabeHeight = stackel::kBabePlace.Height();

struct Point {
  double x, y;
};

// Where her two hands are (centres, sprite pixels) in a pose: left of the screen first.
std::array<Point, 2> HandCentres(const BabePose& pose);

RgbImage BabePicture(const BabePose& pose);

}  // namespace assets
