// Reading Windows bitmap files into images.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/base/pixels.h"

namespace stackel {

// The largest picture decoded, in pixels (16 MB of image), and no side above 16384.
constexpr std::int64_t kMaxBmpPixels = 4LL * 1024 * 1024;
// The largest picture file read: any picture within the limits fits in it (four bytes a pixel,
// row padding, the largest headers and palette), so a larger file is refused by its size.
constexpr std::uint64_t kMaxBmpFileBytes = 17ULL * 1024 * 1024;

// Decodes a BMP file held in memory: 1, 4, 8, 16 (5-5-5, 5-6-5 and bit fields), 24 and 32
// bits, RLE4 and RLE8, bottom-up and top-down, every header version from the core header on.
// Anything else (an embedded PNG or JPEG, an unknown compression, a size past the limit, a
// truncated file) throws Failure with the reason; memory is allocated only for sizes that the
// file's own bytes can hold.
Image DecodeBmp(std::span<const std::uint8_t> bytes);

// Reads and decodes a BMP file; a Failure names the file.
Image LoadBmpFile(const std::string& path);

}  // namespace stackel
