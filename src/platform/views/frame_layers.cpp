// The frame's layers read back from its blits, and a blit's rectangle before the clip.
#include "platform/views/frame_layers.h"

namespace stackel::views {

LayerOrder ReadLayers(const FrameRecord& record) {
  LayerOrder order;
  for (std::size_t i = 0; i < record.blits.size(); ++i) {
    // The first moving-sprite blit takes the slot; a later one counts as a layer.
    if (record.blits[i].movingSprite && !order.sprite) {
      order.sprite = i;
    } else {
      order.layers.push_back(i);
    }
  }
  // With blits 0 to 4 and the sprite at 2, the layers are 0, 1, 3, 4 and the depth is 2.
  if (order.sprite) {
    int after = 0;
    for (std::size_t layer : order.layers) after += layer > *order.sprite ? 1 : 0;
    order.stackel = after;
  }
  return order;
}

PixelRect Unclipped(const BlitRecord& blit) {
  // Without a picture the source's own edges stand in, adding nothing at right and bottom.
  const int wide = blit.picture != nullptr ? blit.picture->width : blit.sourceRect.right;
  const int high = blit.picture != nullptr ? blit.picture->height : blit.sourceRect.bottom;
  return {blit.destination.left - blit.sourceRect.left, blit.destination.top - blit.sourceRect.top,
          blit.destination.right + (wide - blit.sourceRect.right),
          blit.destination.bottom + (high - blit.sourceRect.bottom)};
}

}  // namespace stackel::views
