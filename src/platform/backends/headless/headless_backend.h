// The headless backend: no window and no sound device. A virtual display refreshes every
// 1000 / HZ ms from the start tick; each flip advances the virtual clock to the next refresh,
// so a run gives the same trace on any machine. Scripted key presses and clicks wait for
// their flip; screenshots, the recording and the mixed sound are written where the options ask.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/backends/headless/webp_recording.h"
#include "platform/engine/backend.h"
#include "platform/engine/run_options.h"

namespace stackel {

class HeadlessBackend : public Backend {
 public:
  explicit HeadlessBackend(const Options& options);

  void TakeDisplay(int width, int height, int refresh) override;
  void RestoreDisplay() override;
  void Present(const Image& frame, int flipNumber) override;
  std::int32_t Ticks() override;
  std::uint32_t ClockSeed() override;
  void CollectInput(std::deque<InputEvent>& queue, int flipsShown) override;
  bool CloseRequested() override { return false; }
  void StartSound(Mixer& mixer) override;
  void LockSound() override {}
  void UnlockSound() override {}
  void Finish() override;

  // What tests look at: the last picture shown (the primary surface's picture, valid while
  // the primary surface exists), the flips counted, the sound mixed so far.
  const Image& Shown() const { return *shown_; }
  int Flips() const { return flips_; }
  bool DisplayTaken() const { return displayTaken_; }
  // The sound mixed so far (kept only when --audio-out is given).
  const std::vector<std::int16_t>& MixedSound() const { return mixed_; }

 private:
  void MixUpTo(std::int64_t elapsedMs);
  void Record(const Image& frame, int flipNumber);

  Options options_;
  int flips_ = 0;
  bool displayTaken_ = false;
  const Image* shown_ = &blank_;
  Image blank_;
  Mixer* mixer_ = nullptr;
  std::vector<std::int16_t> mixed_;  // stereo, at the mixer's rate, kept for --audio-out
  std::vector<std::int16_t> scratch_;
  std::size_t mixedFrames_ = 0;
  bool finished_ = false;
  std::size_t nextKey_ = 0, nextClick_ = 0;
  std::unique_ptr<WebpRecording> recording_;  // from the first recorded flip until the last
  bool recorded_ = false;
};

}  // namespace stackel
