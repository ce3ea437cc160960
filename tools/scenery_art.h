// The fixed scenery: the full-screen beach backdrop, the pile of rocks, the wooden sign, and
// the postcard shown on the title screens.
#pragma once

#include "asset_files.h"
#include "facts/scene_layout.h"

namespace assets {

// Where the program draws each picture on its 640 x 480 screen; the backdrop's shadows and
// the shore line are laid out to match.
using Placement = stackel::PixelRect;
constexpr Placement kScreen = stackel::kScreenPlace;
constexpr Placement kBallPlace = stackel::kBallPlace;
constexpr Placement kRocksPlace = stackel::kRocksPlace;
constexpr Placement kSignPlace = stackel::kSignPlace;
constexpr Placement kBabePlace = stackel::kBabePlace;
constexpr Placement kSplashPlace = stackel::kTitlePicturePlace;

RgbImage Background();
RgbImage Rocks();
RgbImage Sign();
RgbImage Splash();

}  // namespace assets
