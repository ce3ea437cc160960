// The PNG image data compressed by zlib, at its default level (the one libpng uses).
#include <zlib.h>

#include <cstring>

#include "platform/base/failure.h"
#include "platform/formats/png_compression.h"

namespace stackel {

std::vector<std::uint8_t> CompressPngRows(const std::vector<std::uint8_t>& rows) {
  uLongf size = compressBound(static_cast<uLong>(rows.size()));
  std::vector<std::uint8_t> stream(size);
  const int status =
      compress2(stream.data(), &size, rows.data(), static_cast<uLong>(rows.size()), Z_DEFAULT_COMPRESSION);
  if (status != Z_OK) throw Failure(std::string("cannot compress the image: ") + zError(status));
  stream.resize(size);
  return stream;
}

}  // namespace stackel
