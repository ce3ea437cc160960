// PCM samples: a sound as 16-bit samples, channels interleaved, at its own rate. The WAV
// reader makes them, the mixer plays them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace stackel {

// A sound as read from its file, converted to 16-bit samples, channels interleaved.
struct PcmSound {
  int sampleRate = 0;
  int channels = 0;  // 1 or 2
  std::vector<std::int16_t> samples;
  std::size_t Frames() const { return channels ? samples.size() / channels : 0; }
};

}  // namespace stackel
