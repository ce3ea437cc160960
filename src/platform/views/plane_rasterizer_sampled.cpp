// The exploded view's planes painted without pixman: every target pixel's centre is mapped
// back through the plane's transform and read where it lands, as pixman does, with the same
// 7-bit bilinear weights and the same rounding of the composite, so the two look alike.
#include <algorithm>
#include <cmath>

#include "platform/views/overlay.h"
#include "platform/views/plane_rasterizer.h"

namespace stackel::views {
namespace {

constexpr std::int64_t kFixedOne = 1 << 16;
constexpr int kWeightBits = 7;
constexpr int kWeightOne = 1 << kWeightBits;

// x / 255, rounded, for x up to 255 * 255.
constexpr std::uint32_t DivideBy255(std::uint32_t x) { return (x + 128 + ((x + 128) >> 8)) >> 8; }

std::uint32_t Channel(std::uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }

// src over dst, src's colours already multiplied by its alpha; dst is opaque.
Pixel Over(Pixel dst, std::uint32_t src) {
  const std::uint32_t keep = 255 - Channel(src, 24);
  Pixel out = 0;
  for (int shift : {16, 8, 0}) {
    const std::uint32_t c =
        std::min<std::uint32_t>(Channel(src, shift) + DivideBy255(Channel(dst, shift) * keep), 255);
    out |= c << shift;
  }
  return out;
}

class SampledRasterizer : public PlaneRasterizer {
 public:
  void Fill(Image& target, const Affine& place, int width, int height, Pixel colour,
            std::uint16_t alpha) override {
    // The colour at its alpha, in the 8 bits a channel keeps.
    const std::uint32_t top = static_cast<std::uint32_t>(alpha) >> 8;
    std::uint32_t premultiplied = top << 24;
    for (int shift : {16, 8, 0}) premultiplied |= ((Channel(colour, shift) * alpha / 0xFF) >> 8) << shift;
    // A pixel is covered by how far its centre lies inside each pair of edges, in pixels:
    // half covered on an edge, fully one pixel in.
    const Affine back = Inverse(place);
    const double pixelsPerU = 1 / std::hypot(back.a, back.c), pixelsPerV = 1 / std::hypot(back.b, back.d);
    const PixelRect box = PlacedBounds(target, place, width, height);
    for (int y = box.top; y < box.bottom; ++y) {
      Pixel* row = target.Row(y);
      for (int x = box.left; x < box.right; ++x) {
        const auto [u, v] = back.Map(x + 0.5, y + 0.5);
        const double across = std::clamp(std::min(u, width - u) * pixelsPerU + 0.5, 0.0, 1.0);
        const double down = std::clamp(std::min(v, height - v) * pixelsPerV + 0.5, 0.0, 1.0);
        const auto covered = static_cast<std::uint32_t>(std::lround(across * down * 255));
        if (covered == 0) continue;
        std::uint32_t masked = 0;
        for (int shift : {24, 16, 8, 0})
          masked |= DivideBy255(Channel(premultiplied, shift) * covered) << shift;
        row[x] = Over(row[x], masked);
      }
    }
  }

  void Paint(Image& target, const ArgbPicture& source, const Affine& toTarget, PixelRect box) override {
    box = box.Intersect(target.Bounds());
    // In 16.16 fixed point, as pixman holds a transform, so both land on the same weights.
    const Affine back = Inverse(toTarget);
    const auto fixed = [](double v) { return static_cast<std::int64_t>(v * kFixedOne); };
    const std::int64_t a = fixed(back.a), b = fixed(back.b), c = fixed(back.c), d = fixed(back.d);
    const std::int64_t e = fixed(back.e), f = fixed(back.f);
    auto at = [&](std::int64_t x, std::int64_t y) -> std::uint32_t {
      if (x < 0 || y < 0 || x >= source.width || y >= source.height) return 0;
      return source.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(source.stride) +
                           static_cast<std::size_t>(x)];
    };
    for (int y = box.top; y < box.bottom; ++y) {
      Pixel* row = target.Row(y);
      const std::int64_t centreY = y * kFixedOne + kFixedOne / 2;
      for (int x = box.left; x < box.right; ++x) {
        // The four source pixels around where this pixel's centre falls.
        const std::int64_t centreX = x * kFixedOne + kFixedOne / 2;
        const std::int64_t u = ((a * centreX + c * centreY + kFixedOne / 2) >> 16) + e - kFixedOne / 2;
        const std::int64_t v = ((b * centreX + d * centreY + kFixedOne / 2) >> 16) + f - kFixedOne / 2;
        const std::int64_t sx = u >> 16, sy = v >> 16;
        if (sx < -1 || sy < -1 || sx >= source.width || sy >= source.height) continue;
        const auto wx = static_cast<std::uint32_t>((u >> (16 - kWeightBits)) & (kWeightOne - 1));
        const auto wy = static_cast<std::uint32_t>((v >> (16 - kWeightBits)) & (kWeightOne - 1));
        const std::uint32_t tl = at(sx, sy), tr = at(sx + 1, sy), bl = at(sx, sy + 1),
                            br = at(sx + 1, sy + 1);
        if ((tl | tr | bl | br) == 0) continue;
        std::uint32_t sample = 0;
        for (int shift : {24, 16, 8, 0}) {
          const std::uint32_t mixed =
              (Channel(tl, shift) * (kWeightOne - wx) + Channel(tr, shift) * wx) * (kWeightOne - wy) +
              (Channel(bl, shift) * (kWeightOne - wx) + Channel(br, shift) * wx) * wy;
          sample |= (mixed >> (2 * kWeightBits)) << shift;
        }
        row[x] = Over(row[x], sample);
      }
    }
  }
};

}  // namespace

std::unique_ptr<PlaneRasterizer> MakeSampledPlaneRasterizer() {
  return std::make_unique<SampledRasterizer>();
}

}  // namespace stackel::views
