// Drawing of the backdrop, rocks, sign and postcard, all in the shared cartoon style.
#include "scenery_art.h"

#include <cmath>
#include <numbers>

#include "art_style.h"
#include "ball_art.h"
#include "sprite_canvas.h"

namespace assets {
namespace {

constexpr double kTau = 2 * std::numbers::pi;
// Both rows belong to the full-screen backdrop alone: the sky ends and the sea begins at 232, and
// the sea gives way to sand at 318. Splash works out its own two rows from the height of its
// picture.
constexpr double kHorizonY = 232;
constexpr double kShoreY = 318;

// The gradient's axis is vertical and runs exactly from the rectangle's top edge to its bottom
// edge, so the two colours land on those edges whatever the height. The x of the axis plays no
// part.
void FillRectGradient(cairo_t* cr, double x, double y, double w, double h, Colour top, Colour bottom) {
  cairo_pattern_t* gradient = cairo_pattern_create_linear(0, y, 0, y + h);
  cairo_pattern_add_color_stop_rgb(gradient, 0, top.r, top.g, top.b);
  cairo_pattern_add_color_stop_rgb(gradient, 1, bottom.r, bottom.g, bottom.b);
  cairo_rectangle(cr, x, y, w, h);
  cairo_set_source(cr, gradient);
  cairo_fill(cr);
  cairo_pattern_destroy(gradient);
}

// Painted from back to front: glow, rays, disc. The glow reaches zero opacity at 2.6 radii, the
// same radius as the arc that is filled, so no rim shows against the sky.
void DrawSun(cairo_t* cr, double cx, double cy, double radius) {
  cairo_pattern_t* glow = cairo_pattern_create_radial(cx, cy, radius * 0.8, cx, cy, radius * 2.6);
  cairo_pattern_add_color_stop_rgba(glow, 0, palette::kSunGlow.r, palette::kSunGlow.g, palette::kSunGlow.b,
                                    0.8);
  cairo_pattern_add_color_stop_rgba(glow, 1, palette::kSunGlow.r, palette::kSunGlow.g, palette::kSunGlow.b,
                                    0);
  cairo_arc(cr, cx, cy, radius * 2.6, 0, kTau);
  cairo_set_source(cr, glow);
  cairo_fill(cr);
  cairo_pattern_destroy(glow);
  constexpr int kRays = 12;
  // Each ray is a thin triangle with its base at 1.15 radii, 0.09 radians to either side of its
  // angle, and its tip at 1.7 radii. Twelve rays stand 30 degrees apart and are gathered in one
  // path for a single fill.
  for (int i = 0; i < kRays; ++i) {
    const double a = kTau * i / kRays;
    cairo_move_to(cr, cx + std::cos(a - 0.09) * radius * 1.15, cy + std::sin(a - 0.09) * radius * 1.15);
    cairo_line_to(cr, cx + std::cos(a) * radius * 1.7, cy + std::sin(a) * radius * 1.7);
    cairo_line_to(cr, cx + std::cos(a + 0.09) * radius * 1.15, cy + std::sin(a + 0.09) * radius * 1.15);
    cairo_close_path(cr);
  }
  SetColour(cr, palette::kSun, 0.75);
  cairo_fill(cr);
  cairo_arc(cr, cx, cy, radius, 0, kTau);
  FillShadedAndOutline(cr, palette::kSunGlow, palette::kSun, cx - radius, cy - radius, cx + radius * 0.5,
                       cy + radius * 0.5, kFineLineWidth);
}

// A cloud of overlapping puffs with a flat, shaded underside.
void DrawCloud(cairo_t* cr, double cx, double cy, double scale) {
  // Each puff is an x offset, a y offset and a radius, all multiplied by scale.
  static constexpr double kPuffs[][3] = {
      {-38, 4, 18}, {-16, -10, 24}, {12, -14, 26}, {36, -2, 20}, {0, 6, 20}};
  for (const auto& puff : kPuffs) {
    // Without a new sub-path, cairo_arc would join the end of the last puff to the start of this
    // one with a straight line.
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx + puff[0] * scale, cy + puff[1] * scale, puff[2] * scale, 0, kTau);
  }
  cairo_rectangle(cr, cx - 40 * scale, cy, 78 * scale, 14 * scale);
  // The puffs and the rectangle overlap and all run the same way round, so the winding rule fills
  // them as one shape. The even-odd rule would leave holes in the overlaps.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  // The gradient covers 56 units of scale, so its first stop at 0.3 lies about 23 units above cy.
  // Everything higher keeps the plain cloud colour.
  cairo_pattern_t* shade = cairo_pattern_create_linear(0, cy - 40 * scale, 0, cy + 16 * scale);
  cairo_pattern_add_color_stop_rgb(shade, 0.3, palette::kCloud.r, palette::kCloud.g, palette::kCloud.b);
  cairo_pattern_add_color_stop_rgb(shade, 1, palette::kCloudShade.r, palette::kCloudShade.g,
                                   palette::kCloudShade.b);
  cairo_set_source(cr, shade);
  cairo_fill(cr);
  cairo_pattern_destroy(shade);
}

void DrawSea(cairo_t* cr, double width, double horizon, double shore, std::uint32_t seed) {
  FillRectGradient(cr, 0, horizon, width, shore - horizon + 4, palette::kSeaFar, palette::kSeaNear);
  // Wave crests: rows that widen and spread out towards the viewer.
  Lcg random(seed);
  for (int row = 0; row < 9; ++row) {
    // t is the middle of the row on a scale from 0 at the horizon to 1 at the shore. Squaring it
    // for y crowds the far rows together: with the backdrop's 232 and 318, row 0 lies near 235 and
    // row 8 near 312, while the crest length grows from about 12 to 42.
    const double t = (row + 0.5) / 9;
    const double y = horizon + (shore - horizon) * t * t + 3;
    const double length = 10 + 34 * t;
    cairo_set_line_width(cr, 0.8 + 1.6 * t);
    // A random start around the left edge keeps the rows from lining up, and a step of at least
    // 1.6 lengths leaves a gap after each crest. Every draw moves the generator on, so one draw
    // more or less shifts all the crests that follow.
    for (double x = -20 + random.Unit() * 40; x < width; x += length * (1.6 + random.Unit())) {
      cairo_move_to(cr, x, y);
      cairo_curve_to(cr, x + length * 0.3, y - 3 * t - 1, x + length * 0.7, y - 3 * t - 1, x + length, y);
    }
    SetColour(cr, palette::kFoam, 0.35 + 0.35 * t);
    // Each row is stroked by itself because line width and opacity apply to a whole stroke, and
    // both change with t.
    cairo_stroke(cr);
  }
  cairo_move_to(cr, 0, horizon);
  cairo_line_to(cr, width, horizon);
  SetColour(cr, Mix(palette::kSeaFar, palette::kInk, 0.3));
  cairo_set_line_width(cr, 1.2);
  cairo_stroke(cr);
}

// The beach from the wet shore line down, with a foamy edge of the last wave.
void DrawSand(cairo_t* cr, double width, double shore, double bottom, std::uint32_t seed) {
  // Leaves an open path from the left edge in waves of 40 pixels, for the caller to close or
  // stroke. If width is no multiple of 40, the last wave runs past the right edge.
  auto shoreLine = [&](double offset) {
    cairo_move_to(cr, 0, shore + offset);
    for (double x = 0; x < width; x += 40)
      cairo_curve_to(cr, x + 13, shore + offset - 4, x + 27, shore + offset + 4, x + 40, shore + offset);
  };
  shoreLine(6);
  cairo_line_to(cr, width, bottom);
  cairo_line_to(cr, 0, bottom);
  cairo_close_path(cr);
  // The stops are fractions of the beach's height. On the backdrop, with 162 rows of sand, the wet
  // colour has turned into dark sand after about 19 rows and then lightens down to the bottom.
  cairo_pattern_t* sand = cairo_pattern_create_linear(0, shore, 0, bottom);
  cairo_pattern_add_color_stop_rgb(sand, 0, palette::kWetSand.r, palette::kWetSand.g, palette::kWetSand.b);
  cairo_pattern_add_color_stop_rgb(sand, 0.12, palette::kSandDark.r, palette::kSandDark.g,
                                   palette::kSandDark.b);
  cairo_pattern_add_color_stop_rgb(sand, 1, palette::kSandLight.r, palette::kSandLight.g,
                                   palette::kSandLight.b);
  cairo_set_source(cr, sand);
  cairo_fill(cr);
  cairo_pattern_destroy(sand);
  shoreLine(2);
  SetColour(cr, palette::kFoam, 0.95);
  cairo_set_line_width(cr, 4);
  cairo_stroke(cr);
  Lcg random(seed);
  // The number of grains is fixed, so a smaller beach looks more densely speckled. Grains start 14
  // pixels below the shore to keep off the foam, which means bottom must lie more than 14 below
  // shore.
  for (int i = 0; i < 900; ++i) {
    const double x = random.Unit() * width;
    const double y = shore + 14 + random.Unit() * (bottom - shore - 14);
    cairo_arc(cr, x, y, 0.5 + random.Unit() * 0.9, 0, kTau);
    SetColour(cr, random.Unit() < 0.5 ? palette::kSandDark : palette::kSandLight, 0.8);
    cairo_fill(cr);
  }
}

// Draws a unit circle in a scaled coordinate system, so that one round gradient becomes a soft
// ellipse with half-axes rx and ry. The restore keeps that scale from reaching later drawing.
void DrawShadow(cairo_t* cr, double cx, double cy, double rx, double ry) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  cairo_pattern_t* shade = cairo_pattern_create_radial(0, 0, 0.2, 0, 0, 1);
  cairo_pattern_add_color_stop_rgba(shade, 0, 0.35, 0.25, 0.1, 0.45);
  cairo_pattern_add_color_stop_rgba(shade, 1, 0.35, 0.25, 0.1, 0);
  cairo_arc(cr, 0, 0, 1, 0, kTau);
  cairo_set_source(cr, shade);
  cairo_fill(cr);
  cairo_pattern_destroy(shade);
  cairo_restore(cr);
}

