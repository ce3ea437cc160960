// The BMP loader: every layout decodes to the same known picture, and every malformed file
// is refused with its reason instead of giving pixels.
#include "platform/formats/bmp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/base/failure.h"
#include "support/bmp_fixtures.h"
#include "support/temp_dir.h"

namespace stackel {
namespace {

using testing::BmpCoding;
using testing::BmpHeader;
using testing::BmpVariant;
using testing::EncodeBmp;
using testing::kBmpBitCountAt;
using testing::kBmpColoursUsedAt;
using testing::kBmpCompressionAt;
using testing::kBmpDataOffsetAt;
using testing::kBmpHeaderSizeAt;
using testing::kBmpHeightAt;
using testing::kBmpInfoMasksAt;
using testing::kBmpWidthAt;
using testing::PutLe;

// Channels from {0, 8, 16, 239, 247, 255} survive 5- and 6-bit fields unchanged, so one
// picture serves every layout. Colour 0 is black, which run-length files leave unwritten.
constexpr Pixel kColours[16] = {0x000000, 0x00FF00, 0xFF0000, 0x0000FF, 0xFFFFFF, 0xEF1008,
                                0x08F710, 0x10EFF7, 0xF7F708, 0x0810EF, 0xFF08F7, 0x10FF10,
                                0xEFEFEF, 0x080808, 0xF710FF, 0x1008EF};

// 7 wide, so every bit count needs row padding. Read bottom-up as RLE writes it, the black
// pixels give an end of line (bottom row), a jump within a row, a jump across rows and an
// early end of the bitmap (top row).
constexpr const char* kGrid[5] = {
    "0000000", "00000CD", "9AB0000", "5667078", "1112340",
};

// The picture with colour indices taken modulo colourCount, for palettes too small for 16.
Image ReferenceImage(int colourCount) {
  Image img(7, 5);
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      // Each grid character is one hexadecimal digit, so 'D' is index 13. std::stoi would throw on
      // a character that is not such a digit.
      int index = std::stoi(std::string(1, kGrid[y][x]), nullptr, 16);
      // The modulo keeps each index inside a small palette. With 6 colours 'D' becomes 13 % 6 = 1,
      // pure green; with 2 colours even digits turn black and odd digits green.
      img.At(x, y) = kColours[index % colourCount];
    }
  }
  return img;
}

// One layout that must decode. The colours count goes to ReferenceImage, so it must not exceed
// what the variant's palette can hold: 2 for one bit per pixel, 6 where paletteSize is 6. Layouts
// without a palette use all 16.
struct ValidCase {
  const char* name;
  BmpVariant variant;
  int colours;
};

// Sets only the three choices that differ in nearly every row; the remaining fields keep the
// defaults of BmpVariant until With changes them.
BmpVariant Variant(int bpp, BmpHeader header, BmpCoding coding = BmpCoding::kPlain) {
  BmpVariant v;
  v.bitsPerPixel = bpp;
  v.header = header;
  v.coding = coding;
  return v;
}

// Works on its own copy of the variant and returns it, so a shared base such as kRle8 stays as it
// was, and a variant with extra settings can be written as one expression inside a table.
BmpVariant With(BmpVariant v, std::function<void(BmpVariant&)> change) {
  change(v);
  return v;
}

// Channel masks in the order red, green, blue, the order in which a BMP stores them. k565 fills
// all 16 bits, while kBgr555 leaves bit 15 free and kRgbaOrder leaves the low byte free; the cases
// with extraBits put set bits in those gaps.
constexpr std::array<std::uint32_t, 3> k565 = {0xF800, 0x07E0, 0x001F};
constexpr std::array<std::uint32_t, 3> kBgr555 = {0x001F, 0x03E0, 0x7C00};
constexpr std::array<std::uint32_t, 3> kRgbaOrder = {0xFF000000, 0x00FF0000, 0x0000FF00};

