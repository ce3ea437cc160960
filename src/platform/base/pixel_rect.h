// A rectangle of pixels: Left, Top, Right, Bottom, with Right and Bottom just outside the
// area, and what the code that draws with it asks of it: its size, whether it holds a pixel
// or meets another, the part two share, and the same moved or grown. The blitter draws into
// them, the engine's surfaces, frame records and trace name them, the views place their
// panels and insets with them.
#pragma once

#include <algorithm>
#include <cstdint>

namespace stackel {

struct PixelRect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;

  // The rectangle of that size with its top-left corner at (left, top).
  static constexpr PixelRect Sized(std::int32_t left, std::int32_t top, std::int32_t width,
                                   std::int32_t height) {
    return {left, top, left + width, top + height};
  }

  constexpr std::int32_t Width() const { return right - left; }
  constexpr std::int32_t Height() const { return bottom - top; }
  // No pixel inside: empty or inverted.
  constexpr bool Empty() const { return right <= left || bottom <= top; }
  constexpr bool Contains(std::int32_t x, std::int32_t y) const {
    return x >= left && x < right && y >= top && y < bottom;
  }
  // Whether the two share a pixel (an empty rectangle shares none).
  constexpr bool Overlaps(const PixelRect& other) const {
    return left < other.right && other.left < right && top < other.bottom && other.top < bottom && !Empty() &&
           !other.Empty();
  }
  // The part inside both; where they share nothing, an empty rectangle at the nearer corner
  // (never inverted).
  constexpr PixelRect Intersect(const PixelRect& other) const {
    PixelRect r{std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
                std::min(bottom, other.bottom)};
    r.right = std::max(r.right, r.left);
    r.bottom = std::max(r.bottom, r.top);
    return r;
  }
  constexpr PixelRect Offset(std::int32_t dx, std::int32_t dy) const {
    return {left + dx, top + dy, right + dx, bottom + dy};
  }
  // Grown by `by` pixels on every side (shrunk where `by` is negative).
  constexpr PixelRect Grown(std::int32_t by) const { return {left - by, top - by, right + by, bottom + by}; }

  friend constexpr bool operator==(const PixelRect&, const PixelRect&) = default;
};

}  // namespace stackel
