// Reading a frame's layers from its record of blits: which blit is the scene's moving sprite
// (the program marks its surfaces: BlitRecord::movingSprite), the layers drawn behind and over
// it, and where the sprite would have stood had the screen's edges not cut it.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "platform/engine/frame_record.h"

namespace stackel::views {

// The frame's layers as its blits give them: the backdrop comes first, the moving sprite's
// blit (the ball's) stands among the layers drawn over it, and its depth (Stackel) is how many
// of them still follow it.
struct LayerOrder {
  std::vector<std::size_t> layers;    // the blits of everything but the sprite, back to front
  std::optional<std::size_t> sprite;  // the first blit of the moving sprite
  std::optional<int> stackel;         // layers drawn after it
};
LayerOrder ReadLayers(const FrameRecord& record);

// Where a blit would have landed had the screen's edges not cut it: what the clip took off the
// bitmap it took off the screen too, unscaled.
PixelRect Unclipped(const BlitRecord& blit);

}  // namespace stackel::views