// Two mirrored curves run from the hinge, half a size below cy, to the top, one size above it. The
// five ribs fan out from just above the hinge.
void DrawShell(cairo_t* cr, double cx, double cy, double size) {
  cairo_move_to(cr, cx, cy + size * 0.5);
  cairo_curve_to(cr, cx - size * 1.1, cy, cx - size * 0.6, cy - size, cx, cy - size);
  cairo_curve_to(cr, cx + size * 0.6, cy - size, cx + size * 1.1, cy, cx, cy + size * 0.5);
  FillShadedAndOutline(cr, Rgb(255, 236, 226), Rgb(236, 150, 140), cx - size, cy - size, cx + size, cy + size,
                       kFineLineWidth);
  for (int i = -2; i <= 2; ++i) {
    cairo_move_to(cr, cx, cy + size * 0.45);
    cairo_line_to(cr, cx + i * size * 0.28, cy - size * 0.8);
  }
  SetColour(cr, Rgb(200, 110, 100));
  cairo_set_line_width(cr, 0.8);
  cairo_stroke(cr);
}

// Centre and half-axes are in pixels of the rocks sprite. The seed fixes both the outline and the
// texture of a stone.
struct Boulder {
  double cx, cy, rx, ry;
  std::uint32_t seed;
  double brownness;
};

