// The blitter: keyed, stretching copies and colour fills between images.
// Rectangles are Left, Top, Right, Bottom with Right and Bottom just outside the area.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/engine/pixels.h"

namespace stackel {

struct PixelRect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// Copies src's srcRect onto dst's dstRect, stretched to it by the nearest pixel: destination
// column x of a w-wide destination takes source column srcRect.left + x * sw / w (integer
// division in 64 bits), and rows alike. With a key, source pixels equal to it are not copied.
// A rectangle that is empty, inverted or reaches outside its image draws nothing and gives
// false; the blitter never reads or writes outside either image.
bool Blit(Image& dst, const PixelRect& dstRect, const Image& src, const PixelRect& srcRect,
          std::optional<Pixel> key);

// Fills rect of dst with a colour; an empty, inverted or outside rectangle fills nothing and
// gives false.
bool Fill(Image& dst, const PixelRect& rect, Pixel color);

// Nearest-pixel scaling of a whole image to another size (pixels are only copied, so a key
// colour stays exact).
Image ScaleNearest(const Image& src, int width, int height);

}  // namespace stackel
