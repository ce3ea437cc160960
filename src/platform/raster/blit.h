// The blitter: keyed, stretching copies and colour fills between images.
// Rectangles are Left, Top, Right, Bottom with Right and Bottom just outside the area.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/base/pixel_rect.h"
#include "platform/base/pixels.h"

namespace stackel {

// Whether rect is neither empty nor inverted and lies inside img, whose pixel store is whole.
bool RectInside(const PixelRect& rect, const Image& img);

// Copies src's srcRect onto dst's dstRect, stretched to it by the nearest pixel: destination
// column x of a w-wide destination takes source column srcRect.left + x * sw / w (integer
// division in 64 bits), and rows alike. With a key, source pixels equal to it are not copied.
// A rectangle that is empty, inverted or reaches outside its image draws nothing and gives
// false; the blitter never reads or writes outside either image.
bool Blit(Image& dst, const PixelRect& dstRect, const Image& src, const PixelRect& srcRect,
          std::optional<Pixel> key);

// Where a keyed picture is opaque: for each row, the runs of pixels that are not the key,
// worked out once so that keyed blits copy those runs and skip the rest. It describes the
// pixels as they were when it was made and cannot tell when they change: whoever keeps one
// beside a picture must drop it whenever the picture's pixels change.
class OpaqueRuns {
 public:
  struct Run {
    std::int32_t begin = 0, end = 0;  // columns; end just outside the run
  };

  OpaqueRuns(const Image& picture, Pixel key);

  Pixel key() const { return key_; }
  // Whether this was made for a picture of that size.
  bool Fits(const Image& picture) const { return picture.width == width_ && picture.height == height_; }
  // Whether every pixel of rect (inside the picture) is opaque.
  bool Covers(const PixelRect& rect) const;
  // Row y's runs, left to right.
  std::span<const Run> Row(int y) const {
    return {runs_.data() + rowStart_[y], runs_.data() + rowStart_[y + 1]};
  }

 private:
  int width_, height_;
  Pixel key_;
  std::vector<std::size_t> rowStart_;  // height + 1 indices into runs_
  std::vector<Run> runs_;
};

// A keyed blit as above, with src's key and opaque runs: the same pixels result, but the rows
// of a same-size blit that have few runs are copied run by run, without reading what lies
// under them. Runs that do not fit src are not used.
bool Blit(Image& dst, const PixelRect& dstRect, const Image& src, const PixelRect& srcRect,
          const OpaqueRuns& srcRuns);

// Fills rect of dst with a colour; an empty, inverted or outside rectangle fills nothing and
// gives false.
bool Fill(Image& dst, const PixelRect& rect, Pixel color);

// Nearest-pixel scaling of a whole image to another size (pixels are only copied, so a key
// colour stays exact).
Image ScaleNearest(const Image& src, int width, int height);

}  // namespace stackel
