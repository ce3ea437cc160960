// Drawing the timeline from the kept flips' state, which it reads by the roles the program's
// description gives (the layer, the size, the directions, the catch), never by name.
#include "platform/views/timeline.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/views/overlay.h"

namespace stackel::views {
namespace {

// Right and bottom are exclusive, as the fills and the `right - 1` below use them: x runs over
// columns 8 to 631, a span of 623.
constexpr PixelRect kPlot{8, 422, 632, 477};
constexpr int kMarkHeight = 8;  // the marks' row at the top of the plot
constexpr Pixel kLayerColour = 0x50C8FF, kSizeColour = 0xFFE14D, kShownColour = 0xFFFFFF;
constexpr Pixel kBounceColour = 0xFF9040, kCatchColour = 0x60E060, kClickColour = 0xFF60C0;

// Spreads the flips evenly so the first falls on the left column and the last on the right one:
// five flips stand at 8, 163, 319, 475 and 631. Fewer than two would divide by zero, so a lone
// flip goes to the right edge. TimelineFlipAt inverts this, so the two must change together.
int XOf(std::size_t index, std::size_t count) {
  if (count < 2) return kPlot.right - 1;
  return kPlot.left +
         static_cast<int>(index * static_cast<std::size_t>(kPlot.right - 1 - kPlot.left) / (count - 1));
}

// The index of the first member with the role in the description, if any.
std::optional<std::size_t> WithRole(const StateDescription& members, StateMember::Role role) {
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (members[i].role == role) return i;
  }
  return std::nullopt;
}

// One differing member is enough. The value lists are bounded separately because a flip may hold
// fewer values than the description has members.
bool ChangedWithRole(const StateDescription& members, const std::vector<double>& now,
                     const std::vector<double>& before, StateMember::Role role) {
  for (std::size_t i = 0; i < members.size() && i < now.size() && i < before.size(); ++i) {
    if (members[i].role == role && now[i] != before[i]) return true;
  }
  return false;
}

}  // namespace

void DrawTimelineLegend(Image& picture, TextRenderer& text);

// Takes flip numbers as consecutive from the oldest kept: oldest 100 and newest 130 give 31,
// capped at what is kept. The early return also keeps a negative difference from becoming a huge
// unsigned count.
std::size_t FlipsUpTo(const FlipHistory& history, int newest) {
  if (history.Empty() || newest < history.Oldest()) return 0;
  return std::min(history.Size(), static_cast<std::size_t>(newest - history.Oldest()) + 1);
}

std::optional<int> TimelineFlipAt(const FlipHistory& history, int newest, int x, int y) {
  const std::size_t count = FlipsUpTo(history, newest);
  // Height is tested against the whole timeline area, not just the plot; x is clamped instead, so
  // a point beside the plot picks the first or last flip.
  if (count == 0 || y < kTimelineArea.top || y >= kTimelineArea.bottom) return std::nullopt;
  const int span = kPlot.right - 1 - kPlot.left;
  const int at = std::clamp(x, kPlot.left, kPlot.right - 1) - kPlot.left;
  // Adding half the span rounds to the nearest flip. With five flips, x = 100 gives (92 * 4 + 311)
  // / 623 = 1, the flip drawn at 163.
  const std::size_t index =
      count < 2 ? 0
                : (static_cast<std::size_t>(at) * (count - 1) + static_cast<std::size_t>(span) / 2) /
                      static_cast<std::size_t>(span);
  return history.At(std::min(index, count - 1)).flip;
}

std::string HistoryPlaceText(const HistoryPlace& place) {
  std::string words = "flip " + std::to_string(place.shown) + ", ";
  const int back = place.newest - place.shown;
  if (back <= 0) return words + "the newest";
  return words + std::to_string(back) + " before the newest";
}

TimelineSeries TimelineSeriesOf(const FlipHistory& history, int newest) {
  TimelineSeries series;
  const std::size_t count = FlipsUpTo(history, newest);
  series.oldest = history.Oldest();
  series.layer.assign(count, TimelineSeries::kNone);
  series.size.assign(count, TimelineSeries::kNone);
  series.marks.assign(count, 0);
  // The newest counted flip's description serves for all the flips, so roles are looked up once.
  // Without one, only clicks are marked.
  const StateDescription* members = count == 0 ? nullptr : history.At(count - 1).record.scene.state.get();
  std::optional<std::size_t> layer, size, catching;
  if (members != nullptr) {
    layer = WithRole(*members, StateMember::Role::Layer);
    size = WithRole(*members, StateMember::Role::Size);
    catching = WithRole(*members, StateMember::Role::Catch);
  }
  const std::vector<double>* before = nullptr;
  for (std::size_t i = 0; i < count; ++i) {
    const KeptFlip& kept = history.At(i);
    const std::vector<double>& values = kept.record.stateValues;
    std::uint8_t& mark = series.marks[i];
    // Set ahead of the check for a description, which clicks don't need.
    if (kept.clicked) mark |= TimelineSeries::kClick;
    if (members == nullptr) continue;
    if (layer && *layer < values.size()) series.layer[i] = values[*layer];
    if (size && *size < values.size()) series.size[i] = values[*size];
    if (before != nullptr && ChangedWithRole(*members, values, *before, StateMember::Role::Direction)) {
      mark |= TimelineSeries::kBounce;
    }
    // Marks only the change from zero to nonzero: 0, 1, 1, 0, 1 marks the second and fifth flips.
    // The first flip has nothing to compare with, so it gets no catch or bounce.
    if (before != nullptr && catching && *catching < values.size() && *catching < before->size() &&
        values[*catching] != 0 && (*before)[*catching] == 0) {
      mark |= TimelineSeries::kCatch;
    }
    before = &values;
  }
  return series;
}

