// A rectangle of pixels: Left, Top, Right, Bottom, with Right and Bottom just outside the
// area. The blitter draws into them, the engine's surfaces, frame records and trace name them.
#pragma once

#include <cstdint>

namespace stackel {

struct PixelRect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

}  // namespace stackel
