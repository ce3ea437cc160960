// The PNG writer: checks the picture, packs and filters its rows as 8-bit RGB, and writes the
// chunks into a finished file, which takes its name only when whole. Only the compression of
// the rows differs between builds (png_compression.h).
#include "platform/formats/png_writer.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "platform/base/failure.h"
#include "platform/base/output_file.h"
#include "platform/formats/png_compression.h"

namespace stackel {
namespace {

constexpr std::size_t kBytesPerRgbPixel = 3;
// A chunk's length is a 31-bit number.
constexpr std::size_t kLargestChunk = std::numeric_limits<std::int32_t>::max();

enum Filter : std::uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

std::uint8_t PaethPredictor(int left, int up, int upLeft) {
  const int estimate = left + up - upLeft;
  const int toLeft = std::abs(estimate - left), toUp = std::abs(estimate - up),
            toUpLeft = std::abs(estimate - upLeft);
  if (toLeft <= toUp && toLeft <= toUpLeft) return static_cast<std::uint8_t>(left);
  return static_cast<std::uint8_t>(toUp <= toUpLeft ? up : upLeft);
}

// What the filter predicts a byte from: the byte one pixel to the left, the one above, and
// the one above that left one.
int Predicted(Filter filter, int left, int up, int upLeft) {
  switch (filter) {
    case kNone:
      return 0;
    case kSub:
      return left;
    case kUp:
      return up;
    case kAverage:
      return (left + up) / 2;
    case kPaeth:
      return PaethPredictor(left, up, upLeft);
  }
  return 0;
}

// One row filtered the given way; `previous` is the row above (zeros above the first).
void FilterRow(Filter filter, const std::uint8_t* row, const std::uint8_t* previous, std::size_t size,
               std::uint8_t* out) {
  for (std::size_t i = 0; i < size; ++i) {
    const int left = i >= kBytesPerRgbPixel ? row[i - kBytesPerRgbPixel] : 0;
    const int upLeft = i >= kBytesPerRgbPixel ? previous[i - kBytesPerRgbPixel] : 0;
    out[i] = static_cast<std::uint8_t>(row[i] - Predicted(filter, left, previous[i], upLeft));
  }
}

// The bytes' sum as signed values: the smaller, the better the row compresses (the choice
// libpng makes by default).
std::uint64_t SignedSum(const std::uint8_t* bytes, std::size_t size) {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < size; ++i) sum += bytes[i] < 128 ? bytes[i] : 256 - bytes[i];
  return sum;
}

// The image's rows as PNG image data before compression: each row its filter's number, then
// its filtered RGB bytes.
std::vector<std::uint8_t> FilteredRows(const Image& img) {
  const std::size_t width = static_cast<std::size_t>(img.width), stride = width * kBytesPerRgbPixel;
  std::vector<std::uint8_t> previous(stride, 0), row(stride), trial(stride), best(stride);
  std::vector<std::uint8_t> rows;
  rows.reserve((stride + 1) * static_cast<std::size_t>(img.height));
  for (std::size_t y = 0; y < static_cast<std::size_t>(img.height); ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      const Pixel p = img.pixels[y * width + x];
      row[x * 3] = static_cast<std::uint8_t>(p >> 16);
      row[x * 3 + 1] = static_cast<std::uint8_t>(p >> 8);
      row[x * 3 + 2] = static_cast<std::uint8_t>(p);
    }
    Filter bestFilter = kNone;
    std::uint64_t bestSum = std::numeric_limits<std::uint64_t>::max();
    for (Filter filter : {kNone, kSub, kUp, kAverage, kPaeth}) {
      FilterRow(filter, row.data(), previous.data(), stride, trial.data());
      const std::uint64_t sum = SignedSum(trial.data(), stride);
      if (sum < bestSum) {
        bestSum = sum;
        bestFilter = filter;
        best.swap(trial);
      }
    }
    rows.push_back(bestFilter);
    rows.insert(rows.end(), best.begin(), best.end());
    previous.swap(row);
  }
  return rows;
}

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A chunk: its length, its type, its data and the CRC of type and data.
void PutChunk(std::vector<std::uint8_t>& out, const char (&type)[5], const std::vector<std::uint8_t>& data) {
  PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutBigEndian(out, Crc32(out.data() + typeAt, out.size() - typeAt, 0));
}

}  // namespace

void WritePng(const std::string& path, const Image& img) {
  if (img.width <= 0 || img.height <= 0 ||
      img.pixels.size() < static_cast<std::size_t>(img.width) * static_cast<std::size_t>(img.height)) {
    throw Failure("cannot write " + path + ": the image is empty");
  }
  std::vector<std::uint8_t> imageData;
  try {
    imageData = CompressPngRows(FilteredRows(img));
  } catch (const Failure& failure) {
    throw Failure("cannot write " + path + ": " + failure.what());
  }
  if (imageData.size() > kLargestChunk) throw Failure("cannot write " + path + ": the image is too large");

  std::vector<std::uint8_t> header;
  PutBigEndian(header, static_cast<std::uint32_t>(img.width));
  PutBigEndian(header, static_cast<std::uint32_t>(img.height));
  // 8 bits a sample, RGB, deflate, adaptive filtering, no interlace.
  header.insert(header.end(), {8, 2, 0, 0, 0});

  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  png.reserve(imageData.size() + 64);
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", imageData);
  PutChunk(png, "IEND", {});

  FinishedFile file(path);
  file.Write(png.data(), png.size());
  file.Commit();
}

}  // namespace stackel