// place.history must not be null here. Later drawing covers earlier, so the order matters:
// background, curves and marks, clicks, then the shown flip's line.
void DrawTimeline(Image& picture, TextRenderer& text, const HistoryPlace& place) {
  const FlipHistory& history = *place.history;
  FillBlend(picture, kTimelineArea, 0x000000, 225);
  Label(picture, text, 8, kTimelineArea.top + 2,
        "PAUSED  " + HistoryPlaceText(place) + "   B back  N on  P go on", 0xFF5050);
  DrawTimelineLegend(picture, text);
  Outline(picture, kPlot, 0x606878, 1);
  const TimelineSeries series = TimelineSeriesOf(history, place.newest);
  const std::size_t count = series.Count();
  if (count == 0) return;
  // The size is plotted over its range in the history; the layer over its four slots.
  double low = 0, high = 0;
  // Lets the first real size set both ends, so sizes from 20 to 60 aren't plotted over 0 to 60.
  bool any = false;
  for (const double size : series.size) {
    if (std::isnan(size)) continue;
    low = any ? std::min(low, size) : size;
    high = any ? std::max(high, size) : size;
    any = true;
  }
  const int plotTop = kPlot.top + kMarkHeight + 2, plotHeight = kPlot.bottom - 3 - plotTop;
  // Layer 0 is at the top: layers 0 to 3 fall on y 432, 446, 460 and 474, and values beyond are
  // held to the ends.
  auto layerY = [&](double v) {
    return plotTop + static_cast<int>((std::clamp(v, 0.0, 3.0) / 3.0) * plotHeight);
  };
  auto sizeY = [&](double v) {
    // A constant size has no range to divide by, so it runs along the middle.
    if (high <= low) return plotTop + plotHeight / 2;
    return plotTop + plotHeight - static_cast<int>((v - low) / (high - low) * plotHeight);
  };
  std::optional<std::pair<int, int>> lastLayer, lastSize;
  for (std::size_t i = 0; i < count; ++i) {
    const int x = XOf(i, count);
    if (!std::isnan(series.layer[i])) {
      const int y = layerY(series.layer[i]);
      // Layers are drawn as steps, level and then upright, while sizes are joined directly. Flips
      // without a value are bridged, since the last point is kept.
      if (lastLayer) Line(picture, lastLayer->first, lastLayer->second, x, lastLayer->second, kLayerColour);
      if (lastLayer) Line(picture, x, lastLayer->second, x, y, kLayerColour);
      lastLayer = {x, y};
    }
    if (!std::isnan(series.size[i])) {
      const int y = sizeY(series.size[i]);
      if (lastSize) Line(picture, lastSize->first, lastSize->second, x, y, kSizeColour);
      lastSize = {x, y};
    }
    if (series.marks[i] & TimelineSeries::kBounce) {
      FillSolid(picture, {x, kPlot.top, x + 1, kPlot.top + kMarkHeight}, kBounceColour);
    }
    if (series.marks[i] & TimelineSeries::kCatch) {
      FillSolid(picture, {x - 1, kPlot.top, x + 2, kPlot.top + kMarkHeight}, kCatchColour);
    }
  }
  // A second pass keeps later flips' curves from covering the click bars, which start halfway down
  // the marks' row so a catch or bounce still shows above them.
  for (std::size_t i = 0; i < count; ++i) {
    if ((series.marks[i] & TimelineSeries::kClick) == 0) continue;
    const int x = XOf(i, count);
    FillSolid(picture, {x - 1, kPlot.top + kMarkHeight / 2, x + 2, kPlot.bottom}, kClickColour);
  }
  const int shownAt = place.shown - history.Oldest();
  if (shownAt >= 0 && static_cast<std::size_t>(shownAt) < count) {
    const int x = XOf(static_cast<std::size_t>(shownAt), count);
    FillSolid(picture, {x, kPlot.top - 2, x + 1, kPlot.bottom + 2}, kShownColour);
  }
}

void DrawTimelineLegend(Image& picture, TextRenderer& text) {
  // Laid out from the right edge leftwards, so the words read in reverse of the array: layer
  // first, click last.
  int x = kPlot.right;
  const std::pair<const char*, Pixel> legend[] = {{"click", kClickColour},
                                                  {"catch", kCatchColour},
                                                  {"bounce", kBounceColour},
                                                  {"size", kSizeColour},
                                                  {"layer", kLayerColour}};
  for (const auto& [word, colour] : legend) {
    x -= LabelWidth(text, word, FigureFont()) + 6;
    Label(picture, text, x, kTimelineArea.top + 3, word, colour, FigureFont());
  }
}

}  // namespace stackel::views
