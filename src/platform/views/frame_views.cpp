// The views' state and the picture they compose; the x-ray, the exploded view and the help
// panel are drawn in xray.cpp, exploded.cpp and help_panel.cpp, from the layers that
// frame_layers.cpp reads.
#include "platform/views/frame_views.h"

#include "platform/views/timeline.h"
#include "platform/views/views_drawing.h"

namespace stackel::views {

std::optional<View> ViewNamed(const std::string& name) {
  if (name == "none") return View::None;
  if (name == "xray") return View::XRay;
  if (name == "exploded") return View::Exploded;
  return std::nullopt;
}

struct FrameViews::Drawing {
  TextRenderer text;
  ExplodedView exploded;
  Image picture;
};

FrameViews::FrameViews(View start) : view_(start) {}
FrameViews::~FrameViews() = default;

bool FrameViews::OnKey(KeyAction action) {
  if (step_.OnKey(action)) {
    // The step view holds the frame it takes apart.
    if (step_.On()) paused_ = true;
    return true;
  }
  switch (action) {
    case KeyAction::XRay:
      view_ = view_ == View::XRay ? View::None : View::XRay;
      return true;
    case KeyAction::Exploded:
      view_ = view_ == View::Exploded ? View::None : View::Exploded;
      return true;
    case KeyAction::Pause:
      paused_ = !paused_;
      steps_ = 0;
      backs_ = 0;
      return true;
    case KeyAction::Back:
      if (paused_) ++backs_;
      return true;
    case KeyAction::StateView:
      state_ = !state_;
      return true;
    case KeyAction::OneFrame:
      if (paused_) ++steps_;
      return true;
    case KeyAction::Slow:
      slow_ = !slow_;
      return true;
    case KeyAction::Help:
      help_ = !help_;
      return true;
    default:
      return false;
  }
}

bool FrameViews::TakeStep() {
  if (steps_ == 0) return false;
  --steps_;
  return true;
}

bool FrameViews::TakeBack() {
  if (backs_ == 0) return false;
  --backs_;
  return true;
}

const Image& FrameViews::Compose(const Image& frame, const FrameRecord& record, const HistoryPlace& place) {
  if (view_ == View::None && !help_ && !paused_ && !slow_ && !step_.On() && !state_) return frame;
  if (!drawing_) drawing_ = std::make_unique<Drawing>();
  Image& picture = drawing_->picture;
  if (step_.On()) {
    // The other views wait behind the step view; the bar says what shows when it ends.
    std::string leaving;
    if (view_ == View::XRay) leaving = "X-ray on: it shows when you leave the step view (C)";
    if (view_ == View::Exploded) leaving = "Exploded view on: it shows when you leave the step view (C)";
    // Another flip of the history shown (B, or a step on) ends the edits of the one before.
    if (place.history != nullptr && place.shown != stepFlip_) step_.NewFrame();
    stepFlip_ = place.shown;
    step_.Follow(record);
    step_.Draw(picture, frame, record, drawing_->text, leaving);
  } else if (view_ == View::Exploded) {
    if (picture.width != frame.width || picture.height != frame.height)
      picture = Image(frame.width, frame.height);
    drawing_->exploded.Draw(picture, record, drawing_->text);
  } else {
    picture = frame;
    if (view_ == View::XRay) DrawXRay(picture, record, drawing_->text);
  }
  if (state_) DrawStateView(picture, drawing_->text, record, place);
  // The step view's panel says itself that the frame is held; the timeline says where.
  const bool timeline = paused_ && !step_.On() && place.history != nullptr;
  if (timeline && timelineStrip_) DrawTimeline(picture, drawing_->text, place);
  if (!step_.On() && !timeline) DrawClockState(picture, drawing_->text, paused_, slow_);
  if (help_) DrawHelp(picture, drawing_->text);
  return picture;
}

}  // namespace stackel::views
