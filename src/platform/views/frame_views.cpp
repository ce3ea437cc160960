// The views' state, the reading of the frame's layers and the help panel; the x-ray and the
// exploded view are drawn in xray.cpp and exploded.cpp.
#include "platform/views/frame_views.h"

#include <cctype>

#include "platform/views/overlay.h"
#include "platform/views/views_drawing.h"

namespace stackel::views {
namespace {

bool IsBall(const BlitRecord& blit) { return blit.source.rfind("ball", 0) == 0; }

constexpr const char* kHelpLines[] = {
    "X  x-ray: blits, clip, layers, key colour",
    "E  exploded view of the layers",
    "P  pause / resume",
    "N  one frame (paused)",
    "S  slow motion, a quarter speed",
    "H  this help",
};

void DrawHelp(Image& picture, TextRenderer& text) {
  constexpr int kLeft = 8, kTop = 56, kWidth = 240, kLineHeight = 14;
  constexpr int kLines = static_cast<int>(std::size(kHelpLines));
  PixelRect panel{kLeft, kTop, kLeft + kWidth, kTop + 24 + kLines * kLineHeight};
  FillBlend(picture, panel, 0x101828, 200);
  Outline(picture, panel, 0xFFE14D, 1);
  Label(picture, text, kLeft + 8, kTop + 5, "Keys of the views", 0xFFE14D);
  for (int i = 0; i < kLines; ++i) {
    Label(picture, text, kLeft + 8, kTop + 21 + i * kLineHeight, kHelpLines[i], 0xFFFFFF);
  }
}

// A tag above the status line while the clock is held or slowed.
void DrawClockState(Image& picture, TextRenderer& text, bool paused, bool slow) {
  if (!paused && !slow) return;
  const char* words = paused ? "PAUSED  (N: one frame, P: go on)" : "SLOW MOTION  x 1/4";
  constexpr int kLeft = 200, kTop = 444;
  FillBlend(picture, {kLeft, kTop, kLeft + 232, kTop + 16}, 0x000000, 160);
  Label(picture, text, kLeft + 6, kTop + 1, words, 0xFF5050);
}

}  // namespace

std::optional<View> ViewNamed(const std::string& name) {
  if (name == "none") return View::None;
  if (name == "xray") return View::XRay;
  if (name == "exploded") return View::Exploded;
  return std::nullopt;
}

LayerOrder ReadLayers(const FrameRecord& record) {
  LayerOrder order;
  for (std::size_t i = 0; i < record.blits.size(); ++i) {
    if (IsBall(record.blits[i]) && !order.ball) {
      order.ball = i;
    } else {
      order.layers.push_back(i);
    }
  }
  if (order.ball) {
    int after = 0;
    for (std::size_t layer : order.layers) after += layer > *order.ball ? 1 : 0;
    order.stackel = after;
  }
  return order;
}

PixelRect Unclipped(const BlitRecord& ball) {
  const int wide = ball.picture != nullptr ? ball.picture->width : ball.sourceRect.right;
  const int high = ball.picture != nullptr ? ball.picture->height : ball.sourceRect.bottom;
  return {ball.destination.left - ball.sourceRect.left, ball.destination.top - ball.sourceRect.top,
          ball.destination.right + (wide - ball.sourceRect.right),
          ball.destination.bottom + (high - ball.sourceRect.bottom)};
}

struct FrameViews::Drawing {
  TextRenderer text;
  PlaneDrawer planes;
  Image picture;
};

FrameViews::FrameViews(View start) : view_(start) {}
FrameViews::~FrameViews() = default;

bool FrameViews::OnKey(int code) {
  switch (std::tolower(code)) {
    case 'x':
      view_ = view_ == View::XRay ? View::None : View::XRay;
      return true;
    case 'e':
      view_ = view_ == View::Exploded ? View::None : View::Exploded;
      return true;
    case 'p':
      paused_ = !paused_;
      steps_ = 0;
      return true;
    case 'n':
      if (paused_) ++steps_;
      return true;
    case 's':
      slow_ = !slow_;
      return true;
    case 'h':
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

const Image& FrameViews::Compose(const Image& frame, const FrameRecord& record) {
  if (view_ == View::None && !help_ && !paused_ && !slow_) return frame;
  if (!drawing_) drawing_ = std::make_unique<Drawing>();
  Image& picture = drawing_->picture;
  if (view_ == View::Exploded) {
    if (picture.width != frame.width || picture.height != frame.height)
      picture = Image(frame.width, frame.height);
    drawing_->planes.Draw(picture, record, drawing_->text);
  } else {
    picture = frame;
    if (view_ == View::XRay) DrawXRay(picture, record, drawing_->text);
  }
  DrawClockState(picture, drawing_->text, paused_, slow_);
  if (help_) DrawHelp(picture, drawing_->text);
  return picture;
}

}  // namespace stackel::views
