// The one cartoon style shared by every picture: the palette, the ink outline, and helpers
// for shaded, outlined shapes.
#pragma once

#include <cairo.h>

#include <cstdint>

namespace assets {

struct Colour {
  double r, g, b;
};

constexpr Colour Rgb(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0}; }

namespace palette {
constexpr Colour kInk = Rgb(52, 34, 30);
constexpr Colour kSkyTop = Rgb(40, 120, 220);
constexpr Colour kSkyHorizon = Rgb(190, 228, 250);
constexpr Colour kSun = Rgb(255, 224, 90);
constexpr Colour kSunGlow = Rgb(255, 246, 190);
constexpr Colour kCloud = Rgb(255, 255, 255);
constexpr Colour kCloudShade = Rgb(200, 214, 232);
constexpr Colour kSeaFar = Rgb(20, 96, 170);
constexpr Colour kSeaNear = Rgb(30, 160, 190);
constexpr Colour kFoam = Rgb(240, 250, 252);
constexpr Colour kSandLight = Rgb(250, 224, 160);
constexpr Colour kSandDark = Rgb(222, 180, 110);
constexpr Colour kWetSand = Rgb(196, 160, 104);
constexpr Colour kRockLight = Rgb(168, 158, 146);
constexpr Colour kRockDark = Rgb(92, 80, 72);
constexpr Colour kRockBrown = Rgb(140, 112, 88);
constexpr Colour kWoodLight = Rgb(206, 150, 86);
constexpr Colour kWoodDark = Rgb(140, 88, 46);
constexpr Colour kWoodGrain = Rgb(120, 74, 40);
constexpr Colour kSignPaint = Rgb(250, 240, 214);
constexpr Colour kSignLetters = Rgb(200, 40, 40);
constexpr Colour kSkin = Rgb(244, 196, 160);
constexpr Colour kSkinShade = Rgb(214, 156, 122);
constexpr Colour kSkinLight = Rgb(255, 222, 196);
constexpr Colour kHair = Rgb(232, 180, 64);
constexpr Colour kHairShade = Rgb(180, 124, 36);
constexpr Colour kLips = Rgb(214, 70, 86);
constexpr Colour kEyeWhite = Rgb(255, 255, 255);
constexpr Colour kEyeIris = Rgb(46, 110, 190);
}  // namespace palette

// Line widths of the ink outline.
constexpr double kOutlineWidth = 2.5;
constexpr double kFineLineWidth = 1.5;

inline void SetColour(cairo_t* cr, Colour c, double alpha = 1.0) {
  cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

inline Colour Mix(Colour a, Colour b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Fills the current path with one colour and outlines it in ink.
inline void FillFlatAndOutline(cairo_t* cr, Colour fill, double outline) {
  SetColour(cr, fill);
  cairo_fill_preserve(cr);
  SetColour(cr, palette::kInk);
  cairo_set_line_width(cr, outline);
  cairo_stroke(cr);
}

// Fills the current path with a light-from-upper-left gradient across the given box and
// strokes it with the ink outline; the path is consumed.
void FillShadedAndOutline(cairo_t* cr, Colour light, Colour dark, double x0, double y0, double x1, double y1,
                          double outline = kOutlineWidth);

// A closed, smooth, irregular blob around (cx, cy): radii vary by up to `roughness` of the
// mean, chosen by `seed` (a fixed LCG, so the same seed gives the same outline).
void BlobPath(cairo_t* cr, double cx, double cy, double rx, double ry, double roughness, std::uint32_t seed,
              int points = 9);

// A small deterministic pseudo-random source (LCG), for texture and noise.
class Lcg {
 public:
  explicit Lcg(std::uint32_t seed) : state_(seed) {}
  std::uint32_t Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_;
  }
  // Uniform in [0, 1).
  double Unit() { return (Next() >> 8) / 16777216.0; }

 private:
  std::uint32_t state_;
};

}  // namespace assets
