// The timeline, drawn along the bottom while paused: the kept flips from the oldest at the
// left to the newest at the right, with the moving sprite's layer and size plotted and its
// bounces, the catches and the clicks marked, the flip shown drawn as a line, and where the
// flip shown stands in words. A click on it shows the flip under the click. The page draws
// a timeline of its own from the same series (TimelineSeriesOf).
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/pixel_rect.h"
#include "platform/base/pixels.h"
#include "platform/raster/text.h"
#include "platform/views/flip_history.h"
#include "platform/views/frame_views.h"

namespace stackel::views {

// The strip the timeline covers.
constexpr PixelRect kTimelineArea{0, 408, 640, 480};

// The kept flips up to `newest`, the last one the timeline plots.
std::size_t FlipsUpTo(const FlipHistory& history, int newest);
// The flip under (x, y) when it is on the strip of a timeline that ends at `newest`.
std::optional<int> TimelineFlipAt(const FlipHistory& history, int newest, int x, int y);
// Where the flip shown stands: "flip 1234, 40 before the newest" or "flip 1234, the newest".
std::string HistoryPlaceText(const HistoryPlace& place);

// What the timeline plots of the kept flips up to `newest`, one entry a flip from the oldest:
// the layer and the size where the program describes a member of that role (read by the
// roles of the newest flip's description; kNone where there is none), and the flip's marks.
struct TimelineSeries {
  enum Mark : std::uint8_t { kBounce = 1, kCatch = 2, kClick = 4 };
  static constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
  int oldest = 0;  // the first flip plotted
  std::vector<double> layer, size;
  std::vector<std::uint8_t> marks;  // a bounce: a direction changed since the flip before; a
                                    // catch: it began at the flip; a click: one came after it
  std::size_t Count() const { return marks.size(); }
};
TimelineSeries TimelineSeriesOf(const FlipHistory& history, int newest);

void DrawTimeline(Image& picture, TextRenderer& text, const HistoryPlace& place);

}  // namespace stackel::views
