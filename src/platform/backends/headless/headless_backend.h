// The headless backend: no window and no sound device. A virtual display refreshes every
// 1000 / HZ ms from the start tick; each flip advances the virtual clock to the next refresh,
// so a run gives the same trace on any machine. Scripted key presses and clicks wait for
// their flip; screenshots, the capture of a flip's calls (frame_capture.h), the recorded
// animation and the mixed sound are written where the options ask. The close signals end
// the run through its shutdown at the next flip, as on the desktop. The learner's views take
// their keys from the script too, in the presentation's scripted run (presentation.h): they
// change only what the screenshots and the recording show (never the capture), never
// what the program reads. Every key and click reaches the program after its flip
// and the virtual clock keeps its pace, paused or not. A pause holds the picture: each flip's
// screenshot during it shows the frame of the pause's first flip (or of the flip a step let
// through last) with the views as they stand at that flip, after every key scheduled before
// it; slow motion puts each flip into the recording four times.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/backends/headless/webp_recording.h"
#include "platform/engine/close_signals.h"
#include "platform/engine/run_options.h"
#include "platform/formats/wav.h"
#include "platform/sound/mix_clock.h"
#include "platform/views/presentation.h"

namespace stackel {

class HeadlessBackend : public views::Presentation {
 public:
  explicit HeadlessBackend(const Options& options);

  void RestoreDisplay() override;
  void Present(const Image& frame, int flipNumber, const FrameRecord& record) override;
  std::uint32_t ClockSeed() override;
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

 protected:
  void OpenDisplay(int /*width*/, int /*height*/, int /*refresh*/) override {}
  // The screenshots of the flip, the recording, and the sound mixed up to the flip's time.
  void ShowPicture(const Image& picture, int flipNumber) override;
  // The recording shows the last picture once more.
  bool WaitRefresh() override;
  std::int64_t RealTimeUs() override;
  void TakeInput(std::vector<views::Input>& arrived, int flipsShown) override;

 private:
  std::int64_t ElapsedMs() const;
  void MixUpTo(std::int64_t elapsedMs);
  void WriteScreenshots(const Image& picture, int flipNumber);
  void Record(const Image& frame, int flipNumber);
  void FinishRecording(int flipNumber);

  Options options_;
  int flips_ = 0;
  const Image* shown_ = &blank_;
  Image blank_;
  std::unique_ptr<MixClock> mixClock_;      // from the start of the sound
  std::unique_ptr<WavRecorder> recording_;  // --audio-out, written as it is mixed
  CloseSignals closeSignals_;
  bool finished_ = false;
  std::size_t nextKey_ = 0, nextClick_ = 0;
  const Image* lastPicture_ = nullptr;        // the picture shown last, until the next is composed
  std::unique_ptr<WebpRecording> animation_;  // --record, from its first flip until its last
  bool animationWritten_ = false;
};

}  // namespace stackel
