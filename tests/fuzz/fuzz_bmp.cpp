// Feeds arbitrary bytes to the BMP decoder: it must either give an image of the size it
// claims or fail with a Failure, never read out of bounds or allocate past its limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/base/failure.h"
#include "platform/formats/bmp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    stackel::Image img = stackel::DecodeBmp(std::span<const std::uint8_t>(data, size));
    if (img.width <= 0 || img.height <= 0 ||
        img.pixels.size() != static_cast<std::size_t>(img.width) * img.height) {
      std::abort();
    }
    for (stackel::Pixel p : img.pixels) {
      if ((p >> 24) != 0) std::abort();
    }
  } catch (const stackel::Failure&) {
  }
  return 0;
}
