// The exploded view's planes painted by pixman: triangles for the parallelograms, an affine
// transform with its bilinear filter for the pictures.
#include <pixman.h>

#include "platform/views/plane_rasterizer.h"

namespace stackel::views {
namespace {

// 16.16 fixed point, cut toward zero: 0.25 becomes 16384. The sampler converts its transform the
// same way.
pixman_fixed_t Fixed(double v) { return pixman_double_to_fixed(v); }

// The frame's pixels as pixman's target; the top byte is not read.
pixman_image_t* TargetOf(Image& target) {
  // Wraps the target's own memory without copying, so drawing lands in the frame. The stride is in
  // bytes, four per pixel, and the caller must unref the image.
  return pixman_image_create_bits(PIXMAN_x8r8g8b8, target.width, target.height, target.pixels.data(),
                                  target.width * 4);
}

class PixmanRasterizer : public PlaneRasterizer {
 public:
  void Fill(Image& target, const Affine& place, int width, int height, Pixel colour,
            std::uint16_t alpha) override {
    const auto p0 = place.Map(0, 0), p1 = place.Map(width, 0);
    const auto p2 = place.Map(width, height), p3 = place.Map(0, height);
    // The two halves share the diagonal p0 to p2. Their coverage is gathered in one a8 mask before
    // the colour is laid once, so the diagonal is not blended twice.
    pixman_triangle_t triangles[2] = {
        {{Fixed(p0[0]), Fixed(p0[1])}, {Fixed(p1[0]), Fixed(p1[1])}, {Fixed(p2[0]), Fixed(p2[1])}},
        {{Fixed(p0[0]), Fixed(p0[1])}, {Fixed(p2[0]), Fixed(p2[1])}, {Fixed(p3[0]), Fixed(p3[1])}},
    };
    auto channel = [&](int shift) {
      // OVER expects colours already multiplied by alpha: 0x80 at alpha 0x8000 gives 128 * 32768 /
      // 255 = 16448.
      return static_cast<std::uint16_t>(((colour >> shift) & 0xFF) * alpha / 0xFF);
    };
    pixman_color_t premultiplied{channel(16), channel(8), channel(0), alpha};
    pixman_image_t* fill = pixman_image_create_solid_fill(&premultiplied);
    pixman_image_t* into = TargetOf(target);
    pixman_composite_triangles(PIXMAN_OP_OVER, fill, into, PIXMAN_a8, 0, 0, 0, 0, 2, triangles);
    pixman_image_unref(into);
    pixman_image_unref(fill);
  }

  void Paint(Image& target, const ArgbPicture& source, const Affine& toTarget, PixelRect box) override {
    pixman_image_t* from =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, source.width, source.height,
                                 const_cast<std::uint32_t*>(source.pixels), source.stride * 4);
    // pixman maps the target's pixels back into the source.
    const Affine back = Inverse(toTarget);
    pixman_transform_t transform;
    pixman_transform_init_identity(&transform);
    // The matrix goes row by row, so c sits beside a and b starts the second row; the identity's
    // last row keeps it affine.
    transform.matrix[0][0] = Fixed(back.a);
    transform.matrix[0][1] = Fixed(back.c);
    transform.matrix[0][2] = Fixed(back.e);
    transform.matrix[1][0] = Fixed(back.b);
    transform.matrix[1][1] = Fixed(back.d);
    transform.matrix[1][2] = Fixed(back.f);
    pixman_image_set_transform(from, &transform);
    pixman_image_set_filter(from, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(from, PIXMAN_REPEAT_NONE);
    pixman_image_t* into = TargetOf(target);
    // The source origin repeats the box's corner because the transform starts from target
    // coordinates; with 0, 0 the picture would shift by that corner.
    pixman_image_composite32(PIXMAN_OP_OVER, from, nullptr, into, box.left, box.top, 0, 0, box.left, box.top,
                             box.right - box.left, box.bottom - box.top);
    pixman_image_unref(into);
    pixman_image_unref(from);
  }
};

}  // namespace

// The web file defines this function too, so a build can link only one of them.
std::unique_ptr<PlaneRasterizer> MakePlaneRasterizer() { return std::make_unique<PixmanRasterizer>(); }

}  // namespace stackel::views
