// The PNG image data in stored (uncompressed) deflate blocks, for builds without zlib: every
// PNG reader takes them, and the files hold the same pixels, only larger.
#include <algorithm>
#include <cstddef>

#include "platform/formats/png_compression.h"

namespace stackel {
namespace {

// A stored block's length is 16 bits.
constexpr std::size_t kLargestStoredBlock = 65535;
constexpr std::uint32_t kAdlerModulus = 65521;

std::uint32_t Adler32(const std::vector<std::uint8_t>& bytes) {
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : bytes) {
    a = (a + byte) % kAdlerModulus;
    b = (b + a) % kAdlerModulus;
  }
  return (b << 16) | a;
}

}  // namespace

std::vector<std::uint8_t> CompressPngRows(const std::vector<std::uint8_t>& rows) {
  // The zlib header: deflate with a 32 KiB window, no preset dictionary, the fastest level.
  std::vector<std::uint8_t> stream = {0x78, 0x01};
  stream.reserve(rows.size() + (rows.size() / kLargestStoredBlock + 1) * 5 + 6);
  std::size_t at = 0;
  do {
    const std::size_t size = std::min(kLargestStoredBlock, rows.size() - at);
    const bool last = at + size == rows.size();
    // BFINAL on the last block, BTYPE 00 (stored); then LEN and its complement, little-endian.
    stream.push_back(last ? 1 : 0);
    stream.push_back(static_cast<std::uint8_t>(size));
    stream.push_back(static_cast<std::uint8_t>(size >> 8));
    stream.push_back(static_cast<std::uint8_t>(~size));
    stream.push_back(static_cast<std::uint8_t>(~size >> 8));
    stream.insert(stream.end(), rows.begin() + static_cast<std::ptrdiff_t>(at),
                  rows.begin() + static_cast<std::ptrdiff_t>(at + size));
    at += size;
  } while (at < rows.size());
  const std::uint32_t adler = Adler32(rows);
  for (int shift = 24; shift >= 0; shift -= 8) stream.push_back(static_cast<std::uint8_t>(adler >> shift));
  return stream;
}

}  // namespace stackel
