// What the views share while drawing: the label text renderer and the pictures kept between
// frames. Private to the views module.
#pragma once

#include <memory>

#include "platform/views/frame_views.h"

namespace stackel::views {

class PlaneDrawer;

// Draws the x-ray over the picture, which holds a copy of the frame.
void DrawXRay(Image& picture, const FrameRecord& record, TextRenderer& text);

// Draws the exploded view of the frame over the whole picture.
class PlaneDrawer {
 public:
  PlaneDrawer();
  ~PlaneDrawer();
  PlaneDrawer(const PlaneDrawer&) = delete;
  PlaneDrawer& operator=(const PlaneDrawer&) = delete;
  void Draw(Image& picture, const FrameRecord& record, TextRenderer& text);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace stackel::views
