// Shared drawing helpers of the cartoon style.
#include "art_style.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace assets {

// Paints shapes on a cairo context and builds irregular outlines for them. BlobPath leaves a path
// and paints nothing, so a fill such as FillShadedAndOutline has to follow it. That fill comes
// before the stroke, putting the ink on top of the gradient's edge, and it preserves the path
// because the stroke still needs it.
void FillShadedAndOutline(cairo_t* cr, Colour light, Colour dark, double x0, double y0, double x1, double y1,
                          double outline) {
  cairo_pattern_t* shade = cairo_pattern_create_linear(x0, y0, x1, y1);
  cairo_pattern_add_color_stop_rgb(shade, 0.0, light.r, light.g, light.b);
  cairo_pattern_add_color_stop_rgb(shade, 1.0, dark.r, dark.g, dark.b);
  cairo_set_source(cr, shade);
  cairo_fill_preserve(cr);
  // The context keeps its own reference to the pattern, so only the local one is dropped here.
  cairo_pattern_destroy(shade);
  SetColour(cr, palette::kInk);
  cairo_set_line_width(cr, outline);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
}

void BlobPath(cairo_t* cr, double cx, double cy, double rx, double ry, double roughness, std::uint32_t seed,
              int points) {
  Lcg random(seed);
  std::vector<double> xs(points), ys(points);
  for (int i = 0; i < points; ++i) {
    const double angle = 2 * std::numbers::pi * i / points;
    // Maps [0, 1) to [-1, 1): a roughness of 0.2 scales both radii by 0.8 up to just under 1.2.
    const double scale = 1.0 + roughness * (2 * random.Unit() - 1);
    xs[i] = cx + rx * scale * std::cos(angle);
    ys[i] = cy + ry * scale * std::sin(angle);
  }
  // Catmull-Rom through the points, as cubic Béziers, gives a smooth closed outline.
  cairo_new_sub_path(cr);
  cairo_move_to(cr, xs[0], ys[0]);
  for (int i = 0; i < points; ++i) {
    // Adding points before the modulo avoids a negative index: with 9 points, i = 0 gives 8, 0, 1,
    // 2.
    const int p0 = (i + points - 1) % points, p1 = i, p2 = (i + 1) % points, p3 = (i + 2) % points;
    cairo_curve_to(cr, xs[p1] + (xs[p2] - xs[p0]) / 6, ys[p1] + (ys[p2] - ys[p0]) / 6,
                   xs[p2] - (xs[p3] - xs[p1]) / 6, ys[p2] - (ys[p3] - ys[p1]) / 6, xs[p2], ys[p2]);
  }
  cairo_close_path(cr);
}

}  // namespace assets