// Every row is encoded from the reference picture and must decode to the same pixels. The name
// becomes part of the test's name, so it must be unique and made of letters and digits.
const ValidCase kValidCases[] = {
    {"Bits1", Variant(1, BmpHeader::kInfo), 2},
    {"Bits1TopDown", With(Variant(1, BmpHeader::kInfo), [](auto& v) { v.topDown = true; }), 2},
    {"Bits4", Variant(4, BmpHeader::kInfo), 16},
    {"Bits4ShortPalette", With(Variant(4, BmpHeader::kInfo), [](auto& v) { v.paletteSize = 6; }), 6},
    {"Bits8", Variant(8, BmpHeader::kInfo), 16},
    {"Bits8ShortPalette", With(Variant(8, BmpHeader::kInfo), [](auto& v) { v.paletteSize = 16; }), 16},
    {"Bits8TopDown", With(Variant(8, BmpHeader::kInfo), [](auto& v) { v.topDown = true; }), 16},
    {"Core1", Variant(1, BmpHeader::kCore), 2},
    {"Core4", Variant(4, BmpHeader::kCore), 16},
    {"Core8", Variant(8, BmpHeader::kCore), 16},
    {"Core8ShortPalette", With(Variant(8, BmpHeader::kCore), [](auto& v) { v.paletteSize = 16; }), 16},
    {"Core24", Variant(24, BmpHeader::kCore), 16},
    {"Bits16Default555", Variant(16, BmpHeader::kInfo), 16},
    {"Bits16Default555AlphaBitIgnored",
     With(Variant(16, BmpHeader::kInfo), [](auto& v) { v.extraBits = 0x8000; }), 16},
    {"Bits16Fields565",
     With(Variant(16, BmpHeader::kInfo, BmpCoding::kBitFields), [](auto& v) { v.masks = k565; }), 16},
    {"Bits16FieldsBgr555V3",
     With(Variant(16, BmpHeader::kV3, BmpCoding::kBitFields),
          [](auto& v) {
            v.masks = kBgr555;
            // The three masks together cover 0x7FFF, so 0x8000 is the one bit that belongs to no
            // channel. It must not change a decoded colour.
            v.extraBits = 0x8000;
          }),
     16},
    {"Bits16Fields565V4",
     With(Variant(16, BmpHeader::kV4, BmpCoding::kBitFields), [](auto& v) { v.masks = k565; }), 16},
    {"Bits16Fields565V5TopDown",
     With(Variant(16, BmpHeader::kV5, BmpCoding::kBitFields),
          [](auto& v) {
            v.masks = k565;
            v.topDown = true;
          }),
     16},
    {"Bits24", Variant(24, BmpHeader::kInfo), 16},
    {"Bits24TopDown", With(Variant(24, BmpHeader::kInfo), [](auto& v) { v.topDown = true; }), 16},
    {"Bits24V2", Variant(24, BmpHeader::kV2), 16},
    {"Bits24V3", Variant(24, BmpHeader::kV3), 16},
    {"Bits24V4", Variant(24, BmpHeader::kV4), 16},
    {"Bits24V5", Variant(24, BmpHeader::kV5), 16},
    {"Bits32AlphaIgnored", With(Variant(32, BmpHeader::kInfo), [](auto& v) { v.extraBits = 0xFF000000; }),
     16},
    {"Bits32Fields", Variant(32, BmpHeader::kInfo, BmpCoding::kBitFields), 16},
    {"Bits32FieldsRgbaV4",
     With(Variant(32, BmpHeader::kV4, BmpCoding::kBitFields),
          [](auto& v) {
            v.masks = kRgbaOrder;
            // These bits lie in the low byte, which none of the three masks covers, so a decoder
            // that let them leak into a channel would give a wrong colour.
            v.extraBits = 0x7F;
          }),
     16},
    {"Rle8", Variant(8, BmpHeader::kInfo, BmpCoding::kRunLength), 16},
    {"Rle8V5", Variant(8, BmpHeader::kV5, BmpCoding::kRunLength), 16},
    {"Rle4", Variant(4, BmpHeader::kInfo, BmpCoding::kRunLength), 16},
    {"Rle4ShortPalette",
     With(Variant(4, BmpHeader::kInfo, BmpCoding::kRunLength), [](auto& v) { v.paletteSize = 6; }), 6},
};

// The sizes are compared first because the loop reads both pictures with the bounds of the
// expected one. An ASSERT leaves only this helper, at the first differing pixel, and the calling
// test runs on.
void ExpectSameImage(const Image& expected, const Image& actual) {
  ASSERT_EQ(expected.width, actual.width);
  ASSERT_EQ(expected.height, actual.height);
  for (int y = 0; y < expected.height; ++y) {
    for (int x = 0; x < expected.width; ++x) {
      ASSERT_EQ(expected.At(x, y), actual.At(x, y)) << "at " << x << "," << y;
    }
  }
}

