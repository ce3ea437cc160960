// The tick counter the program reads while the presentation may pause it or slow it down: it
// follows the real clock at full speed, a quarter of it, or not at all, and never jumps when
// the rate changes, so a scene resumed after a pause carries on from where it stood.
#pragma once

#include <cstdint>

namespace stackel::views {

class PresentationClock {
 public:
  // Starts reading the same as the real clock at realUs.
  explicit PresentationClock(std::int64_t realUs) : baseRealUs_(realUs), baseProgramUs_(realUs) {}

  // The program's time, in microseconds, at real time realUs.
  std::int64_t ProgramUs(std::int64_t realUs) const {
    if (divisor_ == 0) return baseProgramUs_;
    return baseProgramUs_ + (realUs - baseRealUs_) / divisor_;
  }
  // From realUs on, one program microsecond passes every `divisor` real ones (0: none).
  void SetRate(int divisor, std::int64_t realUs) {
    if (divisor == divisor_) return;
    baseProgramUs_ = ProgramUs(realUs);
    baseRealUs_ = realUs;
    divisor_ = divisor;
  }
  // The program's millisecond tick counter at real time realUs: it wraps every 2^32 ms
  // (about 49.7 days) and is read as a signed 32-bit value.
  std::int32_t Ticks(std::int64_t realUs) const {
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(static_cast<std::uint64_t>(ProgramUs(realUs) / 1000)));
  }
  // Moves the program's time on by us at once (one frame's step while paused).
  void Advance(std::int64_t us) { baseProgramUs_ += us; }

 private:
  std::int64_t baseRealUs_;
  std::int64_t baseProgramUs_;
  int divisor_ = 1;
};

}  // namespace stackel::views
