// The presentation: the one loop between the program's flips and a backend's display. It
// shows each finished frame with the learner's views over it (frame_views.h), carries out
// their pause, single step and slow motion, and keeps the program's tick counter on the
// presentation clock (presentation_clock.h). A backend derives from Presentation and supplies
// primitives only (the protected functions below, with Backend's display, sound and close
// requests); it writes no pause, step, slow motion or clock of its own.
//
// It runs one of two ways:
//   Live      someone watches the display (the desktop, the page). A pause holds the program
//             inside its flip with its clock stopped, the picture redrawn when a view
//             changes; a step lets one flip through with one refresh of time; slow motion
//             shows each flip for four refreshes with the clock at a quarter speed. A close
//             request ends a pause.
//   Scripted  the input comes from a script at given flips (headless), and the views change
//             only what is shown, never what the program reads: every key and click reaches
//             the program after its flip whatever the views do, and the clock keeps the
//             display's pace. A pause holds the picture shown, the frame of its first flip,
//             while the program goes on underneath; each flip of the pause shows that frame
//             with the views as they stand at the flip (after every key scheduled before it,
//             as at any flip) and the pause's tag. A step shows the next flip's frame and holds
//             that one instead; slow motion shows each flip for four refreshes.
//
// Either way it keeps a history of the recent flips (flip_history.h). While paused, B shows
// the flip before the one shown and N the one after, up to the flip the pause holds, where N
// lets the program run one flip as before; a click on the timeline (timeline.h) shows the flip
// under it (or the page's slider asks for one). A flip of the history is drawn again from its record, and
// every view works on it. Going on (P) shows the newest flip again: the program itself never goes back. A
// scripted pause shows nothing of the flips after the one it holds, but the history keeps them as the program
// goes on, so a flip shown from it gives way to the oldest kept once it is let go.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "platform/engine/backend.h"
#include "platform/engine/run_options.h"
#include "platform/raster/text.h"
#include "platform/views/flip_history.h"
#include "platform/views/frame_views.h"
#include "platform/views/keys.h"
#include "platform/views/presentation_clock.h"

namespace stackel::views {

class Presentation : public Backend {
 public:
  enum class Run { Live, Scripted };

  // The views start as options.view asks.
  Presentation(const Options& options, Run run);
  ~Presentation() override;
  Presentation(const Presentation&) = delete;
  Presentation& operator=(const Presentation&) = delete;

  // The engine's calls, answered here for every backend.
  void TakeDisplay(int width, int height, int refresh) final;
  void Present(const Image& frame, int flipNumber, const FrameRecord& record) override;
  std::int32_t Ticks() final;
  void CollectInput(std::deque<InputEvent>& queue, int flipsShown) final;
  void Replayed(const InputEvent& event) final;

  // The history of the recent flips, and the flip shown from it (0: the one the pause holds).
  const FlipHistory& history() const { return history_; }
  int ShownFromHistory() const { return shown_; }
  // Whether the history is kept at all (it is, unless a measurement of its cost turns it off).
  void KeepHistory(bool kept) { keepHistory_ = kept; }

 protected:
  // ---- What a backend supplies.
  // Takes the display for pictures of width x height shown `refresh` times a second.
  virtual void OpenDisplay(int width, int height, int refresh) = 0;
  // Puts the picture on the display and returns at the next refresh, once it is shown. The
  // picture is valid until the presentation composes the next one.
  virtual void ShowPicture(const Image& picture, int flipNumber) = 0;
  // Lets one refresh go by with the display as it stands; true when the display lost its
  // picture (a window resized or uncovered) and must be given it again.
  virtual bool WaitRefresh() = 0;
  // The real clock in microseconds, which the program's tick counter follows.
  virtual std::int64_t RealTimeUs() = 0;
  // Appends the input that has arrived to `arrived`, in order, in the keys of keys.h; scripted
  // input waits until flipsShown flips have been shown.
  virtual void TakeInput(std::vector<Input>& arrived, int flipsShown) = 0;
  // What the backend's keys do (keys.h), where it supports them; nothing by default. Told once
  // for a key held down.
  virtual void ToggleFullScreen() {}
  virtual void LeaveFullScreen() {}
  virtual void ToggleMuted() {}
  // The views as they stand.
  const FrameViews& Views() const { return views_; }
  // The backend shows the timeline beside the picture (the page's slider, which asks for a
  // flip by Input::GoToFlip): the picture draws no strip, and a click on its bottom is a click.
  void ShowTimelineElsewhere();

  // Told after each picture a live run shows, with the frame it was composed from, its record
  // and the views as they stand (the page's source panel follows them); nothing by default.
  virtual void Composed(const FrameViews& /*views*/, const Image& /*frame*/, int /*flipNumber*/,
                        const FrameRecord& /*record*/) {}

 private:
  struct HeldFrame;
  void TakeArrived(int flipsShown);
  // Carries out what one input does, and queues it for the program when it is its.
  void Take(const Input& input);
  // The views act on a key.
  void SeeKey(KeyAction action);
  void ViewsChanged();
  // Carries out the history's keys and a click on the timeline; true when the click was the
  // timeline's alone (a live pause keeps it from the program).
  void MoveInHistory();
  void MoveShown();
  bool OnTimelineClick(int x, int y);
  // Shows the flip of the history while paused (the oldest kept for one let go, the one the
  // pause holds for any later); false when not paused.
  bool ShowFlip(int flip);
  // The flip the pause holds: the newest in a live run, the held frame's in a scripted one.
  int HeldFlip() const;
  // The picture and record to compose: the flip shown from the history, or the one given.
  const Image& ShownFrame(const Image& frame);
  const FrameRecord& ShownRecord(const FrameRecord& record) const;
  HistoryPlace Place(int flipNumber) const;
  void PresentLive(const Image& frame, int flipNumber, const FrameRecord& record);
  void PresentScripted(const Image& frame, int flipNumber, const FrameRecord& record);
  // One more refresh of a live flip's frame: drawn again when it changed.
  void HoldLive(const Image& frame, int flipNumber, const FrameRecord& record);
  PresentationClock& Clock();

  Run run_;
  FrameViews views_;
  std::int64_t refreshUs_;
  std::optional<PresentationClock> clock_;  // from the first reading of the real clock
  std::vector<Input> taken_;                // taken from the backend just now
  std::deque<InputEvent> arrived_;          // the program's, not yet collected
  bool redraw_ = false;                     // a view changed or the display lost the picture
  std::unique_ptr<HeldFrame> held_;         // a scripted pause's frame
  FlipHistory history_;
  bool keepHistory_ = true;
  bool timelineInPicture_ = true;
  int presenting_ = 0;  // the flip a live run holds in its presentation, 0 between flips
  int shown_ = 0;       // the flip of the history shown while paused; 0 for the one the pause holds
  std::unique_ptr<TextRenderer> replayText_;
  Image replayed_;  // the picture of flip replayedFlip_, drawn again from its record
  int replayedFlip_ = 0;
};

}  // namespace stackel::views