class BmpValidTest : public ::testing::TestWithParam<ValidCase> {};

TEST_P(BmpValidTest, DecodesToTheReferencePicture) {
  const ValidCase& c = GetParam();
  // The expected picture is also the encoder's input. Its colours are already reduced to the
  // case's count, so the round trip through a small palette loses nothing.
  Image expected = ReferenceImage(c.colours);
  ExpectSameImage(expected, DecodeBmp(EncodeBmp(expected, c.variant)));
}

INSTANTIATE_TEST_SUITE_P(Layouts, BmpValidTest, ::testing::ValuesIn(kValidCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// Run-length streams written by hand: what the decoder must clip or leave black.
TEST(BmpRunLength, ClipsRunsPastTheEdgesAndLeavesSkippedPixelsBlack) {
  // Index 0 is black, 1 red and 2 green, so a pixel the stream never writes can be told from both
  // drawn colours.
  const std::vector<Pixel> palette = {0x000000, 0xFF0000, 0x00FF00};
  struct Case {
    const char* name;
    // Byte pairs of count and palette index. A count of 0 introduces a code: 0 ends the line, 1
    // ends the bitmap, and 2 is a jump followed by its steps right and up. The first row in the
    // stream is the bottom one, so it appears in the last three entries of expected.
    std::vector<std::uint8_t> stream;
    std::vector<Pixel> expected;  // 3x2, top row first
  };
  // In JumpPastTop, {1, 2} draws one green pixel at the bottom left, and {0, 2, 0, 9} moves 9 rows
  // up in a picture 2 rows high. The red run {1, 1} that follows must then leave no trace.
  const Case cases[] = {
      // A run of 5 in a 3-wide row: the two past the edge are dropped, not wrapped.
      {"RunPastRightEdge", {5, 1, 0, 1}, {0, 0, 0, 0xFF0000, 0xFF0000, 0xFF0000}},
      // A jump above the top row ends the picture.
      {"JumpPastTop", {1, 2, 0, 2, 0, 9, 1, 1, 0, 1}, {0, 0, 0, 0x00FF00, 0, 0}},
      // The stream ends after the last row without an end-of-bitmap code.
      {"NoEndOfBitmapAfterLastRow",
       {3, 1, 0, 0, 3, 2, 0, 0},
       {0x00FF00, 0x00FF00, 0x00FF00, 0xFF0000, 0xFF0000, 0xFF0000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto variant =
        With(Variant(8, BmpHeader::kInfo, BmpCoding::kRunLength), [](auto& v) { v.paletteSize = 3; });
    auto bytes = testing::BmpWithPixelData(variant, 3, 2, palette, c.stream);
    Image img = DecodeBmp(bytes);
    EXPECT_EQ(img.pixels, c.expected);
  }
}

// One malformed file. The bytes come from a function, so they are built when the test runs and not
// while the table is initialised. The reason need only occur somewhere in the failure's message.
struct InvalidCase {
  const char* name;
  std::function<std::vector<std::uint8_t>()> make;
  const char* reason;
};

std::vector<std::uint8_t> Encoded(const BmpVariant& v) { return EncodeBmp(ReferenceImage(16), v); }

// The number of bytes to keep must be below the encoded size, since resize would otherwise append
// zeros and the file would not be cut at all.
std::vector<std::uint8_t> Truncated(BmpVariant v, std::size_t keep) {
  auto bytes = Encoded(v);
  bytes.resize(keep);
  return bytes;
}

// The 24-bit file with one header field replaced.
std::vector<std::uint8_t> Patched(std::size_t at, std::uint32_t value, int size = 4,
                                  BmpVariant v = Variant(24, BmpHeader::kInfo)) {
  auto bytes = Encoded(v);
  // The size must match the width of the field: the magic and the bit count take 2 bytes, and
  // writing 4 there would also overwrite the field behind them.
  PutLe(bytes, at, value, size);
  return bytes;
}

// A 54-byte file whose header claims a size and has no pixels at all.
std::vector<std::uint8_t> TinyFileClaiming(std::int32_t width, std::int32_t height) {
  auto bytes = Patched(kBmpWidthAt, static_cast<std::uint32_t>(width));
  PutLe(bytes, kBmpHeightAt, static_cast<std::uint32_t>(height));
  // The file header of 14 bytes and the info header of 40 make 54, and a 24-bit file has no
  // palette here, so the cut removes exactly the pixels.
  bytes.resize(54);
  return bytes;
}

const auto k8Bit = Variant(8, BmpHeader::kInfo);
const auto kRle8 = Variant(8, BmpHeader::kInfo, BmpCoding::kRunLength);
// File header, info header and 256 palette entries of 4 bytes: the pixels start at 1078. This
// holds only for a full palette; a variant with a smaller paletteSize would have them earlier.
const std::size_t k8BitDataAt = 14 + 40 + 256 * 4;

// The size cases pin the limit from both sides. 16384 x 256 is 4194304 pixels and passes the size
// check, failing only for its lack of pixels; one more row is past the limit. 100000 x 1 has far
// fewer pixels and is still refused, so a side is limited by itself too. INT32_MIN matters because
// its absolute value does not fit in 32 bits.
const InvalidCase kInvalidCases[] = {
    {"Empty", [] { return std::vector<std::uint8_t>{}; }, "bad magic"},
    {"BadMagic", [] { return Patched(0, 'B' | ('A' << 8), 2); }, "bad magic"},
    {"TruncatedInFileHeader", [] { return Truncated(k8Bit, 10); }, "truncated header"},
    {"TruncatedInInfoHeader", [] { return Truncated(k8Bit, 30); }, "truncated header"},
    {"TruncatedInPalette", [] { return Truncated(k8Bit, 14 + 40 + 100); }, "truncated palette"},
    {"TruncatedInPixels", [] { return Truncated(k8Bit, k8BitDataAt + 20); }, "truncated pixel data"},
    {"TruncatedByOneByte", [] { return Truncated(Variant(32, BmpHeader::kInfo), 14 + 40 + 7 * 5 * 4 - 1); },
     "truncated pixel data"},
    {"TruncatedRunLength", [] { return Truncated(kRle8, Encoded(kRle8).size() - 6); },
     "truncated pixel data"},
    {"PixelsOffsetPastEnd", [] { return Patched(kBmpDataOffsetAt, 100000); }, "truncated pixel data"},
    {"PixelsOffsetInHeader", [] { return Patched(kBmpDataOffsetAt, 20); }, "into the header"},
    {"EmbeddedJpeg", [] { return Patched(kBmpCompressionAt, 4); }, "JPEG"},
    {"EmbeddedPng", [] { return Patched(kBmpCompressionAt, 5); }, "PNG"},
    {"UnknownCompression", [] { return Patched(kBmpCompressionAt, 9); }, "unknown compression 9"},
    {"UnknownHeaderSize", [] { return Patched(kBmpHeaderSizeAt, 20); }, "header size 20"},
    {"UnsupportedBitCount", [] { return Patched(kBmpBitCountAt, 7, 2); }, "bit count 7"},
    {"BitFieldsAt24Bits", [] { return Patched(kBmpCompressionAt, 3); }, "16 or 32 bits"},
    {"RunLengthAt24Bits", [] { return Patched(kBmpCompressionAt, 1); }, "RLE8 needs 8 bits"},
    {"RunLengthTopDown", [] { return Encoded(With(kRle8, [](auto& v) { v.topDown = true; })); }, "top-down"},
    {"MaskNotContiguous",
     [] {
       return Encoded(With(Variant(16, BmpHeader::kInfo, BmpCoding::kBitFields), [](auto& v) {
         // 0x05E0 has bits 5 to 8 and bit 10 set but lacks bit 9, which leaves a hole in the green
         // mask.
         v.masks = {0xF800, 0x05E0, 0x001F};
       }));
     },
     "not contiguous"},
    {"MaskWiderThanPixel",
     [] {
       auto v = Variant(16, BmpHeader::kInfo, BmpCoding::kBitFields);
       auto bytes = Encoded(v);
       // The file is encoded with usable masks first and only then gets a first mask of bits 16 to
       // 20, which a 16-bit pixel does not have.
       PutLe(bytes, kBmpInfoMasksAt, 0x1F0000);
       return bytes;
     },
     "wider than the pixel"},
    {"Huge32767Square", [] { return TinyFileClaiming(32767, 32767); }, "past the limit"},
    {"Wide100000", [] { return TinyFileClaiming(100000, 1); }, "past the limit"},
    {"LowestHeight", [] { return TinyFileClaiming(10, INT32_MIN); }, "past the limit"},
    {"AtTheLimitInTinyFile", [] { return TinyFileClaiming(16384, 256); }, "truncated pixel data"},
    {"PastThePixelLimitInTinyFile", [] { return TinyFileClaiming(16384, 257); }, "past the limit"},
    {"ZeroWidth", [] { return TinyFileClaiming(0, 5); }, "bad size"},
    {"NegativeWidth", [] { return TinyFileClaiming(-5, 5); }, "bad size"},
    {"ZeroHeight", [] { return TinyFileClaiming(7, 0); }, "bad size"},
    {"IndexPastShortPalette",
     [] {
       // Only the count in the header drops to 2. The palette bytes and the pixel offset stay in
       // place, so k8BitDataAt still addresses the first pixel, which is then given index 5.
       auto bytes = Patched(kBmpColoursUsedAt, 2, 4, k8Bit);
       bytes[k8BitDataAt] = 5;
       return bytes;
     },
     "palette index 5 is past the palette of 2 colours"},
    {"RunLengthIndexPastPalette",
     [] {
       // A run of three pixels with index 7 against a palette of two colours: the bounds check has
       // to cover runs as well as plain pixels.
       return testing::BmpWithPixelData(With(kRle8, [](auto& v) { v.paletteSize = 2; }), 3, 1, {0, 0xFF},
                                        {3, 7, 0, 1});
     },
     "palette index 7"},
};

class BmpInvalidTest : public ::testing::TestWithParam<InvalidCase> {};

TEST_P(BmpInvalidTest, FailsWithTheReason) {
  const InvalidCase& c = GetParam();
  auto bytes = c.make();
  // Only Failure is caught, so an exception of another type, such as one from a failed allocation,
  // still fails the test. If nothing is thrown, FAIL reports it.
  try {
    DecodeBmp(bytes);
    FAIL() << "decoded without a failure";
  } catch (const Failure& failure) {
    EXPECT_NE(std::string(failure.what()).find(c.reason), std::string::npos) << failure.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Malformed, BmpInvalidTest, ::testing::ValuesIn(kInvalidCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

class BmpFileTest : public ::testing::Test {
 protected:
  testing::TempDir dir_;
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::string path = dir_.File(name);
    // The stream is a temporary, destroyed at the end of this statement. That flushes and closes
    // the file before the path is returned and a test loads it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }
};

TEST_F(BmpFileTest, LoadsAFileFromDisk) {
  Image expected = ReferenceImage(16);
  std::string path = Write("ball3.bmp", EncodeBmp(expected, Variant(24, BmpHeader::kInfo)));
  ExpectSameImage(expected, LoadBmpFile(path));
}

TEST_F(BmpFileTest, FailuresNameTheFile) {
  // Three bytes of pixel data remain, fewer than one row, so the file opens and fails in decoding;
  // the missing file fails earlier, at opening. Both routes must give the same prefix.
  std::string truncated = Write("ball3.bmp", Truncated(k8Bit, k8BitDataAt + 3));
  std::string missing = dir_.File("missing.bmp");
  for (const auto& [path, reason] :
       {std::pair{truncated, "truncated pixel data"}, std::pair{missing, "cannot open"}}) {
    try {
      LoadBmpFile(path);
      // ADD_FAILURE does not return from the test, so the second path is still tried when the
      // first one loads.
      ADD_FAILURE() << path << " loaded";
    } catch (const Failure& failure) {
      // rfind with position 0 can match only at the start, so the message must begin with this
      // prefix and not merely contain it.
      EXPECT_EQ(std::string(failure.what()).rfind("cannot load " + path + ": ", 0), 0u) << failure.what();
      EXPECT_NE(std::string(failure.what()).find(reason), std::string::npos) << failure.what();
    }
  }
}

}  // namespace
}  // namespace stackel
