// The headless backend: no window and no sound device. A virtual display refreshes every
// 1000 / HZ ms from the start tick; each flip advances the virtual clock to the next refresh,
// so a run gives the same trace on any machine. Scripted key presses and clicks wait for
// their flip; screenshots, the recorded animation and the mixed sound are written where the options ask. The
// close signals end the run through its shutdown at the next flip, as on the desktop. The learner's views
// take their keys from the script too. A pause holds the shown frame while the keys that follow are taken one
// by one, without waiting for their flip (no flip comes while paused): N lets one flip through, P resumes,
// and a script that runs out of keys resumes. The virtual clock moves only at flips, so the program reads the
// same ticks with or without a pause, and slow motion changes nothing it sees.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/backends/headless/webp_recording.h"
#include "platform/engine/backend.h"
#include "platform/engine/close_signals.h"
#include "platform/engine/run_options.h"
#include "platform/formats/wav.h"
#include "platform/views/frame_views.h"

namespace stackel {

class HeadlessBackend : public Backend {
 public:
  explicit HeadlessBackend(const Options& options);

  void TakeDisplay(int width, int height, int refresh) override;
  void RestoreDisplay() override;
  void Present(const Image& frame, int flipNumber, const FrameRecord& record) override;
  std::int32_t Ticks() override;
  std::uint32_t ClockSeed() override;
  void CollectInput(std::deque<InputEvent>& queue, int flipsShown) override;
  // A close signal, or the last of --frames shown.
  bool CloseRequested() override;
  void StartSound(Mixer& mixer) override;
  void LockSound() override {}
  void UnlockSound() override {}
  void Finish() override;

  // What tests look at: the last picture shown (the primary surface's picture, valid while
  // the primary surface exists), the flips counted, the sound mixed so far.
  const Image& Shown() const { return *shown_; }
  int Flips() const { return flips_; }

 private:
  std::int64_t ElapsedMs() const;
  void MixUpTo(std::int64_t elapsedMs);
  void WriteScreenshots(const Image& picture, int flipNumber);
  // Hands the next scripted key to the views and keeps it for the program.
  void TakeKey();
  void Record(const Image& frame, int flipNumber);

  Options options_;
  int flips_ = 0;
  const Image* shown_ = &blank_;
  Image blank_;
  Mixer* mixer_ = nullptr;
  std::unique_ptr<WavRecorder> recording_;  // --audio-out, written as it is mixed
  std::vector<std::int16_t> scratch_;       // one flip's mix
  CloseSignals closeSignals_;
  std::size_t mixedFrames_ = 0;
  bool finished_ = false;
  std::size_t nextKey_ = 0, nextClick_ = 0;
  views::FrameViews views_;
  std::deque<InputEvent> taken_;              // keys taken by the views, not yet collected by the program
  std::unique_ptr<WebpRecording> animation_;  // --record, from its first flip until its last
  bool animationWritten_ = false;
};

}  // namespace stackel
