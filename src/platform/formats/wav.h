// Reading PCM WAV files.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/base/pcm_sound.h"

namespace stackel {

class FinishedFile;

// The largest sound file read (at 44.1 kHz, 16-bit stereo, about 24 seconds); a larger file
// is refused by its size.
constexpr std::uint64_t kMaxWavFileBytes = 4ULL * 1024 * 1024;

// Decodes a RIFF WAVE file held in memory: PCM, 8 or 16 bits, mono or stereo, any rate from
// 4000 to 192000 Hz, extra chunks skipped. Anything else throws Failure with the reason; a
// data chunk that claims more than the file holds is a failure, never a large allocation.
PcmSound DecodeWav(std::span<const std::uint8_t> bytes);

// Reads and decodes a WAV file; a Failure names the file.
PcmSound LoadWavFile(const std::string& path);

// Writes 16-bit stereo samples as a WAV file (for tests and tools).
void WriteWavFile(const std::string& path, int sampleRate, const std::vector<std::int16_t>& stereo);

// A 16-bit stereo WAV file written as the sound is made (--audio-out): the samples reach the
// file as they come, so memory does not grow with the length; Finish fills in the header and
// gives the file its name. Dropped unfinished, or after a failed write, no file is left.
class WavRecorder {
 public:
  // The most sample bytes one WAV file can describe, in whole stereo frames.
  static constexpr std::uint64_t kDataLimit = (0xFFFFFFFFull - 36) / 4 * 4;

  WavRecorder(const std::string& path, int sampleRate, std::uint64_t dataLimit = kDataLimit);
  ~WavRecorder();
  WavRecorder(const WavRecorder&) = delete;
  WavRecorder& operator=(const WavRecorder&) = delete;

  // Appends frames of two samples, left then right. Sound past the limit is a Failure that
  // says so, after the frames up to the limit are written: Finish then still gives a whole
  // file.
  void Append(const std::int16_t* stereo, std::size_t frames);
  // Writes the header and renames the file into place; does nothing after a failed write,
  // which was told when it happened.
  void Finish();

 private:
  std::unique_ptr<FinishedFile> file_;
  int sampleRate_;
  std::uint64_t dataLimit_;
  std::uint64_t dataBytes_ = 0;
  bool broken_ = false;
  bool finished_ = false;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace stackel