void DrawBoulder(cairo_t* cr, const Boulder& b) {
  const Colour light = Mix(palette::kRockLight, palette::kRockBrown, b.brownness);
  // The dark end moves only half as far towards brown as the light end does.
  const Colour dark = Mix(palette::kRockDark, Mix(palette::kRockDark, palette::kRockBrown, 0.5), b.brownness);
  BlobPath(cr, b.cx, b.cy, b.rx, b.ry, 0.1, b.seed);
  // The inner circle sits up and to the left of the centre, which puts the light on that side. The
  // outer radius follows rx alone, so on a tall stone such as 36 by 56 it is 43, and the parts
  // beyond it stay at the dark colour.
  cairo_pattern_t* shade =
      cairo_pattern_create_radial(b.cx - b.rx * 0.35, b.cy - b.ry * 0.4, b.rx * 0.1, b.cx, b.cy, b.rx * 1.2);
  cairo_pattern_add_color_stop_rgb(shade, 0, light.r, light.g, light.b);
  cairo_pattern_add_color_stop_rgb(shade, 1, dark.r, dark.g, dark.b);
  cairo_set_source(cr, shade);
  // The path is kept, because the ink outline below strokes the same shape.
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(shade);
  SetColour(cr, palette::kInk);
  cairo_set_line_width(cr, kOutlineWidth);
  cairo_stroke(cr);
  // A crack and a few pits give the stone its texture.
  Lcg random(b.seed * 7 + 3);
  const double startX = b.cx + (random.Unit() - 0.2) * b.rx * 0.6;
  const double startY = b.cy - b.ry * 0.2;
  cairo_move_to(cr, startX, startY);
  cairo_curve_to(cr, startX + b.rx * 0.15, startY + b.ry * 0.2, startX - b.rx * 0.1, startY + b.ry * 0.35,
                 startX + b.rx * 0.1, startY + b.ry * 0.55);
  SetColour(cr, palette::kInk, 0.7);
  cairo_set_line_width(cr, kFineLineWidth);
  cairo_stroke(cr);
  for (int i = 0; i < 6; ++i) {
    // Limiting r to 0.7 of the half-axes keeps the pits away from the outline.
    const double a = random.Unit() * kTau, r = random.Unit() * 0.7;
    cairo_arc(cr, b.cx + std::cos(a) * r * b.rx, b.cy + std::sin(a) * r * b.ry, 1 + random.Unit() * 1.5, 0,
              kTau);
    SetColour(cr, dark, 0.6);
    cairo_fill(cr);
  }
}

