// What the exploded view asks of a rasterizer: a translucent parallelogram, and a picture laid
// over the frame through an affine transform, smoothed. The native build paints with pixman
// (plane_rasterizer_pixman.cpp); the web and Windows builds, which have no pixman, with a small
// sampler of its own (plane_rasterizer_sampled.cpp, built everywhere so that it can be checked
// against pixman; plane_rasterizer_no_pixman.cpp picks it). The build links one choice through
// MakePlaneRasterizer.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/base/pixels.h"
#include "platform/raster/blit.h"

namespace stackel::views {

struct Affine {  // x' = a x + c y + e, y' = b x + d y + f
  double a, b, c, d, e, f;
  std::array<double, 2> Map(double x, double y) const { return {a * x + c * y + e, b * x + d * y + f}; }
};

// first, then second.
Affine Then(const Affine& first, const Affine& second);
Affine Inverse(const Affine& m);
// The pixels of target that `place` can touch of the rectangle (0, 0)-(width, height), with a
// pixel more on every side for the smoothing.
PixelRect PlacedBounds(const Image& target, const Affine& place, int width, int height);

// A picture with alpha: 0xAARRGGBB words, each alpha 0 or 255 (so its colours are already
// multiplied by it); `stride` words from the start of one row to the next.
struct ArgbPicture {
  const std::uint32_t* pixels;
  int width, height, stride;
};

class PlaneRasterizer {
 public:
  virtual ~PlaneRasterizer() = default;
  // Lays colour, alpha out of 0xFFFF, over the parallelogram that `place` makes of the
  // rectangle (0, 0)-(width, height), its edges anti-aliased.
  virtual void Fill(Image& target, const Affine& place, int width, int height, Pixel colour,
                    std::uint16_t alpha) = 0;
  // Lays source over the target where `toTarget` takes it (source pixel -> target pixel),
  // sampled bilinearly, transparent outside the source; only pixels inside box change.
  virtual void Paint(Image& target, const ArgbPicture& source, const Affine& toTarget, PixelRect box) = 0;
};

// The build's rasterizer.
std::unique_ptr<PlaneRasterizer> MakePlaneRasterizer();
// The hand-written sampler, in every build.
std::unique_ptr<PlaneRasterizer> MakeSampledPlaneRasterizer();

}  // namespace stackel::views
