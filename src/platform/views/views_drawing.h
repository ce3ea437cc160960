// What the views share while drawing: the label text renderer and the pictures kept between
// frames. Private to the views module.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/views/frame_layers.h"
#include "platform/views/frame_views.h"

namespace stackel::views {

class ExplodedView;

// The panel's lines: the views' keys (keys.h) with what each does, and the lines that continue
// one, indented.
std::vector<std::string> HelpLines();
// The panel naming the views' keys, over the picture.
void DrawHelp(Image& picture, TextRenderer& text);
// A tag above the status line while the clock is held or slowed.
void DrawClockState(Image& picture, TextRenderer& text, bool paused, bool slow);

// The scene's state at the flip shown, by group, with what changed since the flip before.
void DrawStateView(Image& picture, TextRenderer& text, const FrameRecord& record, const HistoryPlace& place);

// Draws the x-ray over the picture, which holds a copy of the frame.
void DrawXRay(Image& picture, const FrameRecord& record, TextRenderer& text);

// Draws the exploded view of the frame over the whole picture.
class ExplodedView {
 public:
  ExplodedView();
  ~ExplodedView();
  ExplodedView(const ExplodedView&) = delete;
  ExplodedView& operator=(const ExplodedView&) = delete;
  void Draw(Image& picture, const FrameRecord& record, TextRenderer& text);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace stackel::views
