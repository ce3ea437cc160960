// Paces the desktop's flips to the requested refresh rate. Where the display's own refresh
// runs at that rate, vsync paces them and this only watches that it really blocks; otherwise
// (no vsync, a vsync that returns at once as under a virtual X server, another rate) it
// sleeps to a deadline schedule of 1000 / refresh ms. It never spins.
#pragma once

#include <atomic>
#include <cstdint>
#include <fstream>
#include <memory>

namespace stackel {

class FramePacer {
 public:
  // interrupted: set by a close request, which ends a wait at once so the close is prompt.
  FramePacer(int refresh, bool vsync, const std::atomic<bool>& interrupted);

  // Right before the picture goes to the display: waits for this flip's deadline.
  void BeforePresent();
  // Right after: records the flip interval and checks that vsync holds the rate.
  void AfterPresent();
  // For a flip that presents nothing new: waits as long as a presented one would.
  void WaitWithoutPresent();

  bool UsesVsync() const { return vsync_; }
  // True once, when vsync turned out not to block; the caller then switches it off.
  bool TakeVsyncLost();

  static std::int64_t NowNs();

 private:
  void SleepUntil(std::int64_t deadlineNs);
  void RecordFlip(std::int64_t nowNs);

  std::int64_t periodNs_;
  double periodExactNs_;
  bool vsync_;
  bool vsyncLost_ = false;
  const std::atomic<bool>& interrupted_;
  // The deadline schedule: flip k of the current run of flips is due at base + k * period.
  std::int64_t scheduleBaseNs_ = 0;
  std::int64_t scheduleIndex_ = -1;
  // The vsync watch: presents counted since windowStartNs_.
  std::int64_t windowStartNs_ = 0;
  int windowPresents_ = 0;
  std::int64_t lastReturnNs_ = 0;
  // STACKEL_FLIP_LOG=path writes the interval between successive flips, in ms, one a line.
  std::unique_ptr<std::ofstream> flipLog_;
};

}  // namespace stackel
