// Small drawing steps of the views over a copy of the shown picture: blended fills, outlines,
// lines and shadowed labels, all clipped to the picture.
#pragma once

#include <string>

#include "platform/base/pixels.h"
#include "platform/raster/blit.h"
#include "platform/raster/text.h"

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

// The part of rect inside the picture; empty when none is.
PixelRect ClipTo(const Image& picture, PixelRect rect);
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

// A colour of its own for each blit of the frame, by its place in the order.
Pixel BlitColour(std::size_t index);

}  // namespace stackel::views
