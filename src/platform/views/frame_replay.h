// The back buffer as it stood after any call of a frame, made again from the frame's record:
// the calls are drawn once more, in order, onto a picture of the replay's own, with the same
// blitter and text renderer, so the picture after the last call is the frame itself. Used
// while the frame is being presented (its pictures are alive then), and only when asked.
#pragma once

#include <cstddef>

#include "platform/base/pixels.h"
#include "platform/engine/frame_record.h"
#include "platform/raster/blit.h"
#include "platform/raster/text.h"

namespace stackel {

class FrameReplay {
 public:
  // A replay of the record of a frame of width x height pixels.
  FrameReplay(const FrameRecord& record, int width, int height, TextRenderer& text);

  std::size_t CallCount() const { return record_.calls.size(); }
  // The back buffer after the first `count` calls (0: as the frame found it). Going on from
  // the picture last asked for draws only the calls between; going back draws from the start.
  const Image& After(std::size_t count);
  // The bounding box of the pixels that call `index` changed; empty when it changed none.
  PixelRect Changed(std::size_t index);

 private:
  void Draw(const DrawCall& call);

  const FrameRecord& record_;
  int width_, height_;
  TextRenderer& text_;
  Image picture_;
  std::size_t drawn_ = 0;  // calls drawn onto picture_
  bool begun_ = false;
};

}  // namespace stackel
