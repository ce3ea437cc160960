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

std::string RectText(const PixelRect& r, const char* dash) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + dash + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// The key-colour pixels of a keyed blit, found through the blitter's own nearest-pixel
// mapping of destination to source, under a checkerboard of 4-pixel squares.
void ShowKeyPixels(Image& picture, const BlitRecord& blit) {
  if (!blit.drawn || !blit.key || blit.picture == nullptr) return;
  const PixelRect d = blit.destination.Intersect(picture.Bounds());
  const PixelRect& s = blit.sourceRect;
  const std::int64_t dw = blit.destination.Width(), dh = blit.destination.Height();
  const std::int64_t sw = s.Width(), sh = s.Height();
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
      row[x] = Blend(row[x], kFrameKeyCheck.At(x, y), 96);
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

// An inset with the whole ball as asked, the part the clip cut away tinted red, and the
// rectangles in numbers. It fills the first of the places the program gave for an inset that
// the ball does not overlap, else the last; without a place there is none.
void DrawClipInset(Image& picture, const BlitRecord& ball, const BallClip& clip, Pixel colour,
                   const std::vector<PixelRect>& places, TextRenderer& text) {
  if (places.empty()) return;
  constexpr int kSide = 56;
  const PixelRect& d = clip.drawn;
  const PixelRect& place =
      *std::find_if(places.begin(), places.end() - 1, [&](const PixelRect& p) { return !p.Overlaps(d); });
  const int left = place.left, top = place.top;
  const int wide = std::max(clip.whole.Width(), 1), high = std::max(clip.whole.Height(), 1);
  const int scale = std::max(wide, high);
  const int insetW = std::max(wide * kSide / scale, 1), insetH = std::max(high * kSide / scale, 1);
  FillBlend(picture, place, kPanelColour, 200);
  Label(picture, text, left + 5, top + 3, "the ball's clip", colour);
  const int ox = left + 5, oy = top + 19;
  // The whole bitmap, each inset pixel dimmed where the screen point it stands for was cut.
  const Image& bitmap = *ball.picture;
  DrawPictureInset(picture, ox, oy,
                   {&bitmap,
                    ball.key,
                    {bitmap.Bounds(), insetW, insetH},
                    kSpriteKeyCheck,
                    {PixelRect::Sized(clip.whole.left, clip.whole.top, wide, high), insetW, insetH},
                    clip.drawn});
  Outline(picture, {ox - 1, oy - 1, ox + insetW + 1, oy + insetH + 1}, colour, 1);
  int y = oy + kSide + 4;
  Label(picture, text, ox, y, "asked " + std::to_string(wide) + " x " + std::to_string(high), kWordsColour);
  // The rectangles in figures, closed up where they would not fit the inset's width.
  auto figures = [&](const PixelRect& r) {
    const std::string spaced = RectText(r, " - ");
    return LabelWidth(text, spaced, FigureFont()) <= place.right - ox ? spaced : RectText(r, "-");
  };
  Label(picture, text, ox, y + 12, figures(clip.whole), kFiguresColour, FigureFont());
  Label(picture, text, ox, y + 26, "drawn", kWordsColour);
  Label(picture, text, ox, y + 38, figures(clip.drawn), kFiguresColour, FigureFont());
  std::string sides = clip.Cut() ? "cut " : "whole on screen";
  const std::pair<const char*, int> cuts[] = {
      {"L", clip.left}, {"T", clip.top}, {"R", clip.right}, {"B", clip.bottom}};
  for (const auto& [side, pixels] : cuts) {
    if (pixels <= 0) continue;
    sides.append(side).append(std::to_string(pixels)).push_back(' ');
  }
  Label(picture, text, ox, y + 52, sides, clip.Cut() ? kCutColour : kWholeColour);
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
  FillBlend(picture, panel, kPanelColour, 200);
  Label(picture, text, left + kMargin, kTop + 3, heading, kHighlightColour);
  for (int i = 0; i < count; ++i) {
    const auto index = static_cast<std::size_t>(i);
    const int y = kTop + 19 + i * kLineHeight;
    FillSolid(picture, {left + 6, y + 2, left + 16, y + 12}, BlitColour(index));
    const bool isBall = order.sprite == index;
    Label(picture, text, left + kTextLeft, y, lines[index], isBall ? BlitColour(index) : kWordsColour);
  }
  const int y = kTop + 23 + count * kLineHeight;
  if (key) FillSolid(picture, {left + 6, y + 2, left + 16, y + 12}, *key);
  Label(picture, text, left + kTextLeft, y, keyLine, kWordsColour);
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
    const PixelRect at = blit.destination.Intersect(picture.Bounds());
    // A backdrop's number (a blit over the whole screen) sits above the status line, clear of
    // the heading; any other's at its top left corner.
    const bool backdrop = at == picture.Bounds();
    const std::string label = std::to_string(i + 1) + " " + blit.source;
    const int labelWidth = LabelWidth(text, label);
    // Within the screen, however far right the blit stands.
    const int labelX = backdrop ? 4 : std::max(std::min(at.left + 3, picture.width - 2 - labelWidth), 2);
    int labelY = backdrop ? picture.height - 30 : std::min(at.top + 3, picture.height - 14);
    // A label that would run into the legend or an earlier label moves down a line until it
    // is clear.
    constexpr int kLineHeight = 14, kMostMoves = 12;
    PixelRect place{labelX, labelY, labelX + labelWidth, labelY + kLineHeight};
    auto overlaps = [&](const PixelRect& r) { return place.Overlaps(r); };
    for (int move = 0; move < kMostMoves && std::any_of(taken.begin(), taken.end(), overlaps); ++move) {
      place = place.Offset(0, kLineHeight);
    }
    taken.push_back(place);
    labelY = place.top;
    Label(picture, text, labelX, labelY, label, colour);
  }
  if (ball != nullptr && ball->picture != nullptr) MarkCutEdges(picture, ClipOf(*ball));
}

}  // namespace stackel::views
