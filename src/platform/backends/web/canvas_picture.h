// The canvas's copy of the picture shown, kept in WebAssembly memory in the canvas's own
// byte order (R, G, B, A) so that the page's ImageData can be a view of it: no copy between
// the program and the canvas. Each new picture is converted into it row by row, and only
// the bands of rows that changed, each as wide as its changes, are handed to the canvas; a
// picture equal to the last one puts nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/pixels.h"

namespace stackel {

class CanvasPicture {
 public:
  // Rows [top, bottom) that differ from the picture shown before, in columns [left, right).
  struct Band {
    std::int32_t top;
    std::int32_t bottom;
    std::int32_t left;
    std::int32_t right;
  };
  static_assert(sizeof(Band) == 4 * sizeof(std::int32_t), "the page reads the bands as four words each");

  // Takes the picture in; afterwards Bands() lists what changed, all of it after a change
  // of size or on the first call.
  void Update(const Image& picture);

  const std::uint32_t* Words() const { return words_.data(); }
  const std::vector<Band>& Bands() const { return bands_; }

 private:
  std::vector<std::uint32_t> words_;  // width * height, 0xAABBGGRR: R, G, B, A in memory
  std::vector<Band> bands_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace stackel
