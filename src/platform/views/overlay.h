// Small drawing steps of the views over a copy of the shown picture: blended fills, outlines,
// lines, shadowed labels and insets of a picture, all clipped to the picture.
#pragma once

#include <optional>
#include <string>

#include "platform/base/pixels.h"
#include "platform/raster/blit.h"
#include "platform/raster/text.h"
#include "platform/views/palette.h"

namespace stackel::views {

// a / 256 of colour over the pixel.
inline Pixel Blend(Pixel under, Pixel colour, int a) {
  auto mix = [&](int shift) {
    int u = static_cast<int>((under >> shift) & 0xFF);
    int c = static_cast<int>((colour >> shift) & 0xFF);
    return static_cast<Pixel>(u + (((c - u) * a) >> 8)) << shift;
  };
  return mix(16) | mix(8) | mix(0);
}

void FillBlend(Image& picture, PixelRect rect, Pixel colour, int alpha);
// The same at full strength: the rectangle takes the colour.
void FillSolid(Image& picture, PixelRect rect, Pixel colour);
void Outline(Image& picture, PixelRect rect, Pixel colour, int thickness);
void Line(Image& picture, int x0, int y0, int x1, int y1, Pixel colour);
// The font of every label of the views, and a narrower one for figures in a small box.
const FontSpec& LabelFont();
const FontSpec& FigureFont();

// Text with a black shadow one pixel down and right, readable over any picture.
void Label(Image& picture, TextRenderer& text, int x, int y, const std::string& words, Pixel colour,
           const FontSpec& font = LabelFont());
// The columns a label covers from its x, its shadow's included, and its rows.
int LabelWidth(TextRenderer& text, const std::string& words, const FontSpec& font = LabelFont());

// An inset `wide` x `high` pixels that stands for the rectangle `over` of something (a picture,
// the screen): inset pixel (x, y) stands for its point (X(x), Y(y)), by the nearest pixel.
struct InsetGrid {
  PixelRect over;
  int wide = 1, high = 1;
  int X(int x) const { return over.left + x * over.Width() / wide; }
  int Y(int y) const { return over.top + y * over.Height() / high; }
};

// A picture shown small in an inset: each inset pixel the source pixel its grid gives (within
// the picture), the key colour under a checkerboard, and the pixels whose point of `keptGrid`
// lies outside `kept` (what the call left out of the picture: a clip's cut) dimmed under red.
struct PictureInset {
  const Image* source = nullptr;
  std::optional<Pixel> key;
  InsetGrid sampled;
  Checkerboard keyCheck;
  InsetGrid keptGrid;
  PixelRect kept;
};
// Draws the inset with its top-left corner at (left, top).
void DrawPictureInset(Image& picture, int left, int top, const PictureInset& inset);

// A colour of its own for each blit of the frame, by its place in the order.
Pixel BlitColour(std::size_t index);

}  // namespace stackel::views
