// Geometry of the babe's sprite that the program shares with the pictures it loads: the area
// of her blue bikini bottoms, which the user clicks to lower the ball's layer.
#pragma once

#include <cstdint>

#include "platform/base/pixel_rect.h"

namespace stackel {

// The bikini bottoms, in pixels of the 250 x 340 babe sprite (origin top-left). Her hips move
// only a few pixels between poses, so this one region holds the bikini bottoms in every one
// of the 22 poses; parts of the region outside the bikini are skin or key green.
constexpr PixelRect kBikiniBottomsRegion{88, 178, 162, 210};

// The flat colour of the bikini, 0x00RRGGBB as in the program's pixels.
constexpr std::uint32_t kBikiniBlue = 0x1E5AD2;

}  // namespace stackel
