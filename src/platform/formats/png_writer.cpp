// The PNG writer: 8-bit RGB through libpng into a finished file, which takes its name only when
// whole. libpng reports errors by longjmp, so the part that calls it holds no C++ objects and
// hands its error text back for a Failure to carry.
#include "platform/formats/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/base/failure.h"
#include "platform/base/output_file.h"

namespace stackel {
namespace {

constexpr std::size_t kErrorTextSize = 256;
constexpr int kBytesPerRgbPixel = 3;

struct PngError {
  std::jmp_buf jump;
  char text[kErrorTextSize] = "";
};

void OnPngError(png_structp png, png_const_charp message) {
  auto* error = static_cast<PngError*>(png_get_error_ptr(png));
  std::snprintf(error->text, sizeof error->text, "%s", message);
  std::longjmp(error->jump, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// libpng's writes go to the finished file; one that fails ends the picture with its reason.
void OnPngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* file = static_cast<FinishedFile*>(png_get_io_ptr(png));
  int error = file->TryWrite(data, length);
  if (error != 0) png_error(png, std::strerror(error));
}

void OnPngFlush(png_structp) {}

// Writes rows already packed as RGB bytes; gives false with error->text set on failure.
bool WriteRgbRows(FinishedFile* file, int width, int height, const png_byte* rgb, PngError* error) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, error, OnPngError, OnPngWarning);
  if (png == nullptr) {
    std::snprintf(error->text, sizeof error->text, "cannot start libpng");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    std::snprintf(error->text, sizeof error->text, "cannot start libpng");
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(error->jump) != 0) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, file, OnPngWrite, OnPngFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const std::size_t stride = static_cast<std::size_t>(width) * kBytesPerRgbPixel;
  for (int y = 0; y < height; ++y) png_write_row(png, rgb + stride * y);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

void WritePng(const std::string& path, const Image& img) {
  if (img.width <= 0 || img.height <= 0 ||
      img.pixels.size() < static_cast<std::size_t>(img.width) * img.height) {
    throw Failure("cannot write " + path + ": the image is empty");
  }
  std::vector<png_byte> rgb(img.pixels.size() * kBytesPerRgbPixel);
  for (std::size_t i = 0; i < static_cast<std::size_t>(img.width) * img.height; ++i) {
    Pixel p = img.pixels[i];
    rgb[i * 3] = static_cast<png_byte>(p >> 16);
    rgb[i * 3 + 1] = static_cast<png_byte>(p >> 8);
    rgb[i * 3 + 2] = static_cast<png_byte>(p);
  }
  FinishedFile file(path);
  PngError error;
  if (!WriteRgbRows(&file, img.width, img.height, rgb.data(), &error)) {
    throw Failure("cannot write " + path + ": " + error.text);
  }
  file.Commit();
}

}  // namespace stackel
