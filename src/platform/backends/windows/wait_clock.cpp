// The Windows backend's flip pacing: a deadline schedule slept to with a high-resolution
// waitable timer, or the compositor's frame under watch.
#include "platform/backends/windows/wait_clock.h"

#include <windows.h>
// After windows.h, which they need.
#include <dwmapi.h>
#include <timeapi.h>

#include <algorithm>
#include <cstdlib>

// Windows 10 1803's flag; the mingw headers of Debian 12 predate it.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace stackel {
namespace {

constexpr std::int64_t kUsPerSecond = 1'000'000;
// A close request is seen within this long however long the wait.
constexpr std::int64_t kLongestSliceUs = 20'000;
// The compositor's waits are judged over this many flips; they hold when the flips took at
// least this share of their periods.
constexpr int kWatchFlips = 30;
constexpr double kDisplayHeldShare = 0.9;
// Paced by the display, a flip may come a little early (the frame's own work overlaps the
// wait), but never sooner than this share of a period after the last: a wait that does not
// block costs no more than a frame's sleep.
constexpr double kEarliestShare = 0.8;

std::int64_t Frequency() {
  LARGE_INTEGER frequency{};
  QueryPerformanceFrequency(&frequency);
  return frequency.QuadPart;
}

}  // namespace

std::int64_t NowUs() {
  static const std::int64_t frequency = Frequency();
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  // Split so that the product cannot overflow however long the system has run.
  return now.QuadPart / frequency * kUsPerSecond + now.QuadPart % frequency * kUsPerSecond / frequency;
}

WaitClock::WaitClock(int refresh, bool displayRefreshMatches, const std::atomic<bool>& interrupted)
    : periodUs_(static_cast<double>(kUsPerSecond) / refresh),
      interrupted_(interrupted),
      displayPaced_(displayRefreshMatches) {
  // Windows 10 1803 and later time a high-resolution timer to well under a millisecond; older
  // systems (and Wine) refuse the flag, and the system's timer is set to 1 ms instead.
  timer_ = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
  if (timer_ == nullptr) {
    coarseSleep_ = true;
    timeBeginPeriod(1);
  }
  if (const char* path = std::getenv("STACKEL_FLIP_LOG"); path != nullptr && *path != '\0') {
    flipLog_ = std::make_unique<std::ofstream>(path);
  }
}

WaitClock::~WaitClock() {
  if (timer_ != nullptr) CloseHandle(timer_);
  if (coarseSleep_) timeEndPeriod(1);
}

void WaitClock::SleepUntil(std::int64_t deadlineUs) {
  while (!interrupted_.load()) {
    std::int64_t left = deadlineUs - NowUs();
    if (left <= 0) return;
    std::int64_t slice = std::min(left, kLongestSliceUs);
    if (timer_ != nullptr) {
      LARGE_INTEGER due{};
      due.QuadPart = -slice * 10;  // relative, in 100 ns units
      SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE);
      WaitForSingleObject(timer_, INFINITE);
    } else {
      // Sleep takes whole milliseconds; the last part of a millisecond is slept whole too.
      Sleep(static_cast<DWORD>(std::max<std::int64_t>(1, slice / 1000)));
    }
  }
}

void WaitClock::RecordFlip(std::int64_t nowUs) {
  if (flipLog_ && lastFlipUs_ != 0) *flipLog_ << static_cast<double>(nowUs - lastFlipUs_) / 1e3 << '\n';
  lastFlipUs_ = nowUs;
}

void WaitClock::BeforeShow() {
  if (displayPaced_) {
    if (lastFlipUs_ != 0) SleepUntil(lastFlipUs_ + static_cast<std::int64_t>(periodUs_ * kEarliestShare));
    return;
  }
  std::int64_t now = NowUs();
  ++scheduleIndex_;
  auto due = scheduleBaseUs_ + static_cast<std::int64_t>(periodUs_ * static_cast<double>(scheduleIndex_));
  // After a stall of more than a period (loading, a moved window) the schedule starts afresh
  // from now instead of rushing through the flips it missed.
  if (scheduleIndex_ == 0 || due + static_cast<std::int64_t>(periodUs_) < now) {
    scheduleBaseUs_ = now;
    scheduleIndex_ = 0;
    return;
  }
  SleepUntil(due);
}

void WaitClock::AfterShow() {
  if (displayPaced_ && FAILED(DwmFlush())) displayPaced_ = false;  // no compositor
  std::int64_t now = NowUs();
  RecordFlip(now);
  if (!displayPaced_) return;
  if (watchedFlips_ == 0) watchStartUs_ = now;
  if (++watchedFlips_ <= kWatchFlips) return;
  // The compositor's wait returned at once (a display that does not refresh at the rate, a
  // system without one): the schedule paces from here.
  if (static_cast<double>(now - watchStartUs_) < periodUs_ * kWatchFlips * kDisplayHeldShare) {
    displayPaced_ = false;
    scheduleIndex_ = -1;
  }
  watchedFlips_ = 0;
}

void WaitClock::WaitRefresh() {
  if (displayPaced_) {
    // No picture goes out, but the compositor's frame still comes: the watch starts over,
    // since this interval says nothing about the display.
    BeforeShow();
    if (FAILED(DwmFlush())) displayPaced_ = false;
    watchedFlips_ = 0;
  }
  if (!displayPaced_) BeforeShow();
  RecordFlip(NowUs());
}

}  // namespace stackel
