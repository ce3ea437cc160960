// Drawing a frame's calls again onto a picture of the replay's own.
#include "platform/views/frame_replay.h"

#include <algorithm>

namespace stackel {

FrameReplay::FrameReplay(const FrameRecord& record, int width, int height, TextRenderer& text)
    : record_(record), width_(width), height_(height), text_(text) {}

// Only a count below drawn_ costs a fresh start, since a drawn call can't be taken back. The
// reference returned is to picture_ itself, so the next call of After may change what the caller
// holds.
const Image& FrameReplay::After(std::size_t count) {
  count = std::min(count, record_.calls.size());
  // begun_ matters for a first After(0): 0 < 0 is false, and the empty picture_ would be returned.
  if (!begun_ || count < drawn_) {
    picture_ = record_.start ? *record_.start : Image(width_, height_);
    drawn_ = 0;
    begun_ = true;
  }
  for (; drawn_ < count; ++drawn_) Draw(record_.calls[drawn_]);
  return picture_;
}

void FrameReplay::Draw(const DrawCall& call) {
  switch (call.kind) {
    case DrawCall::Kind::Blit: {
      const BlitRecord& blit = record_.blits[call.blit];
      if (blit.drawn && blit.picture != nullptr) {
        Blit(picture_, blit.destination, *blit.picture, blit.sourceRect, blit.key);
      }
      break;
    }
    case DrawCall::Kind::Fill:
      if (call.drawn) Fill(picture_, call.rect, PixelFromColor(call.color));
      break;
    case DrawCall::Kind::Text:
      text_.Draw(picture_, call.x, call.y, call.text, call.font, PixelFromColor(call.color));
      break;
  }
}

PixelRect FrameReplay::Changed(std::size_t index) {
  // Without this, After would cut both counts to the same number and compare a picture with
  // itself.
  if (index >= record_.calls.size()) return {};
  // A copy, because the next After draws onto the same picture_.
  const Image before = After(index);
  const Image& after = After(index + 1);
  // Starts inside out, so the first changed pixel sets all four sides: one at (5, 7) gives {5, 7,
  // 6, 8}. With no change right stays 0 and the empty box is returned.
  PixelRect box{after.width, after.height, 0, 0};
  for (int y = 0; y < after.height; ++y) {
    const Pixel* was = before.Row(y);
    const Pixel* now = after.Row(y);
    for (int x = 0; x < after.width; ++x) {
      if (was[x] == now[x]) continue;
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x + 1);
      box.top = std::min(box.top, y);
      box.bottom = y + 1;
    }
  }
  return box.right > box.left ? box : PixelRect{};
}

}  // namespace stackel
