// The fixed scenery: the full-screen beach backdrop, the pile of rocks, the wooden sign, and
// the postcard shown on the title screens.
#pragma once

#include "asset_files.h"

namespace assets {

// Where the program draws each picture on its 640 x 480 screen; the backdrop's shadows and
// the shore line are laid out to match.
struct Placement {
  int left, top, width, height;
};
constexpr Placement kScreen{0, 0, 640, 480};
constexpr Placement kRocksPlace{474, 123, 166, 314};
constexpr Placement kSignPlace{0, 200, 160, 260};
constexpr Placement kBabePlace{110, 140, 250, 340};
constexpr Placement kSplashPlace{170, 80, 300, 340};

RgbImage Background();
RgbImage Rocks();
RgbImage Sign();
RgbImage Splash();

}  // namespace assets
