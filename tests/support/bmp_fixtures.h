// A small BMP encoder for tests: writes an image in any of the layouts the loader reads
// (1/4/8-bit palettes, full or short; 16 and 32 bits with any masks; 24 bits; RLE4 and RLE8;
// bottom-up or top-down; core, info, V2, V3, V4 and V5 headers), plus byte patching helpers.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "platform/base/pixels.h"

namespace stackel::testing {

enum class BmpHeader { kCore, kInfo, kV2, kV3, kV4, kV5 };
enum class BmpCoding { kPlain, kBitFields, kRunLength };

struct BmpVariant {
  int bitsPerPixel = 24;
  BmpHeader header = BmpHeader::kInfo;
  BmpCoding coding = BmpCoding::kPlain;
  bool topDown = false;
  // Channel masks (red, green, blue) for 16 and 32 bits; zero means the default layout.
  std::array<std::uint32_t, 3> masks{};
  // Bits set in every 16- or 32-bit pixel outside the masks, as an alpha channel would be.
  std::uint32_t extraBits = 0;
  // Palette entries written; 0 writes the full palette for the bit count.
  int paletteSize = 0;
};

// Where the fields of the file and info headers sit, for tests that corrupt them.
constexpr std::size_t kBmpDataOffsetAt = 10;
constexpr std::size_t kBmpHeaderSizeAt = 14;
constexpr std::size_t kBmpWidthAt = 18;
constexpr std::size_t kBmpHeightAt = 22;
constexpr std::size_t kBmpBitCountAt = 28;
constexpr std::size_t kBmpCompressionAt = 30;
constexpr std::size_t kBmpColoursUsedAt = 46;
constexpr std::size_t kBmpInfoMasksAt = 54;

inline void PutLe(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value, int size = 4) {
  for (int i = 0; i < size; ++i) bytes.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

namespace detail {

inline void Append(std::vector<std::uint8_t>& bytes, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

inline std::uint32_t HeaderSize(BmpHeader header) {
  switch (header) {
    case BmpHeader::kCore:
      return 12;
    case BmpHeader::kInfo:
      return 40;
    case BmpHeader::kV2:
      return 52;
    case BmpHeader::kV3:
      return 56;
    case BmpHeader::kV4:
      return 108;
    case BmpHeader::kV5:
      return 124;
  }
  return 0;
}

inline std::array<std::uint32_t, 3> Masks(const BmpVariant& v) {
  if (v.masks != std::array<std::uint32_t, 3>{}) return v.masks;
  if (v.bitsPerPixel == 16) return {0x7C00, 0x03E0, 0x001F};
  return {0xFF0000, 0x00FF00, 0x0000FF};
}

inline std::uint32_t Compression(const BmpVariant& v) {
  if (v.coding == BmpCoding::kBitFields) return 3;
  if (v.coding == BmpCoding::kRunLength) return v.bitsPerPixel == 8 ? 1 : 2;
  return 0;
}

// Narrows an 8-bit channel to the mask's width, rounding, and puts it in place.
inline std::uint32_t PackChannel(std::uint32_t channel, std::uint32_t mask) {
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  std::uint64_t full = mask >> shift;
  return static_cast<std::uint32_t>((channel * full + 127) / 255) << shift;
}

// RLE in file row order. Black pixels are left unwritten (the loader leaves them black): a
// jump inside a row or across rows, an end of line, or the end of the bitmap.
inline std::vector<std::uint8_t> RunLengthData(const std::vector<std::vector<int>>& rows,
                                               const std::vector<bool>& black, bool fourBit) {
  std::vector<std::uint8_t> out;
  const int height = static_cast<int>(rows.size());
  const int width = static_cast<int>(rows[0].size());
  auto isBlack = [&](int r, int x) { return black[r * width + x]; };
  auto emit = [&](std::initializer_list<int> values) {
    for (int b : values) out.push_back(static_cast<std::uint8_t>(b));
  };
  auto jump = [&](int dx, int dy) {
    while (dx > 0 || dy > 0) {
      int stepX = dx < 255 ? dx : 255, stepY = dy < 255 ? dy : 255;
      emit({0, 2, stepX, stepY});
      dx -= stepX;
      dy -= stepY;
    }
  };
  auto literal = [&](const std::vector<int>& indices) {
    emit({0, static_cast<int>(indices.size())});
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < indices.size(); i += fourBit ? 2 : 1, ++bytes) {
      int next = fourBit && i + 1 < indices.size() ? indices[i + 1] : 0;
      out.push_back(static_cast<std::uint8_t>(fourBit ? (indices[i] << 4) | next : indices[i]));
    }
    if (bytes % 2 != 0) out.push_back(0);
  };
  int r = 0, x = 0;
  while (r < height) {
    if (x == width) {
      if (r == height - 1) break;
      emit({0, 0});
      ++r;
      x = 0;
      continue;
    }
    if (isBlack(r, x)) {
      int r2 = r, x2 = x;
      while (r2 < height && isBlack(r2, x2)) {
        if (++x2 == width) x2 = 0, ++r2;
      }
      if (r2 == height) break;
      if (x2 >= x) {
        jump(x2 - x, r2 - r);
      } else {
        emit({0, 0});
        jump(x2, r2 - r - 1);
      }
      r = r2;
      x = x2;
      continue;
    }
    // A stretch of written pixels: repeats as runs, three or more singles as a literal.
    std::vector<int> singles;
    auto flushSingles = [&] {
      if (singles.size() >= 3) {
        literal(singles);
      } else {
        for (int i : singles) emit({1, fourBit ? (i << 4) | i : i});
      }
      singles.clear();
    };
    while (x < width && !isBlack(r, x)) {
      int run = 1;
      while (x + run < width && run < 255 && !isBlack(r, x + run) && rows[r][x + run] == rows[r][x]) {
        ++run;
      }
      if (run >= 2) {
        flushSingles();
        int i = rows[r][x];
        emit({run, fourBit ? (i << 4) | i : i});
      } else {
        singles.push_back(rows[r][x]);
      }
      x += run;
    }
    flushSingles();
  }
  emit({0, 1});
  return out;
}

}  // namespace detail

// Lays out a whole file from ready-made pixel data, for fixtures that need a stream the
// encoder would never write.
inline std::vector<std::uint8_t> BmpWithPixelData(const BmpVariant& v, int width, int height,
                                                  const std::vector<Pixel>& palette,
                                                  const std::vector<std::uint8_t>& data) {
  const bool core = v.header == BmpHeader::kCore;
  const std::uint32_t headerSize = detail::HeaderSize(v.header);
  const bool masksAfterHeader = v.header == BmpHeader::kInfo && v.coding == BmpCoding::kBitFields;
  const std::uint32_t paletteBytes = static_cast<std::uint32_t>(palette.size()) * (core ? 3 : 4);
  const std::uint32_t dataOffset = 14 + headerSize + (masksAfterHeader ? 12 : 0) + paletteBytes;
  const auto masks = detail::Masks(v);

  std::vector<std::uint8_t> bytes{'B', 'M'};
  detail::Append(bytes, dataOffset + static_cast<std::uint32_t>(data.size()), 4);
  detail::Append(bytes, 0, 4);
  detail::Append(bytes, dataOffset, 4);
  detail::Append(bytes, headerSize, 4);
  if (core) {
    detail::Append(bytes, width, 2);
    detail::Append(bytes, height, 2);
    detail::Append(bytes, 1, 2);
    detail::Append(bytes, v.bitsPerPixel, 2);
  } else {
    detail::Append(bytes, static_cast<std::uint32_t>(width), 4);
    detail::Append(bytes, static_cast<std::uint32_t>(v.topDown ? -height : height), 4);
    detail::Append(bytes, 1, 2);
    detail::Append(bytes, v.bitsPerPixel, 2);
    detail::Append(bytes, detail::Compression(v), 4);
    detail::Append(bytes, static_cast<std::uint32_t>(data.size()), 4);
    detail::Append(bytes, 2835, 4);  // 72 dots per inch, as editors write
    detail::Append(bytes, 2835, 4);
    detail::Append(bytes, v.paletteSize > 0 ? v.paletteSize : 0, 4);
    detail::Append(bytes, 0, 4);
    if (headerSize > 40 || masksAfterHeader) {
      for (std::uint32_t mask : masks) detail::Append(bytes, mask, 4);
    }
    if (headerSize > 52) detail::Append(bytes, v.extraBits, 4);  // the alpha mask
    // Colour space, end points, gamma and the V5 fields: zero beyond the sRGB tag.
    if (headerSize > 56) detail::Append(bytes, 0x73524742, 4);
    while (bytes.size() < 14 + headerSize) bytes.push_back(0);
  }
  for (Pixel colour : palette) {
    bytes.push_back(static_cast<std::uint8_t>(colour));
    bytes.push_back(static_cast<std::uint8_t>(colour >> 8));
    bytes.push_back(static_cast<std::uint8_t>(colour >> 16));
    if (!core) bytes.push_back(0);
  }
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

// Encodes img in the variant's layout; palettes hold the image's colours in order of first
// appearance, padded with an unused colour to the full size unless a short size is asked for.
inline std::vector<std::uint8_t> EncodeBmp(const Image& img, const BmpVariant& v) {
  const int bpp = v.bitsPerPixel;
  std::vector<Pixel> palette;
  std::vector<std::vector<int>> rows(img.height, std::vector<int>(img.width, 0));
  std::vector<bool> black(static_cast<std::size_t>(img.width) * img.height);
  for (int fileRow = 0; fileRow < img.height; ++fileRow) {
    int y = v.topDown ? fileRow : img.height - 1 - fileRow;
    for (int x = 0; x < img.width; ++x) {
      Pixel p = img.At(x, y);
      black[fileRow * img.width + x] = p == 0;
      if (bpp > 8) continue;
      std::size_t index = 0;
      while (index < palette.size() && palette[index] != p) ++index;
      if (index == palette.size()) palette.push_back(p);
      rows[fileRow][x] = static_cast<int>(index);
    }
  }
  if (bpp <= 8) {
    std::size_t capacity = std::size_t{1} << bpp;
    if (palette.size() > capacity) throw std::logic_error("too many colours for the palette");
    std::size_t size = v.paletteSize > 0 ? static_cast<std::size_t>(v.paletteSize) : capacity;
    if (palette.size() > size) throw std::logic_error("short palette lacks image colours");
    palette.resize(size, 0x123456);
  }

  std::vector<std::uint8_t> data;
  if (v.coding == BmpCoding::kRunLength) {
    data = detail::RunLengthData(rows, black, bpp == 4);
  } else {
    const std::size_t stride = (static_cast<std::size_t>(img.width) * bpp + 31) / 32 * 4;
    const auto masks = detail::Masks(v);
    for (int fileRow = 0; fileRow < img.height; ++fileRow) {
      std::vector<std::uint8_t> row(stride, 0);
      int y = v.topDown ? fileRow : img.height - 1 - fileRow;
      for (int x = 0; x < img.width; ++x) {
        Pixel p = img.At(x, y);
        int index = rows[fileRow][x];
        if (bpp < 8) {
          int perByte = 8 / bpp;
          int shift = 8 - bpp * (x % perByte + 1);
          row[x / perByte] |= static_cast<std::uint8_t>(index << shift);
        } else if (bpp == 8) {
          row[x] = static_cast<std::uint8_t>(index);
        } else if (bpp == 24) {
          row[3 * x] = static_cast<std::uint8_t>(p);
          row[3 * x + 1] = static_cast<std::uint8_t>(p >> 8);
          row[3 * x + 2] = static_cast<std::uint8_t>(p >> 16);
        } else {
          std::uint32_t packed = detail::PackChannel((p >> 16) & 0xFF, masks[0]) |
                                 detail::PackChannel((p >> 8) & 0xFF, masks[1]) |
                                 detail::PackChannel(p & 0xFF, masks[2]) | v.extraBits;
          for (int i = 0; i < bpp / 8; ++i) {
            row[bpp / 8 * x + i] = static_cast<std::uint8_t>(packed >> (8 * i));
          }
        }
      }
      data.insert(data.end(), row.begin(), row.end());
    }
  }
  return BmpWithPixelData(v, img.width, img.height, palette, data);
}

}  // namespace stackel::testing
