/*
 * Draws the simple shapes the views lay over a picture: blended and solid rectangles, outlines,
 * lines, scaled insets and shadowed labels. Each works directly on the picture it is given, so
 * what is drawn later lies on top. Rectangles are cut to the picture's bounds before they are
 * filled, while lines and insets test pixel by pixel, so a shape may hang over an edge. Words go
 * through the caller's TextRenderer, and the fonts and colours are constants.
 */
#include "platform/views/overlay.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace stackel::views {

void FillBlend(Image& picture, PixelRect rect, Pixel colour, int alpha) {
  rect = rect.Intersect(picture.Bounds());
  for (int y = rect.top; y < rect.bottom; ++y) {
    Pixel* row = picture.Row(y);
    for (int x = rect.left; x < rect.right; ++x) row[x] = Blend(row[x], colour, alpha);
  }
}

void FillSolid(Image& picture, PixelRect rect, Pixel colour) {
  // The blitter's fill draws nothing for a rectangle that leaves the picture, so clip first.
  Fill(picture, rect.Intersect(picture.Bounds()), colour);
}

// The rings go inwards, so the outline never leaves rect. A thickness too large for it ends early:
// a 4 x 4 rect gets rings of 4 x 4 and 2 x 2, then r is empty.
void Outline(Image& picture, PixelRect rect, Pixel colour, int thickness) {
  for (int t = 0; t < thickness; ++t) {
    const PixelRect r = rect.Grown(-t);
    if (r.Empty()) return;
    FillSolid(picture, {r.left, r.top, r.right, r.top + 1}, colour);
    FillSolid(picture, {r.left, r.bottom - 1, r.right, r.bottom}, colour);
    FillSolid(picture, {r.left, r.top, r.left + 1, r.bottom}, colour);
    FillSolid(picture, {r.right - 1, r.top, r.right, r.bottom}, colour);
  }
}

// Bresenham's line for every direction, both ends included; dy is kept negative so one error term
// serves both axes. From (0, 0) to (3, 1) it sets (0, 0), (1, 0), (2, 1) and (3, 1).
void Line(Image& picture, int x0, int y0, int x1, int y1, Pixel colour) {
  int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int error = dx + dy;
  for (;;) {
    // Points outside are skipped, not clipped beforehand, so the visible part keeps its slope.
    if (x0 >= 0 && y0 >= 0 && x0 < picture.width && y0 < picture.height) picture.At(x0, y0) = colour;
    if (x0 == x1 && y0 == y1) return;
    // Taken once before both tests, as the first changes error.
    int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x0 += sx;
    }
    if (twice <= dx) {
      error += dx;
      y0 += sy;
    }
  }
}

void DrawPictureInset(Image& picture, int left, int top, const PictureInset& inset) {
  const Image& source = *inset.source;
  const InsetGrid& grid = inset.sampled;
  for (int y = 0; y < grid.high; ++y) {
    const int py = top + y;
    if (py < 0 || py >= picture.height) continue;
    const Pixel* row = source.Row(std::min(source.height - 1, grid.Y(y)));
    for (int x = 0; x < grid.wide; ++x) {
      const int px = left + x;
      if (px < 0 || px >= picture.width) continue;
      Pixel pixel = row[std::min(source.width - 1, grid.X(x))];
      // The check pattern is looked up by the inset's own position, so its squares don't scale
      // with the source.
      if (inset.key && pixel == *inset.key) pixel = inset.keyCheck.At(x, y);
      // Comes after the key's replacement, so key pixels in the cut part are tinted too.
      if (!inset.kept.Contains(inset.keptGrid.X(x), inset.keptGrid.Y(y)))
        pixel = Blend(pixel, kCutColour, 150);
      picture.At(px, py) = pixel;
    }
  }
}

void Label(Image& picture, TextRenderer& text, int x, int y, const std::string& words, Pixel colour,
           const FontSpec& font) {
  text.Draw(picture, x + 1, y + 1, words, font, 0x000000);
  text.Draw(picture, x, y, words, font, colour);
}

// The extra 1 is the shadow's shift to the right in Label.
int LabelWidth(TextRenderer& text, const std::string& words, const FontSpec& font) {
  // Measured in the shadow's black, which keeps the rendering for drawing the shadow.
  return text.Width(words, font, 0x000000) + 1;
}

const FontSpec& LabelFont() {
  static const FontSpec font{"DejaVu Sans", 8, true, false, false};
  return font;
}

const FontSpec& FigureFont() {
  // The labels' face a point smaller: the page carries that face only.
  static const FontSpec font{"DejaVu Sans", 7, true, false, false};
  return font;
}

// Colours repeat after eight: index 9 gets the same as index 1.
Pixel BlitColour(std::size_t index) {
  static constexpr std::array<Pixel, 8> kColours = {0xFFFFFF, 0xFF9F1C, 0x2EC4FF, 0xB8F04A,
                                                    0xFF4FD8, 0xFFE14D, 0x9F8CFF, 0x4DFFC3};
  return kColours[index % kColours.size()];
}

}  // namespace stackel::views
