// The learner's views of the frame being shown, drawn by the presentation from the frame's
// record of blits into a picture of their own, never into the program's surfaces:
//   x-ray     every blit outlined, numbered and named, the ball's clip, the layer order and
//             the ball's slot in it, the sprites' key-colour pixels made visible;
//   exploded  each blit on a plane of its own in an oblique stack, back to front;
//   step      the frame built call by call, the line of the program behind each call
//             (step_view.h);
//   state     the scene's state at the flip shown, as the program names it (state_view.cpp);
//   timeline  while paused, a strip over the history of recent flips (timeline.h);
//   help      a panel naming the keys.
// It also keeps the state of the pause, the single step and slow motion, which the
// presentation (presentation.h) carries out on the program's clock and flips.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/pixels.h"
#include "platform/engine/frame_record.h"
#include "platform/raster/text.h"
#include "platform/views/keys.h"
#include "platform/views/step_view.h"

namespace stackel::views {

enum class View { None, XRay, Exploded };

class FlipHistory;

// Where the flip shown stands in the presentation's history, for the views that read it.
struct HistoryPlace {
  const FlipHistory* history = nullptr;  // none: no history is kept
  int shown = 0;                         // the flip shown
  int newest = 0;                        // the newest flip kept
};

// "xray", "exploded" or "none"; nothing for another word.
std::optional<View> ViewNamed(const std::string& name);

class FrameViews {
 public:
  explicit FrameViews(View start = View::None);
  ~FrameViews();
  FrameViews(const FrameViews&) = delete;
  FrameViews& operator=(const FrameViews&) = delete;

  // Acts on a key's action when it is the views' (keys.h: the views' letters, and while the
  // step view is on its stepping and editing keys); false for any other.
  bool OnKey(KeyAction action);
  // The page's list of calls: the step view shows call `call`; false while it is off.
  bool GoToCall(std::size_t call) { return step_.GoTo(call); }
  // A click at (x, y): the step view's (it picks a pixel) while it is on, and then it does not
  // reach the program; false otherwise.
  bool OnClick(int x, int y) { return step_.OnClick(x, y); }
  // Another frame is shown: what the views held of the last one (the step view's edits and
  // pixel) ends.
  void NewFrame() { step_.NewFrame(); }

  View view() const { return view_; }
  bool Stepping() const { return step_.On(); }
  // The call the step view shows, from 0, of a frame of `count` calls.
  std::size_t StepShown(std::size_t count) const { return step_.Shown(count); }
  // The step view's edits of the frame, and the pixel it was asked about (if any).
  const std::vector<FrameEdit>& StepEdits() const { return step_.Edits(); }
  std::optional<std::pair<int, int>> StepPixel() const { return step_.PickedPixel(); }
  bool HelpShown() const { return help_; }
  bool Paused() const { return paused_; }
  bool Slow() const { return slow_; }
  // Slow motion runs at a quarter speed: each flip stays this many refreshes on the screen.
  static constexpr int kSlowFactor = 4;
  // How many real microseconds make one of the program's: 0 while paused, kSlowFactor in slow
  // motion.
  int ClockDivisor() const { return paused_ ? 0 : (slow_ ? kSlowFactor : 1); }
  // While paused: true once for each frame step asked for, which lets one flip through.
  bool TakeStep();
  // While paused: true once for each step back through the history asked for (B).
  bool TakeBack();
  bool StateShown() const { return state_; }
  // Whether the timeline's strip is drawn over the bottom of the picture while paused (it is,
  // unless the backend shows a timeline of its own; then the pause's tag is left out too).
  void DrawTimelineStrip(bool drawn) { timelineStrip_ = drawn; }

  // The picture to show for this frame: the frame itself while no view and no panel is on,
  // otherwise a picture of the views' own. Valid until the next call.
  const Image& Compose(const Image& frame, const FrameRecord& record, const HistoryPlace& place = {});

 private:
  struct Drawing;
  View view_;
  bool help_ = false;
  bool paused_ = false;
  bool slow_ = false;
  bool state_ = false;
  bool timelineStrip_ = true;
  int steps_ = 0;
  int backs_ = 0;
  int stepFlip_ = 0;  // the flip of the history the step view drew last
  StepView step_;
  std::unique_ptr<Drawing> drawing_;
};

}  // namespace stackel::views
