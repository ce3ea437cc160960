// Feeds arbitrary bytes to the WAV decoder: it must either decode them or throw Failure,
// never read out of bounds, overflow or allocate from a size the bytes do not back.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/base/failure.h"
#include "platform/formats/wav.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    stackel::PcmSound sound = stackel::DecodeWav(std::span<const std::uint8_t>(data, size));
    // A decoded sound is whole frames of a supported layout.
    if (sound.channels != 1 && sound.channels != 2) __builtin_trap();
    if (sound.samples.size() % static_cast<std::size_t>(sound.channels) != 0) __builtin_trap();
    if (sound.samples.size() > size) __builtin_trap();
  } catch (const stackel::Failure&) {
  }
  return 0;
}
