// The Windows backend's clock and waits: QueryPerformanceCounter for the time, and a
// high-resolution waitable timer for the waits (where the system has none, a timer resolution
// of 1 ms and Sleep). Flips are paced to a deadline schedule of 1000 / refresh ms, unless the
// display's own refresh paces them: where the display runs at the rate asked for, each flip
// waits for the desktop compositor's next frame (DwmFlush), under watch, and falls back to the
// schedule when that wait does not block. Nothing here spins.
#pragma once

#include <atomic>
#include <cstdint>
#include <fstream>
#include <memory>

namespace stackel {

// Microseconds of QueryPerformanceCounter: the time since the system started.
std::int64_t NowUs();

class WaitClock {
 public:
  // interrupted: a close request, which ends a wait at once.
  WaitClock(int refresh, bool displayRefreshMatches, const std::atomic<bool>& interrupted);
  ~WaitClock();
  WaitClock(const WaitClock&) = delete;
  WaitClock& operator=(const WaitClock&) = delete;

  // Right before a picture goes to the window: waits for its deadline on the schedule.
  void BeforeShow();
  // Right after: waits for the display's refresh when it paces the flips.
  void AfterShow();
  // A refresh without a new picture: waits as long as a shown one would.
  void WaitRefresh();

  bool PacedByDisplay() const { return displayPaced_; }

 private:
  // Sleeps until NowUs() reaches deadlineUs, or a close request comes.
  void SleepUntil(std::int64_t deadlineUs);
  void RecordFlip(std::int64_t nowUs);

  double periodUs_;
  const std::atomic<bool>& interrupted_;
  void* timer_ = nullptr;     // the waitable timer's handle
  bool coarseSleep_ = false;  // no high-resolution timer: timeBeginPeriod(1) and Sleep
  bool displayPaced_;
  // The display's watch: flips counted since watchStartUs_.
  std::int64_t watchStartUs_ = 0;
  int watchedFlips_ = 0;
  std::int64_t lastFlipUs_ = 0;
  // The deadline schedule: refresh k of the current run is due at base + k * period.
  std::int64_t scheduleBaseUs_ = 0;
  std::int64_t scheduleIndex_ = -1;
  // STACKEL_FLIP_LOG=path writes the interval between successive flips, in ms, one a line.
  std::unique_ptr<std::ofstream> flipLog_;
};

}  // namespace stackel
