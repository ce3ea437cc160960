// A cairo drawing surface for one picture, and its conversion to the program's key-green
// convention: anti-aliased edges are resolved against transparency, never against green.
#pragma once

#include <cairo.h>

#include "asset_files.h"
#include "facts/scene_layout.h"

namespace assets {

// Pure green marks transparent pixels in every picture the program loads.
constexpr std::uint32_t kKeyGreen = stackel::kKeyPixel;
// An opaque pixel that would come out exactly key-green is moved to this neighbour.
constexpr std::uint32_t kNearKeyGreen = 0x00FE00;

class SpriteCanvas {
 public:
  SpriteCanvas(int width, int height);
  ~SpriteCanvas();
  SpriteCanvas(const SpriteCanvas&) = delete;
  SpriteCanvas& operator=(const SpriteCanvas&) = delete;

  cairo_t* cr() const { return cr_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // Pixels at least half covered become opaque with their colour un-premultiplied; the rest
  // become key green.
  RgbImage Keyed() const;
  // Every pixel taken as opaque (for pictures drawn edge to edge).
  RgbImage Opaque() const;

 private:
  RgbImage Convert(bool keyed) const;

  int width_;
  int height_;
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

}  // namespace assets
