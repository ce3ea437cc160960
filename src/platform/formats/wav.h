// Reading PCM WAV files.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace stackel {

// A sound as read from its file, converted to 16-bit samples, channels interleaved.
struct PcmSound {
  int sampleRate = 0;
  int channels = 0;  // 1 or 2
  std::vector<std::int16_t> samples;
  std::size_t Frames() const { return channels ? samples.size() / channels : 0; }
};

// Decodes a RIFF WAVE file held in memory: PCM, 8 or 16 bits, mono or stereo, any rate from
// 4000 to 192000 Hz, extra chunks skipped. Anything else throws Failure with the reason; a
// data chunk that claims more than the file holds is a failure, never a large allocation.
PcmSound DecodeWav(std::span<const std::uint8_t> bytes);

// Reads and decodes a WAV file; a Failure names the file.
PcmSound LoadWavFile(const std::string& path);

// Writes 16-bit stereo samples as a WAV file (for --audio-out and tests).
void WriteWavFile(const std::string& path, int sampleRate, const std::vector<std::int16_t>& stereo);

}  // namespace stackel
