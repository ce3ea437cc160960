// The flip pacing of the desktop backend: a deadline schedule slept to with an absolute
// monotonic timer, or vsync under watch.
#include "platform/backends/desktop/pacing.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace stackel {

namespace {

constexpr std::int64_t kNsPerSecond = 1'000'000'000;
// Under vsync a flip may come a little early (the frame's own work overlaps the wait), but
// one that comes sooner than this share of a period means the wait did not happen.
constexpr double kVsyncEarliestShare = 0.8;
// Vsync is judged over this many flips; it holds when they took at least kVsyncHeldShare of
// their periods.
constexpr int kVsyncWindow = 30;
constexpr double kVsyncHeldShare = 0.9;

}  // namespace

FramePacer::FramePacer(int refresh, bool vsync, const std::atomic<bool>& interrupted)
    : periodNs_(kNsPerSecond / refresh),
      periodExactNs_(static_cast<double>(kNsPerSecond) / refresh),
      vsync_(vsync),
      interrupted_(interrupted) {
  if (const char* path = std::getenv("STACKEL_FLIP_LOG"); path != nullptr && *path != '\0') {
    flipLog_ = std::make_unique<std::ofstream>(path);
  }
}

std::int64_t FramePacer::NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * kNsPerSecond + ts.tv_nsec;
}

void FramePacer::SleepUntil(std::int64_t deadlineNs) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(deadlineNs / kNsPerSecond);
  ts.tv_nsec = static_cast<long>(deadlineNs % kNsPerSecond);
  // Another signal may cut the sleep short; only a close request ends the wait early.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    if (interrupted_.load()) return;
  }
}

void FramePacer::RecordFlip(std::int64_t nowNs) {
  if (flipLog_ && lastReturnNs_ != 0) {
    *flipLog_ << static_cast<double>(nowNs - lastReturnNs_) / 1e6 << '\n';
  }
  lastReturnNs_ = nowNs;
}

void FramePacer::BeforePresent() {
  std::int64_t now = NowNs();
  if (vsync_) {
    if (lastReturnNs_ != 0) {
      auto earliest = lastReturnNs_ + static_cast<std::int64_t>(periodExactNs_ * kVsyncEarliestShare);
      if (now < earliest) SleepUntil(earliest);
    }
    return;
  }
  ++scheduleIndex_;
  auto due = scheduleBaseNs_ + static_cast<std::int64_t>(periodExactNs_ * scheduleIndex_);
  // After a stall of more than a period (loading, a moved window) the schedule starts afresh
  // from now instead of rushing through the flips it missed.
  if (scheduleIndex_ == 0 || due + periodNs_ < now) {
    scheduleBaseNs_ = now;
    scheduleIndex_ = 0;
    return;
  }
  if (now < due) SleepUntil(due);
}

void FramePacer::AfterPresent() {
  std::int64_t now = NowNs();
  RecordFlip(now);
  if (!vsync_) return;
  if (windowPresents_ == 0) windowStartNs_ = now;
  if (++windowPresents_ <= kVsyncWindow) return;
  double expected = periodExactNs_ * kVsyncWindow * kVsyncHeldShare;
  if (static_cast<double>(now - windowStartNs_) < expected) {
    vsync_ = false;
    vsyncLost_ = true;
    scheduleIndex_ = -1;
  }
  windowPresents_ = 0;
}

void FramePacer::WaitWithoutPresent() {
  if (vsync_) {
    // No present blocks this time, so the wait is a whole period from the last flip; the
    // vsync watch starts over, since this interval says nothing about vsync.
    if (lastReturnNs_ != 0) SleepUntil(lastReturnNs_ + periodNs_);
    windowPresents_ = 0;
  } else {
    BeforePresent();
  }
  std::int64_t now = NowNs();
  RecordFlip(now);
}

bool FramePacer::TakeVsyncLost() {
  bool lost = vsyncLost_;
  vsyncLost_ = false;
  return lost;
}

}  // namespace stackel