// Only builds the path; the caller fills and outlines it. cairo_arc links the four corner arcs
// with straight lines, which become the sides. Width and height must be at least 20, twice the
// corner radius.
void DrawBoard(cairo_t* cr, double x, double y, double w, double h) {
  cairo_new_sub_path(cr);
  constexpr double kCorner = 10;
  cairo_arc(cr, x + w - kCorner, y + kCorner, kCorner, -kTau / 4, 0);
  cairo_arc(cr, x + w - kCorner, y + h - kCorner, kCorner, 0, kTau / 4);
  cairo_arc(cr, x + kCorner, y + h - kCorner, kCorner, kTau / 4, kTau / 2);
  cairo_arc(cr, x + kCorner, y + kCorner, kCorner, kTau / 2, kTau * 3 / 4);
  cairo_close_path(cr);
}

void DrawPost(cairo_t* cr, double x, double top, double bottom, double width) {
  cairo_rectangle(cr, x - width / 2, top, width, bottom - top);
  // The shading runs across the post, from its left edge to its right, hence the equal y values.
  FillShadedAndOutline(cr, palette::kWoodLight, palette::kWoodDark, x - width / 2, 0, x + width / 2, 0);
  for (double gy = top + 12; gy < bottom - 8; gy += 23) {
    cairo_move_to(cr, x - width * 0.2, gy);
    cairo_curve_to(cr, x - width * 0.1, gy + 6, x + width * 0.15, gy + 4, x + width * 0.1, gy + 14);
  }
  SetColour(cr, palette::kWoodGrain, 0.8);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

// Centres a line of bold letters at (cx, baseline) with a dark outline under the fill.
void DrawLegend(cairo_t* cr, const char* text, double cx, double baseline, double size, Colour fill) {
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text, &extents);
  // Subtracting the bearing centres the visible letters, not the pen position. With cx 80, width
  // 100 and bearing 2, the pen starts at 28 and the ink spans 30 to 130.
  cairo_move_to(cr, cx - extents.width / 2 - extents.x_bearing, baseline);
  cairo_text_path(cr, text);
  FillFlatAndOutline(cr, fill, kFineLineWidth);
}

}  // namespace

