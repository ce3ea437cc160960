// The presentation loop over the backends' primitives: live, the flip is held here while the
// views pause or slow it; scripted, the program is never held and a pause holds a copy of
// the frame shown.
#include "platform/views/presentation.h"

#include <utility>
#include <vector>

namespace stackel::views {

// A scripted pause's frame with the pictures its blits came from, copied: the program goes on
// while the frame is held, and may change or let go of its surfaces meanwhile. A picture that
// has not changed since the frame held before keeps that frame's copy, and with it its place
// in memory, which the exploded view's cache of converted pictures goes by.
struct Presentation::HeldFrame {
  Image frame;
  FrameRecord record;
  struct Copy {
    const Image* original;
    std::unique_ptr<Image> picture;
  };
  std::vector<Copy> copies;

  HeldFrame(const Image& shown, const FrameRecord& made, std::unique_ptr<HeldFrame> before)
      : frame(shown), record(made) {
    for (BlitRecord& blit : record.blits) {
      if (blit.picture == nullptr) continue;
      blit.picture = CopyOf(*blit.picture, before.get());
    }
  }

 private:
  const Image* CopyOf(const Image& original, HeldFrame* before) {
    for (const Copy& copy : copies) {
      if (copy.original == &original) return copy.picture.get();
    }
    std::unique_ptr<Image> picture;
    if (before != nullptr) {
      for (Copy& old : before->copies) {
        if (old.original == &original && old.picture && old.picture->width == original.width &&
            old.picture->pixels == original.pixels) {
          picture = std::move(old.picture);
          break;
        }
      }
    }
    if (!picture) picture = std::make_unique<Image>(original);
    copies.push_back({&original, std::move(picture)});
    return copies.back().picture.get();
  }
};

Presentation::Presentation(const Options& options, Run run)
    : run_(run),
      views_(ViewNamed(options.view).value_or(View::None)),
      refreshUs_(1'000'000 / (options.refresh > 0 ? options.refresh : 60)) {}

Presentation::~Presentation() = default;

void Presentation::TakeDisplay(int width, int height, int refresh) {
  if (refresh > 0) refreshUs_ = 1'000'000 / refresh;
  OpenDisplay(width, height, refresh);
}

PresentationClock& Presentation::Clock() {
  if (!clock_) clock_.emplace(RealTimeUs());
  return *clock_;
}

std::int32_t Presentation::Ticks() { return Clock().Ticks(RealTimeUs()); }

void Presentation::TakeArrived(int flipsShown) {
  const std::size_t known = arrived_.size();
  TakeInput(arrived_, flipsShown);
  // The views see every key as it arrives; it goes on to the program all the same. A click
  // the step view takes (it picks a pixel) is its alone.
  for (std::size_t i = known; i < arrived_.size();) {
    const InputEvent& event = arrived_[i];
    if (event.kind == InputEvent::Kind::Click) {
      if (views_.OnClick(event.x, event.y)) {
        redraw_ = true;
        arrived_.erase(arrived_.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        ++i;
      }
      continue;
    }
    if (views_.OnKey(event.code)) {
      redraw_ = true;
      if (run_ == Run::Live) Clock().SetRate(views_.ClockDivisor(), RealTimeUs());
    }
    ++i;
  }
}

void Presentation::CollectInput(std::deque<InputEvent>& queue, int flipsShown) {
  TakeArrived(flipsShown);
  while (!arrived_.empty()) {
    queue.push_back(arrived_.front());
    arrived_.pop_front();
  }
}

void Presentation::Present(const Image& frame, int flipNumber, const FrameRecord& record) {
  // What arrived while the program made this frame; scripted input for this flip comes after it.
  TakeArrived(flipNumber - 1);
  if (run_ == Run::Live) {
    PresentLive(frame, flipNumber, record);
  } else {
    PresentScripted(frame, flipNumber, record);
  }
}

void Presentation::PresentLive(const Image& frame, int flipNumber, const FrameRecord& record) {
  redraw_ = false;
  views_.NewFrame();
  ShowPicture(views_.Compose(frame, record), flipNumber);
  Composed(views_, frame, flipNumber, record);
  TakeArrived(flipNumber - 1);
  for (int i = 1; i < FrameViews::kSlowFactor && views_.Slow() && !views_.Paused() && !CloseRequested();
       ++i) {
    HoldLive(frame, flipNumber, record);
  }
  while (views_.Paused() && !CloseRequested()) {
    if (views_.TakeStep()) {
      Clock().Advance(refreshUs_);
      break;
    }
    HoldLive(frame, flipNumber, record);
  }
}

void Presentation::HoldLive(const Image& frame, int flipNumber, const FrameRecord& record) {
  if (redraw_) {
    redraw_ = false;
    ShowPicture(views_.Compose(frame, record), flipNumber);
    Composed(views_, frame, flipNumber, record);
  } else {
    redraw_ = WaitRefresh();
  }
  TakeArrived(flipNumber - 1);
}

void Presentation::PresentScripted(const Image& frame, int flipNumber, const FrameRecord& record) {
  if (!views_.Paused()) {
    held_.reset();
    views_.NewFrame();
  } else if (!held_ || views_.TakeStep()) {
    held_ = std::make_unique<HeldFrame>(frame, record, std::move(held_));
    views_.NewFrame();
  }
  const Image& picture = held_ ? views_.Compose(held_->frame, held_->record) : views_.Compose(frame, record);
  ShowPicture(picture, flipNumber);
  for (int i = 1; i < FrameViews::kSlowFactor && views_.Slow() && !views_.Paused(); ++i) WaitRefresh();
}

}  // namespace stackel::views
