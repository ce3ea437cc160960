// The step view (key C): the frame built call by call. It shows the back buffer as it stood
// after one drawing call, made again from the frame's record, with that call's rectangles
// outlined (the destination on the screen, the part a clip cut away, the source rectangle on
// an inset of the source picture), its number of the total, the call as the program wrote it
// and the line of the program that made it. '.' or the right arrow goes on a call, ',' or
// the left arrow back, Home and End to the first and the last.
#pragma once

#include <cstddef>

#include "platform/base/pixels.h"
#include "platform/engine/frame_record.h"
#include "platform/raster/text.h"

namespace stackel::views {

// Keys without a character: the codes the backends give them, negative so they are never
// taken for one. They are the presentation's alone and never reach the program.
constexpr int kKeyEnd = -35;
constexpr int kKeyHome = -36;
constexpr int kKeyLeft = -37;
constexpr int kKeyRight = -39;
// The page's list of calls asks for call k (from 0) with the code kKeyFirstCall - k.
constexpr int kKeyFirstCall = -1000;

class StepView {
 public:
  bool On() const { return on_; }
  // C turns it on at the first call or off; while it is on, the stepping keys move it. False
  // for a key it does not take.
  bool OnKey(int code);
  // The call shown, from 0, for a frame of `count` calls.
  std::size_t Shown(std::size_t count) const;
  // Takes the frame about to be shown, of `count` calls: the call shown stays within it, and
  // the keys that follow move within it.
  void Follow(std::size_t count);
  // Draws the back buffer after the call shown, and the overlay, into picture.
  void Draw(Image& picture, const Image& frame, const FrameRecord& record, TextRenderer& text) const;

 private:
  bool on_ = false;
  std::size_t call_ = 0;   // the call shown, from 0; past the last means the last
  std::size_t count_ = 0;  // calls of the frame followed last, 0 before the first
};

}  // namespace stackel::views
