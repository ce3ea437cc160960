// A picture in memory: 32-bit pixels 0x00RRGGBB, rows top to bottom, no padding.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/pixel_rect.h"

namespace stackel {

using Pixel = std::uint32_t;

struct Image {
  int width = 0;
  int height = 0;
  std::vector<Pixel> pixels;  // width * height, row-major

  Image() = default;
  Image(int w, int h, Pixel fill = 0) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill) {}
  Pixel* Row(int y) { return pixels.data() + static_cast<std::size_t>(y) * width; }
  const Pixel* Row(int y) const { return pixels.data() + static_cast<std::size_t>(y) * width; }
  Pixel& At(int x, int y) { return Row(y)[x]; }
  Pixel At(int x, int y) const { return Row(y)[x]; }
  // The whole picture as a rectangle.
  PixelRect Bounds() const { return {0, 0, width, height}; }
};

// The program packs colours as r + 256 g + 65536 b; pixels hold them as 0x00RRGGBB.
constexpr Pixel PixelFromColor(std::int64_t packed) {
  auto r = static_cast<Pixel>(packed & 0xFF);
  auto g = static_cast<Pixel>((packed >> 8) & 0xFF);
  auto b = static_cast<Pixel>((packed >> 16) & 0xFF);
  return (r << 16) | (g << 8) | b;
}
constexpr std::int64_t ColorFromPixel(Pixel p) {
  return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16);
}

}  // namespace stackel
