#include "platform/sound/mix_clock.h"

#include <algorithm>

#include "platform/sound/mixer.h"

namespace stackel {
namespace {

constexpr int kChannels = 2;
// About a tenth of a second, so that a long gap in the clock needs no large scratch.
constexpr std::int64_t kBlockFrames = 4096;

}  // namespace

std::int64_t MixClock::FramesDue(std::int64_t elapsed, std::int64_t unitsPerSecond) {
  return elapsed * Mixer::kRate / unitsPerSecond;
}

void MixClock::MixUpTo(std::int64_t due, const Listener& heard) {
  if (block_.empty()) block_.assign(kBlockFrames * kChannels, 0);
  while (mixed_ < due) {
    const auto frames = static_cast<std::size_t>(std::min(due - mixed_, kBlockFrames));
    mixer_.Mix(block_.data(), frames);
    mixed_ += static_cast<std::int64_t>(frames);
    if (heard) heard(block_.data(), frames);
  }
}

}  // namespace stackel
