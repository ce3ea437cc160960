// The BMP loader: parses the file and info headers of every version, then decodes the
// palette, bit-field, plain and run-length pixel layouts into 0x00RRGGBB images. Every size is
// checked against the file's own bytes before anything is allocated or read.
#include "platform/formats/bmp.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "platform/base/failure.h"
#include "platform/formats/asset_file.h"

namespace stackel {
namespace {

// Offsets in this file count from the start of the file, so this is also where the info header
// begins. The header sizes after it are the values ReadHeaders accepts as that header's own
// length; any other is refused.
constexpr std::uint64_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kV2HeaderSize = 52;
constexpr std::uint32_t kV3HeaderSize = 56;
constexpr std::uint32_t kV4HeaderSize = 108;
constexpr std::uint32_t kV5HeaderSize = 124;

// CheckCompression rules on these. JPEG and PNG are named only so that the refusal can say which
// it was.
constexpr std::uint32_t kCompressionRgb = 0;
constexpr std::uint32_t kCompressionRle8 = 1;
constexpr std::uint32_t kCompressionRle4 = 2;
constexpr std::uint32_t kCompressionBitFields = 3;
constexpr std::uint32_t kCompressionJpeg = 4;
constexpr std::uint32_t kCompressionPng = 5;
constexpr std::uint32_t kCompressionAlphaBitFields = 6;

// Larger pictures than these (and than kMaxBmpPixels in all) are refused before any
// allocation.
constexpr std::int64_t kMaxSide = 16384;
// A single end-of-bitmap escape leaves a run-length picture of any size black, so its header
// alone would ask for the memory. A run pair lays down at most 255 pixels and encoders leave
// far fewer than this many pixels to each byte of data; beyond it the picture is refused.
constexpr std::uint64_t kRunLengthPixelsPerDataByte = 4096;

// Where one colour channel lies in a 16- or 32-bit pixel: its mask, its lowest bit and its width.
// A width of 0 means the picture lacks the channel, which then decodes as 0.
struct BitField {
  std::uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
};

// What ReadHeaders learns and the decoders rely on. Once it returns, both sides are positive and
// within the limits, and the file's sign of the height survives only in topDown. The sides are
// 64-bit so that negating or multiplying them cannot overflow.
struct BmpLayout {
  std::int64_t width = 0;
  std::int64_t height = 0;
  bool topDown = false;
  int bitsPerPixel = 0;
  std::uint32_t compression = kCompressionRgb;
  // Set only for 16 and 32 bits per pixel.
  std::array<std::uint32_t, 3> masks{};  // red, green, blue
  std::vector<Pixel> palette;
  std::uint64_t dataOffset = 0;
};

// Reads size bytes (at most 4), lowest first: 34 12 gives 0x1234. There is no bounds check here,
// so the caller must have proved that at + size lies within the file.
std::uint32_t ReadLe(std::span<const std::uint8_t> bytes, std::uint64_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = (value << 8) | bytes[at + i];
  return value;
}

std::int32_t ReadLeSigned(std::span<const std::uint8_t> bytes, std::uint64_t at) {
  return static_cast<std::int32_t>(ReadLe(bytes, at, 4));
}

[[noreturn]] void Fail(const std::string& reason) { throw Failure(reason); }

// Splits a mask into shift and width: 0x07E0 has shift 5, leaves 0x3F and so is 6 bits wide. A
// zero mask is accepted as an absent channel.
BitField MakeBitField(std::uint32_t mask, int bitsPerPixel) {
  BitField field;
  if (mask == 0) return field;
  // Shifting a 32-bit value by 32 is undefined, so the width is tested first; at 32 bits every
  // mask fits.
  if (bitsPerPixel < 32 && (mask >> bitsPerPixel) != 0) Fail("bit field mask wider than the pixel");
  field.mask = mask;
  field.shift = std::countr_zero(mask);
  std::uint32_t shifted = mask >> field.shift;
  field.bits = std::popcount(shifted);
  // Adding 1 to an unbroken run of ones clears them all, so 0x3F & 0x40 is 0, while a mask with a
  // hole, 5 & 6, leaves 4. A full 32-bit mask wraps to 0 and passes.
  if ((shifted & (shifted + 1)) != 0) Fail("bit field mask is not contiguous");
  return field;
}

// Widens a channel of any width to 8 bits, rounding, so that full scale stays 255.
std::uint32_t ExpandChannel(std::uint32_t raw, const BitField& field) {
  if (field.bits == 0) return 0;
  // 64 bits, because a channel may be up to 32 bits wide and is multiplied by 255. With 5 bits, 16
  // becomes (16 * 255 + 15) / 31 = 132 and 31 becomes 255.
  std::uint64_t value = (raw & field.mask) >> field.shift;
  std::uint64_t full = (std::uint64_t{1} << field.bits) - 1;
  return static_cast<std::uint32_t>((value * 255 + full / 2) / full);
}

void ReadPalette(std::span<const std::uint8_t> bytes, std::uint64_t at, std::uint64_t entries, int entrySize,
                 BmpLayout& layout) {
  // Checked before the resize. Callers ask for at most 256 entries, so the sum cannot overflow.
  if (at + entries * entrySize > bytes.size()) Fail("truncated palette");
  layout.palette.resize(entries);
  for (std::uint64_t i = 0; i < entries; ++i) {
    std::uint64_t p = at + i * entrySize;
    // Entries are stored blue, green, red; the fourth byte of a 4-byte entry is ignored.
    layout.palette[i] = (Pixel{bytes[p + 2]} << 16) | (Pixel{bytes[p + 1]} << 8) | bytes[p];
  }
}

// Refuses any pairing of compression and bit count that the decoders do not handle, so they can
// switch on the bit count without a failure case. The plain and bit-field cases return early; only
// the run-length cases break out to the top-down test at the end.
void CheckCompression(const BmpLayout& layout) {
  switch (layout.compression) {
    case kCompressionRgb:
      if (layout.bitsPerPixel == 1 || layout.bitsPerPixel == 4 || layout.bitsPerPixel == 8 ||
          layout.bitsPerPixel == 16 || layout.bitsPerPixel == 24 || layout.bitsPerPixel == 32) {
        return;
      }
      Fail("unsupported bit count " + std::to_string(layout.bitsPerPixel));
    case kCompressionRle8:
      if (layout.bitsPerPixel != 8) Fail("RLE8 needs 8 bits per pixel");
      break;
    case kCompressionRle4:
      if (layout.bitsPerPixel != 4) Fail("RLE4 needs 4 bits per pixel");
      break;
    case kCompressionBitFields:
    case kCompressionAlphaBitFields:
      if (layout.bitsPerPixel != 16 && layout.bitsPerPixel != 32) {
        Fail("bit fields need 16 or 32 bits per pixel");
      }
      return;
    case kCompressionJpeg:
      Fail("embedded JPEG images are not supported");
    case kCompressionPng:
      Fail("embedded PNG images are not supported");
    default:
      Fail("unknown compression " + std::to_string(layout.compression));
  }
  if (layout.topDown) Fail("run-length bitmaps cannot be top-down");
}

BmpLayout ReadHeaders(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') Fail("not a BMP file (bad magic)");
  // The extra 4 bytes are the info header's own size, read just below.
  if (bytes.size() < kFileHeaderSize + 4) Fail("truncated header");
  BmpLayout layout;
  layout.dataOffset = ReadLe(bytes, 10, 4);
  std::uint32_t headerSize = ReadLe(bytes, kFileHeaderSize, 4);
  if (headerSize != kCoreHeaderSize && headerSize != kInfoHeaderSize && headerSize != kV2HeaderSize &&
      headerSize != kV3HeaderSize && headerSize != kV4HeaderSize && headerSize != kV5HeaderSize) {
    Fail("unsupported header size " + std::to_string(headerSize));
  }
  const std::uint64_t h = kFileHeaderSize;
  std::uint64_t headerEnd = h + headerSize;
  // From here on the fixed fields of the header can be read without further checks, since each
  // accepted size covers the fields its branch reads.
  if (headerEnd > bytes.size()) Fail("truncated header");

  std::uint64_t paletteEntries = 0;
  int paletteEntrySize = 4;
  if (headerSize == kCoreHeaderSize) {
    // Core headers hold unsigned 16-bit sides, so they cannot express a top-down picture, and they
    // have no compression field, so the default stands.
    layout.width = ReadLe(bytes, h + 4, 2);
    layout.height = ReadLe(bytes, h + 6, 2);
    layout.bitsPerPixel = static_cast<int>(ReadLe(bytes, h + 10, 2));
    paletteEntrySize = 3;
    if (layout.bitsPerPixel <= 8) {
      // Core headers carry no colour count; some writers store fewer than the full palette,
      // which shows in where the pixels begin.
      paletteEntries = std::uint64_t{1} << layout.bitsPerPixel;
      if (layout.dataOffset >= headerEnd) {
        // With 8 bits and pixels at offset 74, (74 - 26) / 3 gives 16 entries instead of 256.
        paletteEntries = std::min(paletteEntries, (layout.dataOffset - headerEnd) / 3);
      }
    }
  } else {
    layout.width = ReadLeSigned(bytes, h + 4);
    layout.height = ReadLeSigned(bytes, h + 8);
    layout.bitsPerPixel = static_cast<int>(ReadLe(bytes, h + 14, 2));
    layout.compression = ReadLe(bytes, h + 16, 4);
    std::uint32_t coloursUsed = ReadLe(bytes, h + 32, 4);
    if (layout.bitsPerPixel <= 8) {
      std::uint64_t full = std::uint64_t{1} << std::min(layout.bitsPerPixel, 8);
      // Zero means the full palette. A larger count is capped, as no index could reach the extra
      // entries: 300 colours at 4 bits become 16.
      paletteEntries = coloursUsed == 0 ? full : std::min<std::uint64_t>(coloursUsed, full);
    }
  }
  if (layout.height < 0) {
    layout.topDown = true;
    // The most negative 32-bit height becomes 2147483648 here without overflow and is then refused
    // by the side limit.
    layout.height = -layout.height;
  }
  if (layout.width <= 0 || layout.height <= 0) {
    Fail("bad size " + std::to_string(layout.width) + "x" + std::to_string(layout.height));
  }
  // Later casts of the sides to int depend on this. 2048x2048 is exactly at the pixel limit and
  // passes.
  if (layout.width > kMaxSide || layout.height > kMaxSide || layout.width * layout.height > kMaxBmpPixels) {
    Fail("size " + std::to_string(layout.width) + "x" + std::to_string(layout.height) + " is past the limit");
  }
  CheckCompression(layout);

  // Bit-field masks sit in the header from version 2 on, and right after a 40-byte header.
  std::uint64_t paletteAt = headerEnd;
  bool bitFields =
      layout.compression == kCompressionBitFields || layout.compression == kCompressionAlphaBitFields;
  // The layouts used when the file gives no masks: 5-5-5 for 16 bits, one byte a channel for 32.
  if (layout.bitsPerPixel == 16) layout.masks = {0x7C00, 0x03E0, 0x001F};
  if (layout.bitsPerPixel == 32) layout.masks = {0xFF0000, 0x00FF00, 0x0000FF};
  if (bitFields) {
    // Offset 54 in both cases: inside a longer header, or just after a 40-byte one. In the latter
    // the masks lie past headerEnd, so their end needs its own check; a fourth mask is counted
    // there but never read.
    std::uint64_t masksAt = h + kInfoHeaderSize;
    if (headerSize == kInfoHeaderSize) {
      paletteAt += layout.compression == kCompressionAlphaBitFields ? 16 : 12;
      if (paletteAt > bytes.size()) Fail("truncated bit field masks");
    }
    for (int i = 0; i < 3; ++i) layout.masks[i] = ReadLe(bytes, masksAt + 4 * static_cast<std::size_t>(i), 4);
  }
  if (layout.dataOffset < headerEnd) Fail("pixel data offset points into the header");
  if (paletteEntries > 0) {
    ReadPalette(bytes, paletteAt, paletteEntries, paletteEntrySize, layout);
  }
  // Happens with a core header whose pixels begin right after it, which leaves room for no
  // entries.
  if (layout.bitsPerPixel <= 8 && layout.palette.empty()) Fail("missing palette");
  return layout;
}

[[noreturn]] void FailIndex(std::uint32_t index, std::size_t paletteSize) {
  Fail("palette index " + std::to_string(index) + " is past the palette of " + std::to_string(paletteSize) +
       " colours");
}

// Each index is checked because a palette may be shorter than the bit count allows: with 16
// colours at 8 bits, index 16 throws.
Pixel PaletteColour(const BmpLayout& layout, std::uint32_t index) {
  if (index >= layout.palette.size()) FailIndex(index, layout.palette.size());
  return layout.palette[index];
}

// Files usually store the bottom row first: with height 10, file row 0 is image row 9.
std::int64_t ImageRow(const BmpLayout& layout, std::int64_t fileRow) {
  return layout.topDown ? fileRow : layout.height - 1 - fileRow;
}

// Reads rows without bounds checks; DecodeBmp has already proved that they lie within the file.
void DecodeUncompressed(std::span<const std::uint8_t> bytes, const BmpLayout& layout, Image& img) {
  const std::int64_t width = layout.width;
  const int bpp = layout.bitsPerPixel;
  std::array<BitField, 3> fields{};
  if (bpp == 16 || bpp == 32) {
    for (int i = 0; i < 3; ++i) fields[i] = MakeBitField(layout.masks[i], bpp);
  }
  // Rows are padded to 4 bytes: 5 pixels of 24 bits are 15 bytes in a stride of 16. DecodeBmp's
  // size check must use the same formula.
  const std::uint64_t stride = static_cast<std::uint64_t>((width * bpp + 31) / 32) * 4;
  for (std::int64_t fileRow = 0; fileRow < layout.height; ++fileRow) {
    const std::uint8_t* row = bytes.data() + layout.dataOffset + fileRow * stride;
    Pixel* out = img.Row(static_cast<int>(ImageRow(layout, fileRow)));
    for (std::int64_t x = 0; x < width; ++x) {
      switch (bpp) {
        case 1:
          // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted by 5.
          out[x] = PaletteColour(layout, (row[x >> 3] >> (7 - (x & 7))) & 1);
          break;
        case 4:
          out[x] = PaletteColour(layout, (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF);
          break;
        case 8:
          out[x] = PaletteColour(layout, row[x]);
          break;
        case 24:
          out[x] = (Pixel{row[3 * x + 2]} << 16) | (Pixel{row[3 * x + 1]} << 8) | row[3 * x];
          break;
        default: {
          // ReadLe takes an offset into the file, so the row pointer is turned back into one.
          std::uint32_t raw = bpp == 16 ? ReadLe(bytes, row - bytes.data() + 2 * x, 2)
                                        : ReadLe(bytes, row - bytes.data() + 4 * x, 4);
          out[x] = (ExpandChannel(raw, fields[0]) << 16) | (ExpandChannel(raw, fields[1]) << 8) |
                   ExpandChannel(raw, fields[2]);
        }
      }
    }
  }
}

// Run-length data: pairs of count and value, or an escape (count 0) for end of line, end of
// bitmap, a jump, or a literal stretch padded to a 16-bit boundary. Pixels past the right
// edge are dropped, and a jump past the top ends the picture; pixels never written stay black.
void DecodeRunLength(std::span<const std::uint8_t> bytes, const BmpLayout& layout, Image& img) {
  const bool fourBit = layout.compression == kCompressionRle4;
  std::uint64_t at = layout.dataOffset;
  std::int64_t x = 0;
  std::int64_t fileRow = 0;
  // The colour is looked up before the edge test, so a bad index fails even for a pixel that would
  // be dropped. x advances either way.
  auto put = [&](std::uint32_t index) {
    Pixel colour = PaletteColour(layout, index);
    if (x < layout.width && fileRow < layout.height) {
      img.At(static_cast<int>(x), static_cast<int>(ImageRow(layout, fileRow))) = colour;
    }
    ++x;
  };
  auto need = [&](std::uint64_t count) {
    if (at + count > bytes.size()) Fail("truncated pixel data");
  };
  // Filling the last row does not end the loop; that takes an end-of-line, end-of-bitmap or jump
  // escape. Data that stops without one fails as truncated.
  while (fileRow < layout.height) {
    need(2);
    std::uint32_t count = bytes[at];
    std::uint32_t value = bytes[at + 1];
    at += 2;
    if (count > 0) {
      for (std::uint32_t i = 0; i < count; ++i) {
        // In 4-bit data the two halves of the value alternate, high first: count 3 with 0x1A gives
        // 1, 10, 1.
        put(fourBit ? ((i & 1) ? value & 0xF : value >> 4) : value);
      }
    } else if (value == 0) {
      x = 0;
      ++fileRow;
    } else if (value == 1) {
      return;
    } else if (value == 2) {
      need(2);
      // Both distances are unsigned, so a jump moves only right and on to later file rows.
      x += bytes[at];
      fileRow += bytes[at + 1];
      at += 2;
    } else {
      // A literal stretch has at least 3 pixels, since 0 to 2 are the other escapes. Five 4-bit
      // pixels take 3 bytes, padded to 4.
      std::uint64_t dataBytes = fourBit ? (value + 1) / 2 : value;
      std::uint64_t padded = (dataBytes + 1) & ~std::uint64_t{1};
      need(padded);
      for (std::uint32_t i = 0; i < value; ++i) {
        std::uint8_t b = bytes[at + (fourBit ? i / 2 : i)];
        put(fourBit ? ((i & 1) ? b & 0xF : b >> 4) : b);
      }
      at += padded;
    }
  }
}

}  // namespace

// Reads the headers, proves that the data can fill the picture, and only then allocates the image
// and hands it to one of the two decoders.
Image DecodeBmp(std::span<const std::uint8_t> bytes) {
  BmpLayout layout = ReadHeaders(bytes);
  bool runLength = layout.compression == kCompressionRle8 || layout.compression == kCompressionRle4;
  // Must come before the subtractions below, which would wrap round for an offset past the end.
  if (layout.dataOffset > bytes.size()) Fail("truncated pixel data");
  if (!runLength) {
    // The last row may lack its padding; everything before it must be whole.
    std::uint64_t rowBits = static_cast<std::uint64_t>(layout.width) * layout.bitsPerPixel;
    std::uint64_t stride = (rowBits + 31) / 32 * 4;
    // A 5x2 picture of 24 bits needs 16 + 15 = 31 bytes.
    std::uint64_t needed = stride * (layout.height - 1) + (rowBits + 7) / 8;
    if (needed > bytes.size() - layout.dataOffset) Fail("truncated pixel data");
  } else {
    std::uint64_t dataBytes = bytes.size() - layout.dataOffset;
    // A 640x480 picture has 307200 pixels and so needs at least 75 bytes of data.
    if (static_cast<std::uint64_t>(layout.width * layout.height) > dataBytes * kRunLengthPixelsPerDataByte) {
      Fail("run-length data of " + std::to_string(dataBytes) + " bytes cannot hold a " +
           std::to_string(layout.width) + "x" + std::to_string(layout.height) + " picture");
    }
  }
  Image img(static_cast<int>(layout.width), static_cast<int>(layout.height));
  if (runLength) {
    DecodeRunLength(bytes, layout, img);
  } else {
    DecodeUncompressed(bytes, layout, img);
  }
  return img;
}

// DecodeBmp's failures give only the reason; DecodeAssetFile puts the path in front and refuses an
// oversized file before reading it.
Image LoadBmpFile(const std::string& path) { return DecodeAssetFile(path, kMaxBmpFileBytes, DecodeBmp); }

}  // namespace stackel
