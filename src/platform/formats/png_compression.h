// The one part of the PNG writer that differs between builds: the zlib stream of the image
// data. The build links one of its definitions (png_compression_zlib.cpp where zlib is,
// png_compression_stored.cpp where it is not); the writer does the rest the same in both.
#pragma once

#include <cstdint>
#include <vector>

namespace stackel {

// A zlib stream (RFC 1950) that inflates to exactly `rows`, the filtered image rows.
std::vector<std::uint8_t> CompressPngRows(const std::vector<std::uint8_t>& rows);

}  // namespace stackel
