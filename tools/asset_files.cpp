// Byte-level writers for BMP and WAV, little-endian throughout as both formats require.
#include "asset_files.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace assets {
namespace {

// Turns pixel and sample arrays into BMP and WAV files, and reads such BMPs back. Both writers
// assemble the whole file in a ByteWriter and touch the disk only in SaveTo, so the sizes in the
// headers are computed before any data is appended. WriteBmp and ReadBmp share the row padding,
// the bottom-up order and the header positions; a layout change in one must be matched in the
// other.
constexpr int kBmpFileHeaderSize = 14;
constexpr int kBmpInfoHeaderSize = 40;
constexpr int kBmpBitsPerPixel = 24;
constexpr int kWavBitsPerSample = 16;

class ByteWriter {
 public:
  void U16(std::uint32_t v) {
    bytes_.push_back(static_cast<char>(v & 0xFF));
    bytes_.push_back(static_cast<char>((v >> 8) & 0xFF));
  }
  void U32(std::uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  // The array size admits four characters plus the terminating NUL, which is not copied.
  void Tag(const char (&tag)[5]) { bytes_.insert(bytes_.end(), tag, tag + 4); }
  void Byte(std::uint8_t v) { bytes_.push_back(static_cast<char>(v)); }
  void SaveTo(const std::string& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes_.data(), static_cast<std::streamsize>(bytes_.size()));
    // A failed open leaves the stream in a failed state too, so this check also covers it.
    if (!out) throw std::runtime_error("cannot write " + path);
  }

 private:
  std::vector<char> bytes_;
};

// Rounds a row up to a multiple of 4 bytes: width 5 needs 15, giving a stride of 16.
int RowStride(int width) { return (width * 3 + 3) & ~3; }

std::uint32_t ReadU32(const std::vector<std::uint8_t>& b, std::size_t at) {
  // The top byte is cast first because shifting it as a promoted int could reach the sign bit.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

}  // namespace

void WriteBmp(const std::string& path, const RgbImage& image) {
  const int stride = RowStride(image.width);
  const std::uint32_t pixelBytes = static_cast<std::uint32_t>(stride) * image.height;
  const std::uint32_t offset = kBmpFileHeaderSize + kBmpInfoHeaderSize;
  ByteWriter file;
  file.Byte('B');
  file.Byte('M');
  file.U32(offset + pixelBytes);
  file.U32(0);  // reserved
  file.U32(offset);
  file.U32(kBmpInfoHeaderSize);
  file.U32(static_cast<std::uint32_t>(image.width));
  file.U32(static_cast<std::uint32_t>(image.height));  // positive: bottom-up
  file.U16(1);                                         // planes
  file.U16(kBmpBitsPerPixel);
  file.U32(0);  // BI_RGB
  file.U32(pixelBytes);
  file.U32(2835);  // 72 dpi, in pixels per metre
  file.U32(2835);
  file.U32(0);
  file.U32(0);
  for (int y = image.height - 1; y >= 0; --y) {
    const std::uint32_t* row = image.pixels.data() + static_cast<std::size_t>(y) * image.width;
    for (int x = 0; x < image.width; ++x) {
      // Pixels hold red in bits 16-23 and blue in the lowest byte; BMP wants blue first.
      file.Byte(row[x] & 0xFF);
      file.Byte((row[x] >> 8) & 0xFF);
      file.Byte((row[x] >> 16) & 0xFF);
    }
    for (int pad = image.width * 3; pad < stride; ++pad) file.Byte(0);
  }
  file.SaveTo(path);
}

RgbImage ReadBmp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < kBmpFileHeaderSize + kBmpInfoHeaderSize || bytes[0] != 'B' || bytes[1] != 'M')
    throw std::runtime_error("not a BMP: " + path);
  RgbImage image;
  // Width, height and pixel offset sit at bytes 18, 22 and 10, as WriteBmp lays them out.
  image.width = static_cast<int>(ReadU32(bytes, 18));
  image.height = static_cast<int>(ReadU32(bytes, 22));
  const std::uint32_t offset = ReadU32(bytes, 10);
  const int stride = RowStride(image.width);
  if (bytes.size() < offset + static_cast<std::size_t>(stride) * image.height)
    throw std::runtime_error("truncated BMP: " + path);
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* row = bytes.data() + offset + static_cast<std::size_t>(image.height - 1 - y) * stride;
    for (int x = 0; x < image.width; ++x) {
      image.pixels[static_cast<std::size_t>(y) * image.width + x] =
          (row[3 * x + 2] << 16) | (row[3 * x + 1] << 8) | row[3 * x];
    }
  }
  return image;
}

void WriteMonoWav(const std::string& path, int sampleRate, const std::vector<double>& samples) {
  constexpr int kChannels = 1;
  constexpr int kBlockAlign = kChannels * kWavBitsPerSample / 8;
  const auto dataBytes = static_cast<std::uint32_t>(samples.size() * kBlockAlign);
  ByteWriter out;
  out.Tag("RIFF");
  // Counts what follows this field: the WAVE tag, the fmt header and body, the data header and the
  // samples. 100 samples give 236.
  out.U32(4 + 8 + 16 + 8 + dataBytes);
  out.Tag("WAVE");
  out.Tag("fmt ");
  out.U32(16);
  out.U16(1);  // PCM
  out.U16(kChannels);
  out.U32(static_cast<std::uint32_t>(sampleRate));
  out.U32(static_cast<std::uint32_t>(sampleRate * kBlockAlign));
  out.U16(kBlockAlign);
  out.U16(kWavBitsPerSample);
  out.Tag("data");
  out.U32(dataBytes);
  for (double s : samples) {
    // Clamping keeps the scaled value within ±32767; 1.5 would otherwise become 49151, beyond 16
    // bits.
    const double clipped = std::clamp(s, -1.0, 1.0);
    const auto value = static_cast<std::int16_t>(std::lround(clipped * 32767.0));
    out.U16(static_cast<std::uint16_t>(value));
  }
  out.SaveTo(path);
}

}  // namespace assets
