// The x-ray: over a copy of the shown frame, each blit's destination outlined in its own
// colour with its number in the blit order and its surface's name; the sprites' key-colour
// pixels under a checkerboard; the ball's clip against the screen's edges, with the cut part
// drawn apart in an inset; and a legend of the draw order with the ball's slot and Stackel.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/views/overlay.h"
#include "platform/views/views_drawing.h"

namespace stackel::views {
namespace {

constexpr Pixel kCutColour = 0xFF3030;
constexpr Pixel kCheckLight = 0xFF00FF;
constexpr Pixel kCheckDark = 0x400040;

int Width(const PixelRect& r) { return r.right - r.left; }
int Height(const PixelRect& r) { return r.bottom - r.top; }

std::string RectText(const PixelRect& r, const char* dash) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + dash + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// The key-colour pixels of a keyed blit, found through the blitter's own nearest-pixel
// mapping of destination to source, under a checkerboard of 4-pixel squares.
void ShowKeyPixels(Image& picture, const BlitRecord& blit) {
  if (!blit.drawn || !blit.key || blit.picture == nullptr) return;
  const PixelRect d = ClipTo(picture, blit.destination);
  const PixelRect& s = blit.sourceRect;
  const std::int64_t dw = Width(blit.destination), dh = Height(blit.destination);
  const std::int64_t sw = Width(s), sh = Height(s);
  // The source column of each destination column, worked out once for all rows.
  std::vector<int> columns(static_cast<std::size_t>(std::max(d.right - d.left, 0)));
  for (int x = d.left; x < d.right; ++x) {
    columns[static_cast<std::size_t>(x - d.left)] =
        s.left + static_cast<int>((x - blit.destination.left) * sw / dw);
  }
  for (int y = d.top; y < d.bottom; ++y) {
    const int sy = s.top + static_cast<int>((y - blit.destination.top) * sh / dh);
    const Pixel* source = blit.picture->Row(sy);
    Pixel* row = picture.Row(y);
    for (int x = d.left; x < d.right; ++x) {
      if (source[columns[static_cast<std::size_t>(x - d.left)]] != *blit.key) continue;
      const bool light = (((x >> 2) ^ (y >> 2)) & 1) != 0;
      row[x] = Blend(row[x], light ? kCheckLight : kCheckDark, 96);
    }
  }
}

// The ball's rectangle before and after the clip, and what the screen's edges cut off.
struct BallClip {
  PixelRect whole, drawn;
  int left, top, right, bottom;  // pixels cut off at each edge
  bool Cut() const { return left > 0 || top > 0 || right > 0 || bottom > 0; }
};

BallClip ClipOf(const BlitRecord& ball) {
  const PixelRect whole = Unclipped(ball);
  const PixelRect& drawn = ball.destination;
  return {whole,
          drawn,
          drawn.left - whole.left,
          drawn.top - whole.top,
          whole.right - drawn.right,
          whole.bottom - drawn.bottom};
}

// The screen edges that cut the ball, marked along the part of its rectangle they cut.
void MarkCutEdges(Image& picture, const BallClip& clip) {
  const PixelRect& d = clip.drawn;
  constexpr int kThick = 3;
  if (clip.left > 0) FillSolid(picture, {d.left, d.top, d.left + kThick, d.bottom}, kCutColour);
  if (clip.top > 0) FillSolid(picture, {d.left, d.top, d.right, d.top + kThick}, kCutColour);
  if (clip.right > 0) FillSolid(picture, {d.right - kThick, d.top, d.right, d.bottom}, kCutColour);
  if (clip.bottom > 0) FillSolid(picture, {d.left, d.bottom - kThick, d.right, d.bottom}, kCutColour);
}

bool Overlap(const PixelRect& a, const PixelRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// An inset with the whole ball as asked, the part the clip cut away tinted red, and the
// rectangles in numbers. It fills the first of the places the program gave for an inset that
// the ball does not overlap, else the last; without a place there is none.
void DrawClipInset(Image& picture, const BlitRecord& ball, const BallClip& clip, Pixel colour,
                   const std::vector<PixelRect>& places, TextRenderer& text) {
  if (places.empty()) return;
  constexpr int kSide = 56;
  const PixelRect& d = clip.drawn;
  const PixelRect& place =
      *std::find_if(places.begin(), places.end() - 1, [&](const PixelRect& p) { return !Overlap(p, d); });
  const int left = place.left, top = place.top;
  const int wide = std::max(Width(clip.whole), 1), high = std::max(Height(clip.whole), 1);
  const int scale = std::max(wide, high);
  const int insetW = std::max(wide * kSide / scale, 1), insetH = std::max(high * kSide / scale, 1);
  FillBlend(picture, place, 0x101828, 200);
  Label(picture, text, left + 5, top + 3, "the ball's clip", colour);
  const int ox = left + 5, oy = top + 19;
  const Image& bitmap = *ball.picture;
  for (int y = 0; y < insetH && oy + y < picture.height; ++y) {
    const int wy = clip.whole.top + y * high / insetH;  // the screen row of the whole ball
    const int sy = std::min(y * bitmap.height / insetH, bitmap.height - 1);
    for (int x = 0; x < insetW; ++x) {
      const int wx = clip.whole.left + x * wide / insetW;
      const int sx = std::min(x * bitmap.width / insetW, bitmap.width - 1);
      Pixel p = bitmap.At(sx, sy);
      if (ball.key && p == *ball.key) p = (((x >> 2) ^ (y >> 2)) & 1) != 0 ? 0x303030 : 0x505050;
      const bool cut =
          wx < clip.drawn.left || wx >= clip.drawn.right || wy < clip.drawn.top || wy >= clip.drawn.bottom;
      picture.At(ox + x, oy + y) = cut ? Blend(p, kCutColour, 150) : p;
    }
  }
  Outline(picture, {ox - 1, oy - 1, ox + insetW + 1, oy + insetH + 1}, colour, 1);
  int y = oy + kSide + 4;
  Label(picture, text, ox, y, "asked " + std::to_string(wide) + " x " + std::to_string(high), 0xFFFFFF);
  // The rectangles in figures, closed up where they would not fit the inset's width.
  auto figures = [&](const PixelRect& r) {
    const std::string spaced = RectText(r, " - ");
    return LabelWidth(text, spaced, FigureFont()) <= place.right - ox ? spaced : RectText(r, "-");
  };
  Label(picture, text, ox, y + 12, figures(clip.whole), 0xC0C0C0, FigureFont());
  Label(picture, text, ox, y + 26, "drawn", 0xFFFFFF);
  Label(picture, text, ox, y + 38, figures(clip.drawn), 0xC0C0C0, FigureFont());
  std::string sides = clip.Cut() ? "cut " : "whole on screen";
  const std::pair<const char*, int> cuts[] = {
      {"L", clip.left}, {"T", clip.top}, {"R", clip.right}, {"B", clip.bottom}};
  for (const auto& [side, pixels] : cuts) {
    if (pixels <= 0) continue;
    sides.append(side).append(std::to_string(pixels)).push_back(' ');
  }
  Label(picture, text, ox, y + 52, sides, clip.Cut() ? kCutColour : 0xB8F04A);
}

// The draw order, back to front, with the ball's slot among the layers and the Stackel that
// put it there. It sits in the sky at the top right, as wide as its longest line.
PixelRect DrawLegend(Image& picture, const FrameRecord& record, const LayerOrder& order, TextRenderer& text) {
  constexpr int kRightMargin = 4, kTop = 54, kLineHeight = 14, kTextLeft = 22, kMargin = 6;
  const char* heading = "blit order, back to front";
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < record.blits.size(); ++i) {
    const BlitRecord& blit = record.blits[i];
    std::string line = std::to_string(i + 1) + "  " + blit.source;
    if (order.sprite == i && order.stackel) line += "   <- Stackel " + std::to_string(*order.stackel);
    if (!blit.drawn) line += "  (refused)";
    lines.push_back(line);
  }
  std::string keyLine = "key colour: none";
  std::optional<Pixel> key;
  for (const BlitRecord& blit : record.blits) {
    if (!blit.key) continue;
    char hex[8];
    std::snprintf(hex, sizeof hex, "%06X", *blit.key & 0xFFFFFFu);
    keyLine = std::string("key colour #") + hex + ", checkered";
    key = blit.key;
    break;
  }
  int width = kMargin + LabelWidth(text, heading) + kMargin;
  for (const std::string& line : lines) width = std::max(width, kTextLeft + LabelWidth(text, line) + kMargin);
  width = std::max(width, kTextLeft + LabelWidth(text, keyLine) + kMargin);
  const int right = picture.width - kRightMargin, left = right - width;
  const int count = static_cast<int>(lines.size());
  const PixelRect panel{left, kTop, right, kTop + 38 + count * kLineHeight};
  FillBlend(picture, panel, 0x101828, 200);
  Label(picture, text, left + kMargin, kTop + 3, heading, 0xFFE14D);
  for (int i = 0; i < count; ++i) {
    const auto index = static_cast<std::size_t>(i);
    const int y = kTop + 19 + i * kLineHeight;
    FillSolid(picture, {left + 6, y + 2, left + 16, y + 12}, BlitColour(index));
    const bool isBall = order.sprite == index;
    Label(picture, text, left + kTextLeft, y, lines[index], isBall ? BlitColour(index) : 0xFFFFFF);
  }
  const int y = kTop + 23 + count * kLineHeight;
  if (key) FillSolid(picture, {left + 6, y + 2, left + 16, y + 12}, *key);
  Label(picture, text, left + kTextLeft, y, keyLine, 0xFFFFFF);
  return panel;
}

}  // namespace

void DrawXRay(Image& picture, const FrameRecord& record, TextRenderer& text) {
  const LayerOrder order = ReadLayers(record);
  // The backdrop covers the screen; its key pixels, if any, would only hide the picture.
  for (std::size_t i = 1; i < record.blits.size(); ++i) ShowKeyPixels(picture, record.blits[i]);
  const PixelRect legend = DrawLegend(picture, record, order, text);
  const BlitRecord* ball = order.sprite ? &record.blits[*order.sprite] : nullptr;
  if (ball != nullptr && ball->picture != nullptr) {
    DrawClipInset(picture, *ball, ClipOf(*ball), BlitColour(*order.sprite), record.scene.insetPlaces, text);
  }
  // The outlines and numbers go over the panels, so that none is hidden.
  std::vector<PixelRect> taken{legend};
  for (std::size_t i = 0; i < record.blits.size(); ++i) {
    const BlitRecord& blit = record.blits[i];
    const Pixel colour = BlitColour(i);
    const bool isBall = order.sprite && *order.sprite == i;
    Outline(picture, blit.destination, colour, isBall ? 2 : 1);
    const PixelRect at = ClipTo(picture, blit.destination);
    // A backdrop's number (a blit over the whole screen) sits above the status line, clear of
    // the heading; any other's at its top left corner.
    const bool backdrop =
        at.left == 0 && at.top == 0 && at.right == picture.width && at.bottom == picture.height;
    const std::string label = std::to_string(i + 1) + " " + blit.source;
    const int labelWidth = LabelWidth(text, label);
    // Within the screen, however far right the blit stands.
    const int labelX = backdrop ? 4 : std::max(std::min(at.left + 3, picture.width - 2 - labelWidth), 2);
    int labelY = backdrop ? picture.height - 30 : std::min(at.top + 3, picture.height - 14);
    // A label that would run into the legend or an earlier label moves down a line until it
    // is clear.
    constexpr int kLineHeight = 14, kMostMoves = 12;
    PixelRect place{labelX, labelY, labelX + labelWidth, labelY + kLineHeight};
    auto overlaps = [&](const PixelRect& r) {
      return place.left < r.right && r.left < place.right && place.top < r.bottom && r.top < place.bottom;
    };
    for (int move = 0; move < kMostMoves && std::any_of(taken.begin(), taken.end(), overlaps); ++move) {
      place.top += kLineHeight;
      place.bottom += kLineHeight;
    }
    taken.push_back(place);
    labelY = place.top;
    Label(picture, text, labelX, labelY, label, colour);
  }
  if (ball != nullptr && ball->picture != nullptr) MarkCutEdges(picture, ClipOf(*ball));
}

}  // namespace stackel::views
