// The generator's own file formats: 24-bit bottom-up BMP (written, and read back for the
// contact sheet) and 16-bit PCM mono WAV. Only the variants the generator itself produces.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace assets {

// An opaque picture, pixels 0x00RRGGBB, rows top to bottom.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

// Writes a BMP with BITMAPINFOHEADER, 24 bits per pixel, uncompressed, rows bottom-up and
// padded to four bytes.
void WriteBmp(const std::string& path, const RgbImage& image);

// Reads back a BMP written by WriteBmp; throws std::runtime_error for anything else.
RgbImage ReadBmp(const std::string& path);

// Writes samples in -1..1 as 16-bit PCM mono; values outside are clipped.
void WriteMonoWav(const std::string& path, int sampleRate, const std::vector<double>& samples);

}  // namespace assets
