// The PNG writer, as the build links it (png_test) and in its other compression
// (png_stored_test, the web build's): what it writes reads back through libpng as the same
// RGB pixels, in one file or none, and its failures name the file.
#include "platform/formats/png_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

#include "platform/base/failure.h"
#include "support/png_reader.h"
#include "support/temp_dir.h"

namespace stackel {
namespace {

using testing::ReadPng;
using testing::TempDir;

// Distinct colours in every channel, with runs of one colour between them, so that every
// filter and both compressed and repeated bytes occur.
Image Pattern(int width, int height) {
  Image img(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool flat = (x / 7 + y / 5) % 3 == 0;
      img.At(x, y) =
          flat ? 0x336699
               : static_cast<Pixel>(((x * 37) & 0xFF) << 16 | ((y * 53) & 0xFF) << 8 | ((x ^ y) & 0xFF));
    }
  }
  return img;
}

TEST(PngWriter, WrittenFilesReadBackAsTheSameRgbPixels) {
  // One pixel; a row narrower than a pixel's filter reach; a picture whose rows exceed one
  // stored block (65535 bytes); the screen.
  const std::pair<int, int> sizes[] = {{1, 1}, {13, 7}, {1, 300}, {300, 1}, {200, 120}, {640, 480}};
  TempDir dir;
  for (const auto& [width, height] : sizes) {
    const std::string where = std::to_string(width) + "x" + std::to_string(height);
    const Image img = Pattern(width, height);
    const std::string path = dir.File(where + ".png");
    WritePng(path, img);
    const png_uint_32 format = testing::PngFileFormat(path);
    EXPECT_EQ(format & PNG_FORMAT_FLAG_ALPHA, 0u) << where;
    EXPECT_EQ(format & PNG_FORMAT_FLAG_COLOR, PNG_FORMAT_FLAG_COLOR) << where;
    const testing::Rgb back = ReadPng(path);
    ASSERT_EQ(back.width, width) << where;
    ASSERT_EQ(back.height, height) << where;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x)
        ASSERT_EQ(back.At(x, y), img.At(x, y)) << where << " at " << x << "," << y;
    }
    EXPECT_FALSE(std::filesystem::exists(path + ".partial")) << where;
  }
}

// The build names the compression it links; a flat screen shows which one wrote the file.
TEST(PngWriter, CompressesAsTheBuildSays) {
  TempDir dir;
  const std::string path = dir.File("flat.png");
  WritePng(path, Image(640, 480, 0x336699));
  const std::uintmax_t size = std::filesystem::file_size(path);
  const std::uintmax_t rowBytes = 480 * (640 * 3 + 1);
  if (std::string(STACKEL_PNG_COMPRESSION) == "stored") {
    EXPECT_GT(size, rowBytes);
  } else {
    EXPECT_LT(size, rowBytes / 100);
  }
}

TEST(PngWriter, FailuresNameTheFileAndLeaveNone) {
  TempDir dir;
  const std::string unwritable = dir.File("no such dir/shot.png");
  Image short_(4, 4);
  short_.pixels.resize(15);
  const std::pair<std::string, Image> cases[] = {
      {unwritable, Pattern(2, 2)},
      {dir.File("empty.png"), Image()},
      {dir.File("no rows.png"), Image(5, 0)},
      {dir.File("short.png"), short_},
  };
  for (const auto& [path, img] : cases) {
    try {
      WritePng(path, img);
      ADD_FAILURE() << path << " written";
    } catch (const Failure& failure) {
      EXPECT_EQ(std::string(failure.what()).rfind("cannot write " + path + ": ", 0), 0u) << failure.what();
    }
    EXPECT_FALSE(std::filesystem::exists(path)) << path;
    EXPECT_FALSE(std::filesystem::exists(path + ".partial")) << path;
  }
}

}  // namespace
}  // namespace stackel