RgbImage Background() {
  SpriteCanvas canvas(kScreen.Width(), kScreen.Height());
  cairo_t* cr = canvas.cr();
  FillRectGradient(cr, 0, 0, kScreen.Width(), kHorizonY, palette::kSkyTop, palette::kSkyHorizon);
  DrawSun(cr, 548, 66, 34);
  DrawCloud(cr, 140, 70, 1.2);
  DrawCloud(cr, 350, 128, 0.9);
  DrawCloud(cr, 610, 190, 0.8);
  DrawCloud(cr, 40, 180, 0.7);
  DrawSea(cr, kScreen.Width(), kHorizonY, kShoreY, 11);
  DrawSand(cr, kScreen.Width(), kShoreY, kScreen.Height(), 23);
  // Soft shadows where the rocks, the sign's posts and the babe stand on the sand.
  DrawShadow(cr, kRocksPlace.left + 90, kRocksPlace.top + kRocksPlace.Height() - 6, 110, 16);
  // The offsets 40 and 120 are the x positions of the two posts in Sign and must change along with
  // them.
  DrawShadow(cr, kSignPlace.left + 40, kSignPlace.top + kSignPlace.Height() - 6, 26, 7);
  DrawShadow(cr, kSignPlace.left + 120, kSignPlace.top + kSignPlace.Height() - 6, 26, 7);
  DrawShadow(cr, kBabePlace.left + 128, kScreen.Height() - 4, 70, 10);
  DrawShell(cr, 420, 452, 8);
  DrawShell(cr, 186, 372, 6);
  DrawShell(cr, 452, 350, 5);
  return canvas.Opaque();
}

RgbImage Rocks() {
  SpriteCanvas canvas(kRocksPlace.Width(), kRocksPlace.Height());
  cairo_t* cr = canvas.cr();
  // A dark core under the boulders, so that no gap between them lets the ball show through.
  BlobPath(cr, 100, 180, 75, 125, 0.05, 5, 12);
  SetColour(cr, palette::kRockDark);
  cairo_fill(cr);
  // Listed from the top of the pile down, so each lower stone is painted over the ones it overlaps
  // above.
  static constexpr Boulder kPile[] = {
      {108, 42, 46, 38, 101, 0.2}, {56, 98, 48, 44, 102, 0.6},   {132, 104, 48, 50, 103, 0.1},
      {42, 170, 42, 46, 104, 0.3}, {112, 172, 60, 52, 105, 0.7}, {150, 238, 36, 56, 106, 0.2},
      {66, 240, 60, 50, 107, 0.1}, {30, 284, 36, 28, 108, 0.8},  {110, 284, 62, 28, 109, 0.4},
  };
  for (const Boulder& boulder : kPile) DrawBoulder(cr, boulder);
  return canvas.Keyed();
}

