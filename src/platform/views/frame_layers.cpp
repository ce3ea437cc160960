// The frame's layers read back from its blits, and the ball's rectangle before the clip.
#include "platform/views/frame_layers.h"

namespace stackel::views {
namespace {

bool IsBall(const BlitRecord& blit) { return blit.source.rfind("ball", 0) == 0; }

}  // namespace

LayerOrder ReadLayers(const FrameRecord& record) {
  LayerOrder order;
  for (std::size_t i = 0; i < record.blits.size(); ++i) {
    if (IsBall(record.blits[i]) && !order.ball) {
      order.ball = i;
    } else {
      order.layers.push_back(i);
    }
  }
  if (order.ball) {
    int after = 0;
    for (std::size_t layer : order.layers) after += layer > *order.ball ? 1 : 0;
    order.stackel = after;
  }
  return order;
}

PixelRect Unclipped(const BlitRecord& ball) {
  const int wide = ball.picture != nullptr ? ball.picture->width : ball.sourceRect.right;
  const int high = ball.picture != nullptr ? ball.picture->height : ball.sourceRect.bottom;
  return {ball.destination.left - ball.sourceRect.left, ball.destination.top - ball.sourceRect.top,
          ball.destination.right + (wide - ball.sourceRect.right),
          ball.destination.bottom + (high - ball.sourceRect.bottom)};
}

}  // namespace stackel::views
