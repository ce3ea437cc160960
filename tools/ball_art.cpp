// Per-pixel sphere shading for the ball, supersampled for smooth edges and seams, then
// painted through cairo so that it lands on any picture (the ball sprite, the splash).
#include "ball_art.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "art_style.h"
#include "sprite_canvas.h"

namespace assets {
namespace {

constexpr int kSegments = 6;
// Six different colours, so that no turn of less than a full circle looks the same.
constexpr std::array<Colour, kSegments> kSegmentColours = {Rgb(228, 48, 48),  Rgb(250, 214, 40),
                                                           Rgb(40, 100, 220), Rgb(248, 248, 248),
                                                           Rgb(250, 140, 30), Rgb(46, 170, 90)};
constexpr Colour kCapColour = Rgb(250, 250, 250);
constexpr Colour kSeamColour = Rgb(120, 40, 40);
constexpr double kPoleTiltDegrees = 40;
constexpr double kCapAngleDegrees = 17;
constexpr double kSeamHalfWidth = 0.018;  // in units of the radius
constexpr int kSupersample = 4;
constexpr double kDegrees = std::numbers::pi / 180;

struct Vec {
  double x, y, z;
};
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Normalised(Vec v) {
  const double length = std::sqrt(Dot(v, v));
  return {v.x / length, v.y / length, v.z / length};
}

// Light from the upper left, in front (screen y points down, z towards the viewer).
const Vec kLight = Normalised({-0.5, -0.65, 0.6});
const Vec kHalfway = Normalised({kLight.x, kLight.y, kLight.z + 1});

// The colour of the ball's surface at unit normal n, before lighting.
Colour SurfaceColour(Vec n, double spin) {
  const double tilt = kPoleTiltDegrees * kDegrees;
  const Vec pole{0, -std::sin(tilt), std::cos(tilt)};
  const Vec across{1, 0, 0};
  const Vec up{0, std::cos(tilt), std::sin(tilt)};
  const double x = Dot(n, across), y = Dot(n, up), z = Dot(n, pole);
  const double fromPole = std::acos(std::clamp(z, -1.0, 1.0));
  const double capAngle = kCapAngleDegrees * kDegrees;
  if (fromPole < capAngle) return kCapColour;
  if (fromPole < capAngle + kSeamHalfWidth * 2) return kSeamColour;
  if (fromPole > std::numbers::pi - capAngle) return kCapColour;
  // Screen y points down, so a growing angle turns clockwise as seen by the viewer.
  double longitude = std::atan2(y, x) - spin;
  const double segment = 2 * std::numbers::pi / kSegments;
  longitude =
      std::fmod(std::fmod(longitude, 2 * std::numbers::pi) + 2 * std::numbers::pi, 2 * std::numbers::pi);
  const int index = static_cast<int>(longitude / segment) % kSegments;
  const double toBoundary = std::min(longitude - index * segment, (index + 1) * segment - longitude);
  if (toBoundary * std::sin(fromPole) < kSeamHalfWidth) return kSeamColour;
  return kSegmentColours[index];
}

Colour Lit(Colour base, Vec n) {
  const double diffuse = 0.42 + 0.58 * std::max(0.0, Dot(n, kLight));
  const double specular = 0.55 * std::pow(std::max(0.0, Dot(n, kHalfway)), 36);
  auto channel = [&](double c) { return std::min(1.0, c * diffuse + specular); };
  return {channel(base.r), channel(base.g), channel(base.b)};
}

}  // namespace

void DrawBall(cairo_t* cr, double cx, double cy, double radius, double spinDegrees) {
  const int size = static_cast<int>(std::ceil(2 * radius)) + 2;
  cairo_surface_t* sphere = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  unsigned char* data = cairo_image_surface_get_data(sphere);
  const int stride = cairo_image_surface_get_stride(sphere);
  const double centre = size / 2.0;
  const double spin = spinDegrees * kDegrees;
  for (int py = 0; py < size; ++py) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(py) * stride);
    for (int px = 0; px < size; ++px) {
      double r = 0, g = 0, b = 0;
      int covered = 0;
      for (int sy = 0; sy < kSupersample; ++sy) {
        for (int sx = 0; sx < kSupersample; ++sx) {
          const double u = (px + (sx + 0.5) / kSupersample - centre) / radius;
          const double v = (py + (sy + 0.5) / kSupersample - centre) / radius;
          const double d2 = u * u + v * v;
          if (d2 >= 1) continue;
          const Vec n{u, v, std::sqrt(1 - d2)};
          const Colour c = Lit(SurfaceColour(n, spin), n);
          r += c.r, g += c.g, b += c.b;
          ++covered;
        }
      }
      // Premultiplied: the sums over covered samples already carry the coverage.
      const double samples = kSupersample * kSupersample;
      auto byte = [&](double v) { return static_cast<std::uint32_t>(std::lround(v / samples * 255)); };
      row[px] = (byte(covered) << 24) | (byte(r) << 16) | (byte(g) << 8) | byte(b);
    }
  }
  cairo_surface_mark_dirty(sphere);
  cairo_save(cr);
  cairo_set_source_surface(cr, sphere, cx - centre, cy - centre);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(sphere);

  cairo_arc(cr, cx, cy, radius - 0.5, 0, 2 * std::numbers::pi);
  SetColour(cr, palette::kInk);
  cairo_set_line_width(cr, kOutlineWidth * radius / 47);
  cairo_stroke(cr);
}

RgbImage BallFrame(int frame) {
  SpriteCanvas canvas(kBallSpriteSize, kBallSpriteSize);
  const double half = kBallSpriteSize / 2.0;
  DrawBall(canvas.cr(), half, half, half - 3, frame * 360.0 / kBallFrames);
  return canvas.Keyed();
}

}  // namespace assets
