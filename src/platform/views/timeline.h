// The timeline, drawn along the bottom while paused: the kept flips from the oldest at the
// left to the newest at the right, with the moving sprite's layer and size plotted and its
// bounces, the catches and the clicks marked, the flip shown drawn as a line, and where the
// flip shown stands in words. A click on it shows the flip under the click.
#pragma once

#include <optional>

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

void DrawTimeline(Image& picture, TextRenderer& text, const HistoryPlace& place);

}  // namespace stackel::views
