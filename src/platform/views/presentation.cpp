// The presentation loop over the backends' primitives: live, the flip is held here while the
// views pause or slow it; scripted, the program is never held and a pause holds a copy of
// the frame shown.
#include "platform/views/presentation.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/views/frame_replay.h"
#include "platform/views/timeline.h"

namespace stackel::views {

// A scripted pause's frame with the pictures its blits came from, copied: the program goes on
// while the frame is held, and may change or let go of its surfaces meanwhile. A picture that
// has not changed since the frame held before keeps that frame's copy, and with it its place
// in memory, which the exploded view's cache of converted pictures goes by.
struct Presentation::HeldFrame {
  int flip = 0;
  Image frame;
  FrameRecord record;
  struct Copy {
    const Image* original;
    std::unique_ptr<Image> picture;
  };
  std::vector<Copy> copies;

  HeldFrame(int flipNumber, const Image& shown, const FrameRecord& made, std::unique_ptr<HeldFrame> before)
      : flip(flipNumber), frame(shown), record(made) {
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
      refreshUs_(1'000'000 / (options.refresh > 0 ? options.refresh : 60)),
      history_(options.refresh > 0 ? options.refresh : 60) {}

Presentation::~Presentation() = default;

void Presentation::TakeDisplay(int width, int height, int refresh) {
  if (refresh > 0) {
    refreshUs_ = 1'000'000 / refresh;
    history_.SetRefresh(refresh);
  }
  OpenDisplay(width, height, refresh);
}

PresentationClock& Presentation::Clock() {
  if (!clock_) clock_.emplace(RealTimeUs());
  return *clock_;
}

std::int32_t Presentation::Ticks() { return Clock().Ticks(RealTimeUs()); }

void Presentation::TakeArrived(int flipsShown) {
  TakeInput(taken_, flipsShown);
  for (const Input& input : taken_) Take(input);
  taken_.clear();
}

void Presentation::Take(const Input& input) {
  switch (input.kind) {
    case Input::Kind::Click:
      // A click the step view takes (it picks a pixel), or one on the timeline of a live
      // pause, is the views' alone.
      if (views_.OnClick(input.x, input.y)) {
        redraw_ = true;
        return;
      }
      if (!OnTimelineClick(input.x, input.y)) {
        history_.MarkClick();
      } else {
        redraw_ = true;
        if (run_ == Run::Live) return;
      }
      arrived_.push_back({InputEvent::Kind::Click, 0, input.x, input.y});
      return;
    case Input::Kind::GoToCall:
      if (views_.GoToCall(input.call)) ViewsChanged();
      return;
    case Input::Kind::GoToFlip:
      // The views' alone, as B and N are, but with no key for the program.
      if (ShowFlip(input.flip)) redraw_ = true;
      return;
    case Input::Kind::Key:
      break;
  }
  // The views and the backend act on a key as it arrives; its character goes on to the
  // program all the same.
  const KeyAction action = ActionOf(input.key);
  if (!IsBackendAction(action)) {
    SeeKey(action);
  } else if (!input.repeat) {
    if (action == KeyAction::FullScreen) ToggleFullScreen();
    if (action == KeyAction::LeaveFullScreen) LeaveFullScreen();
    if (action == KeyAction::Mute) ToggleMuted();
  }
  if (input.character != kNoCharacter) arrived_.push_back({InputEvent::Kind::Key, input.character, 0, 0});
}

void Presentation::SeeKey(KeyAction action) {
  if (views_.OnKey(action)) ViewsChanged();
}

void Presentation::ViewsChanged() {
  redraw_ = true;
  MoveInHistory();
  if (run_ == Run::Live) Clock().SetRate(views_.ClockDivisor(), RealTimeUs());
}

void Presentation::Replayed(const InputEvent& event) {
  // A replayed click was the program's in the run recorded: the views only mark it. A
  // replayed key the views see, by the key that types its character.
  if (event.kind == InputEvent::Kind::Click) {
    history_.MarkClick();
  } else {
    SeeKey(ActionOf(KeyTyping(event.code)));
  }
}

int Presentation::HeldFlip() const {
  // Before the pause holds a flip, the one it will hold is the next.
  if (run_ == Run::Scripted) return held_ ? held_->flip : history_.Newest() + 1;
  return presenting_ != 0 ? presenting_ : history_.Newest() + 1;
}

void Presentation::MoveInHistory() {
  const int before = shown_;
  MoveShown();
  // Another flip shown: what the views held of the last one ends, as at a new flip.
  if (shown_ != before) views_.NewFrame();
}

void Presentation::MoveShown() {
  if (!views_.Paused()) {
    shown_ = 0;
    while (views_.TakeBack()) {
    }
    return;
  }
  while (views_.TakeBack()) {
    const int from = shown_ != 0 ? shown_ : HeldFlip();
    if (history_.Find(from - 1) != nullptr) shown_ = from - 1;
  }
  // N goes on through the history; at the flip the pause holds it lets the program run.
  while (shown_ != 0 && views_.TakeStep()) {
    ++shown_;
    if (shown_ >= HeldFlip()) shown_ = 0;
  }
}

bool Presentation::OnTimelineClick(int x, int y) {
  if (!timelineInPicture_ || !views_.Paused() || history_.Empty()) return false;
  const std::optional<int> flip = TimelineFlipAt(history_, HeldFlip(), x, y);
  return flip && ShowFlip(*flip);
}

bool Presentation::ShowFlip(int flip) {
  if (!views_.Paused() || history_.Empty()) return false;
  const int before = shown_, wanted = std::max(flip, history_.Oldest());
  shown_ = wanted >= HeldFlip() ? 0 : wanted;
  if (shown_ != before) views_.NewFrame();
  return true;
}

void Presentation::ShowTimelineElsewhere() {
  timelineInPicture_ = false;
  views_.DrawTimelineStrip(false);
}

const Image& Presentation::ShownFrame(const Image& frame) {
  // A flip the history let go since it was asked for gives way to the oldest kept.
  if (shown_ != 0 && !history_.Empty() && shown_ < history_.Oldest()) {
    shown_ = history_.Oldest() < HeldFlip() ? history_.Oldest() : 0;
  }
  const KeptFlip* kept = shown_ != 0 ? history_.Find(shown_) : nullptr;
  if (kept == nullptr) {
    shown_ = 0;
    return frame;
  }
  if (replayedFlip_ != shown_) {
    if (!replayText_) replayText_ = std::make_unique<TextRenderer>();
    FrameReplay replay(kept->record, frame.width, frame.height, *replayText_);
    replayed_ = replay.After(replay.CallCount());
    replayedFlip_ = shown_;
  }
  return replayed_;
}

const FrameRecord& Presentation::ShownRecord(const FrameRecord& record) const {
  const KeptFlip* kept = shown_ != 0 ? history_.Find(shown_) : nullptr;
  return kept != nullptr ? kept->record : record;
}

HistoryPlace Presentation::Place(int flipNumber) const {
  // A scripted pause shows nothing past the flip it holds, though the program goes on.
  const int newest = run_ == Run::Scripted && held_ ? held_->flip : history_.Newest();
  return {&history_, shown_ != 0 ? shown_ : flipNumber, newest};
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
  if (keepHistory_) history_.Keep(flipNumber, record);
  if (run_ == Run::Live) {
    presenting_ = flipNumber;
    PresentLive(frame, flipNumber, record);
    presenting_ = 0;
  } else {
    PresentScripted(frame, flipNumber, record);
  }
}

void Presentation::PresentLive(const Image& frame, int flipNumber, const FrameRecord& record) {
  redraw_ = false;
  views_.NewFrame();
  ShowPicture(views_.Compose(frame, record, Place(flipNumber)), flipNumber);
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
    const Image& shown = ShownFrame(frame);
    const FrameRecord& shownRecord = ShownRecord(record);
    ShowPicture(views_.Compose(shown, shownRecord, Place(flipNumber)), flipNumber);
    Composed(views_, shown, shown_ != 0 ? shown_ : flipNumber, shownRecord);
  } else {
    redraw_ = WaitRefresh();
  }
  TakeArrived(flipNumber - 1);
}

void Presentation::PresentScripted(const Image& frame, int flipNumber, const FrameRecord& record) {
  if (!views_.Paused()) {
    held_.reset();
    views_.NewFrame();
    shown_ = 0;
  } else if (!held_) {
    held_ = std::make_unique<HeldFrame>(flipNumber, frame, record, nullptr);
    views_.NewFrame();
  } else if (views_.TakeStep()) {
    held_ = std::make_unique<HeldFrame>(flipNumber, frame, record, std::move(held_));
    views_.NewFrame();
    shown_ = 0;
  }
  const Image* picture = nullptr;
  if (held_ && shown_ != 0) {
    const Image& shown = ShownFrame(held_->frame);
    picture = &views_.Compose(shown, ShownRecord(held_->record), Place(held_->flip));
  } else if (held_) {
    picture = &views_.Compose(held_->frame, held_->record, Place(held_->flip));
  } else {
    picture = &views_.Compose(frame, record, Place(flipNumber));
  }
  ShowPicture(*picture, flipNumber);
  for (int i = 1; i < FrameViews::kSlowFactor && views_.Slow() && !views_.Paused(); ++i) WaitRefresh();
}

}  // namespace stackel::views
