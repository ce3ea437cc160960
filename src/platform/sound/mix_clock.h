// The mixer kept in step with a clock, for the outputs that no device pulls from: the headless
// run's virtual display and the desktop's and Windows' silent stand-ins for a sound device.
// Each call mixes what has come due since the last, in blocks, and hands each block to whoever
// listens (a recording); without a listener the voices still move on with the clock.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace stackel {

class Mixer;

class MixClock {
 public:
  using Listener = std::function<void(const std::int16_t* samples, std::size_t frames)>;

  explicit MixClock(Mixer& mixer) : mixer_(mixer) {}

  // The output frames due after `elapsed` units of a clock of `unitsPerSecond` (rounded down).
  static std::int64_t FramesDue(std::int64_t elapsed, std::int64_t unitsPerSecond);
  // Mixes up to frame `due` from the start; nothing when that many are mixed already.
  void MixUpTo(std::int64_t due, const Listener& heard = nullptr);

 private:
  Mixer& mixer_;
  std::int64_t mixed_ = 0;
  std::vector<std::int16_t> block_;
};

}  // namespace stackel
