// Conversion of premultiplied ARGB drawings into opaque 24-bit pictures with a colour key.
#include "sprite_canvas.h"

#include <algorithm>

namespace assets {
namespace {

// Alpha at or above this counts as part of the sprite.
constexpr std::uint32_t kOpaqueAlpha = 128;

// Alpha must not be zero. Adding half of it rounds to nearest: channel 64 at alpha 128 gives 16384
// / 128 = 128. The cap keeps an oversized result within its byte.
std::uint32_t Unpremultiply(std::uint32_t channel, std::uint32_t alpha) {
  return std::min<std::uint32_t>(255, (channel * 255 + alpha / 2) / alpha);
}

}  // namespace

SpriteCanvas::SpriteCanvas(int width, int height)
    : width_(width),
      height_(height),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
      cr_(cairo_create(surface_)) {}

SpriteCanvas::~SpriteCanvas() {
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

RgbImage SpriteCanvas::Keyed() const { return Convert(true); }
RgbImage SpriteCanvas::Opaque() const { return Convert(false); }

RgbImage SpriteCanvas::Convert(bool keyed) const {
  // Cairo requires pending drawing to be flushed before the pixels are read directly.
  cairo_surface_flush(surface_);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  RgbImage image{width_, height_, std::vector<std::uint32_t>(static_cast<std::size_t>(width_) * height_)};
  for (int y = 0; y < height_; ++y) {
    // Rows are found by the stride in bytes, which may exceed four times the width.
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
    for (int x = 0; x < width_; ++x) {
      const std::uint32_t argb = row[x];
      const std::uint32_t alpha = argb >> 24;
      std::uint32_t rgb = argb & 0xFFFFFF;
      if (keyed) {
        if (alpha < kOpaqueAlpha) {
          rgb = kKeyGreen;
        } else if (alpha < 255) {
          // Edge pixels with alpha 128 to 254 become solid at their full colour; left
          // premultiplied, they would form a dark fringe.
          rgb = (Unpremultiply((argb >> 16) & 0xFF, alpha) << 16) |
                (Unpremultiply((argb >> 8) & 0xFF, alpha) << 8) | Unpremultiply(argb & 0xFF, alpha);
        }
        // A drawn pixel that happens to equal the key would turn transparent, so it takes the
        // neighbouring green.
        if (alpha >= kOpaqueAlpha && rgb == kKeyGreen) rgb = kNearKeyGreen;
      } else if (rgb == kKeyGreen) {
        rgb = kNearKeyGreen;
      }
      image.pixels[static_cast<std::size_t>(y) * width_ + x] = rgb;
    }
  }
  return image;
}

}  // namespace assets
