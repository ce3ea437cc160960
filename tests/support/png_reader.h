// Reading a PNG file back with libpng, whatever wrote it: the tests' one decoder for
// screenshots and the PNG writer's output.
#pragma once

#include <png.h>

#include <stdexcept>
#include <string>

#include "support/rgb_picture.h"

namespace stackel::testing {

// The PNG at path as RGB; throws naming the file and libpng's reason when it cannot be read.
inline Rgb ReadPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str()))
    throw std::runtime_error("cannot read " + path + ": " + image.message);
  image.format = PNG_FORMAT_RGB;
  Rgb rgb{static_cast<int>(image.width), static_cast<int>(image.height), {}};
  rgb.bytes.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.bytes.data(), 0, nullptr))
    throw std::runtime_error("cannot decode " + path + ": " + image.message);
  return rgb;
}

// The format libpng reads the file as (PNG_FORMAT_FLAG_COLOR, PNG_FORMAT_FLAG_ALPHA, ...).
inline png_uint_32 PngFileFormat(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str()))
    throw std::runtime_error("cannot read " + path + ": " + image.message);
  const png_uint_32 format = image.format;
  png_image_free(&image);
  return format;
}

}  // namespace stackel::testing