RgbImage Sign() {
  SpriteCanvas canvas(kSignPlace.Width(), kSignPlace.Height());
  cairo_t* cr = canvas.cr();
  constexpr double kBoardTop = 8, kBoardHeight = 118, kGround = 254;
  // The posts start 40 pixels below the board's top edge, and the board is painted later, which
  // hides their upper ends.
  DrawPost(cr, 40, kBoardTop + 40, kGround, 20);
  DrawPost(cr, 120, kBoardTop + 40, kGround, 20);
  // A little heap of sand where the posts go into the beach.
  for (double x : {40.0, 120.0}) {
    cairo_move_to(cr, x - 26, kGround + 5);
    cairo_curve_to(cr, x - 14, kGround - 10, x + 14, kGround - 10, x + 26, kGround + 5);
    cairo_close_path(cr);
    FillShadedAndOutline(cr, palette::kSandLight, palette::kSandDark, 0, kGround - 10, 0, kGround + 5,
                         kFineLineWidth);
  }
  DrawBoard(cr, 4, kBoardTop, 152, kBoardHeight);
  FillShadedAndOutline(cr, palette::kWoodLight, palette::kWoodDark, 4, kBoardTop, 156,
                       kBoardTop + kBoardHeight);
  for (double y = kBoardTop + 14; y < kBoardTop + kBoardHeight - 6; y += 26) {
    cairo_move_to(cr, 10, y);
    cairo_curve_to(cr, 50, y - 3, 100, y + 4, 150, y - 1);
  }
  SetColour(cr, palette::kWoodGrain, 0.5);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  DrawBoard(cr, 14, kBoardTop + 10, 132, kBoardHeight - 20);
  FillShadedAndOutline(cr, palette::kSignPaint, Mix(palette::kSignPaint, palette::kWoodLight, 0.4), 14,
                       kBoardTop + 10, 146, kBoardTop + kBoardHeight - 10, kFineLineWidth);
  DrawLegend(cr, "BIKINI", 80, kBoardTop + 52, 30, palette::kSignLetters);
  DrawLegend(cr, "BEACH", 80, kBoardTop + 92, 30, palette::kSignLetters);
  // The nail heads sit at the corners of the painted panel, so they come after it.
  for (double x : {12.0, 148.0}) {
    for (double y : {kBoardTop + 9, kBoardTop + kBoardHeight - 9}) {
      cairo_arc(cr, x, y, 2.5, 0, kTau);
      SetColour(cr, Rgb(90, 90, 96));
      cairo_fill(cr);
    }
  }
  return canvas.Keyed();
}

RgbImage Splash() {
  SpriteCanvas canvas(kSplashPlace.Width(), kSplashPlace.Height());
  cairo_t* cr = canvas.cr();
  const double w = kSplashPlace.Width(), h = kSplashPlace.Height();
  constexpr double kBorder = 12;
  // The postcard, slightly tilted shadows aside, is a white card with a picture inset.
  DrawBoard(cr, 1.5, 1.5, w - 3, h - 3);
  FillShadedAndOutline(cr, Rgb(255, 252, 244), Rgb(236, 228, 210), 0, 0, w, h);
  // The extra 44 pixels below the picture leave a strip of the card free for the name.
  const double px = kBorder, py = kBorder, pw = w - 2 * kBorder, ph = h - 2 * kBorder - 44;
  // Inside this save the origin is the picture's corner, so the backdrop's helpers work unchanged,
  // and the clip cuts off whatever runs over the edges. The restore must come before the frame is
  // stroked, or the clip would remove the outer half of its line.
  cairo_save(cr);
  cairo_rectangle(cr, px, py, pw, ph);
  cairo_clip(cr);
  cairo_translate(cr, px, py);
  const double horizon = ph * 0.5, shore = ph * 0.68;
  FillRectGradient(cr, 0, 0, pw, horizon, palette::kSkyTop, palette::kSkyHorizon);
  DrawSun(cr, pw - 44, 40, 20);
  DrawCloud(cr, 60, 50, 0.7);
  DrawSea(cr, pw, horizon, shore, 31);
  DrawSand(cr, pw, shore, ph, 37);
  DrawShadow(cr, pw / 2 + 8, ph - 26, 58, 10);
  DrawBall(cr, pw / 2, ph * 0.44, 64, 20);
  cairo_restore(cr);
  cairo_rectangle(cr, px, py, pw, ph);
  SetColour(cr, palette::kInk);
  cairo_set_line_width(cr, kFineLineWidth);
  cairo_stroke(cr);
  DrawLegend(cr, "STACKEL", w / 2, h - kBorder - 10, 34, Rgb(40, 100, 220));
  return canvas.Keyed();
}

}  // namespace assets
