// A picture as the tests read it back from a file or the screen: three bytes a pixel, red,
// green, blue, rows from the top.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace stackel::testing {

struct Rgb {
  int width = 0, height = 0;
  std::vector<std::uint8_t> bytes;

  // The pixel at (x, y) as 0xRRGGBB, the program's Pixel.
  std::uint32_t At(int x, int y) const {
    const std::size_t i =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
    return (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
  }
};

}  // namespace stackel::testing
