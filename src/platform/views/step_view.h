// The step view (key C): the frame built call by call. It shows the back buffer as it stood
// after one drawing call, made again from the frame's record, with that call's rectangles
// outlined (the destination on the screen, the part a clip cut away, the source rectangle on
// an inset of the source picture), its number of the total, the call as the program wrote it,
// the line of the program that made it and, where a helper made it, the line that called the
// helper. '.' or the right arrow goes on a call, ',' or the left arrow back, Home and End to
// the first and the last.
//
// The learner may edit the frame, on the call shown: O leaves it out or brings it back, K
// draws it without its colour key or with it again, '[' and ']' move it one place earlier or
// later in the order; U undoes every edit. The edited frame is drawn again from the record
// (frame_edits.h); the program's frame is never touched. A click picks a pixel, whose history
// through the calls is listed beside a magnified neighbourhood of it. The edits and the pixel
// last until the view ends or another frame is shown.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/pixels.h"
#include "platform/engine/frame_record.h"
#include "platform/raster/text.h"
#include "platform/views/frame_edits.h"
#include "platform/views/keys.h"

namespace stackel::views {

class StepView {
 public:
  bool On() const { return on_; }
  // C turns it on at the first call or off; while it is on, the stepping and editing keys act
  // on it. False for a key it does not take.
  bool OnKey(KeyAction action);
  // While it is on, shows call `call` (from 0; past the last, the last). False while off.
  bool GoTo(std::size_t call);
  // While it is on, a click at (x, y) of the frame picks that pixel; false when it is off.
  bool OnClick(int x, int y);
  // Another frame is shown: the edits and the pixel picked end.
  void NewFrame();
  // The place shown in the order drawn, from 0, for a frame of `count` calls.
  std::size_t Shown(std::size_t count) const;
  const std::vector<FrameEdit>& Edits() const { return edits_; }
  std::optional<std::pair<int, int>> PickedPixel() const { return pixel_; }
  // Takes the frame about to be shown: the call shown stays within it, and the keys that
  // follow move and edit within it.
  void Follow(const FrameRecord& record);
  // Draws the back buffer after the call shown, with the edits, and the overlay, into
  // picture; `leaving` says what other views will show once the step view ends (or empty).
  void Draw(Image& picture, const Image& frame, const FrameRecord& record, TextRenderer& text,
            const std::string& leaving = {}) const;

 private:
  // An edit of the call shown; the view follows the call to where it goes.
  void Edit(FrameEdit::Kind kind, int by = 0);

  bool on_ = false;
  std::size_t call_ = 0;   // the place shown, from 0; past the last means the last
  std::size_t count_ = 0;  // calls of the frame followed last, 0 before the first
  std::vector<FrameEdit> edits_;
  std::vector<std::size_t> order_;  // the recorded call at each place, as last drawn
  std::optional<std::pair<int, int>> pixel_;
  bool drawnSince_ = false;  // a frame followed since the edits began
};

}  // namespace stackel::views
