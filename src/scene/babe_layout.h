// Where things lie on the babe's sprite, in sprite pixels from its top-left corner; the right
// and bottom edges of a region lie just outside it.
#pragma once

namespace stackel {

struct SpriteRegion {
  int left, top, right, bottom;
};

// Her blue bikini bottoms: clicking them lowers the layer.
constexpr SpriteRegion kBikiniBottomsRegion{100, 160, 150, 195};

}  // namespace stackel
