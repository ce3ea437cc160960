// The presentation loop over the backends' primitives: live, the flip is held here while the
// views pause or slow it; scripted, the program is never held and a pause holds a copy of
// the frame shown.
#include "platform/views/presentation.h"

#include <utility>
#include <vector>

namespace stackel::views {

// A scripted pause's frame with the pictures its blits came from, copied: the program goes on
// while the frame is held, and may change or let go of its surfaces meanwhile.
struct Presentation::HeldFrame {
  Image frame;
  FrameRecord record;
  std::vector<std::unique_ptr<Image>> pictures;

  HeldFrame(const Image& shown, const FrameRecord& made) : frame(shown), record(made) {
    std::vector<std::pair<const Image*, const Image*>> copies;  // the program's -> ours
    for (BlitRecord& blit : record.blits) {
      if (blit.picture == nullptr) continue;
      const Image* copy = nullptr;
      for (const auto& [from, to] : copies) {
        if (from == blit.picture) copy = to;
      }
      if (copy == nullptr) {
        pictures.push_back(std::make_unique<Image>(*blit.picture));
        copy = pictures.back().get();
        copies.emplace_back(blit.picture, copy);
      }
      blit.picture = copy;
    }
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
  // The views see every key as it arrives; it goes on to the program all the same.
  for (std::size_t i = known; i < arrived_.size(); ++i) {
    const InputEvent& event = arrived_[i];
    if (event.kind != InputEvent::Kind::Key || !views_.OnKey(event.code)) continue;
    redraw_ = true;
    if (run_ == Run::Live) Clock().SetRate(views_.ClockDivisor(), RealTimeUs());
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
  ShowPicture(views_.Compose(frame, record), flipNumber);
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
  } else {
    redraw_ = WaitRefresh();
  }
  TakeArrived(flipNumber - 1);
}

void Presentation::PresentScripted(const Image& frame, int flipNumber, const FrameRecord& record) {
  if (!views_.Paused()) {
    held_.reset();
  } else if (!held_ || views_.TakeStep()) {
    held_ = std::make_unique<HeldFrame>(frame, record);
  }
  const Image& picture = held_ ? views_.Compose(held_->frame, held_->record) : views_.Compose(frame, record);
  ShowPicture(picture, flipNumber);
  for (int i = 1; i < FrameViews::kSlowFactor && views_.Slow() && !views_.Paused(); ++i) WaitRefresh();
}

}  // namespace stackel::views
