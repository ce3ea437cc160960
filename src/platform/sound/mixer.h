// The one mixer of both backends: it holds the loaded sounds as voices and mixes the next n
// frames of 16-bit stereo output on request. It knows nothing of devices or clocks; the
// desktop backend calls it from its audio callback, the headless backend in step with the
// virtual clock.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/formats/wav.h"

namespace stackel {

class Mixer {
 public:
  static constexpr int kRate = 44100;  // output frames per second

  // Adds a voice for a sound (resampled to kRate stereo once, here); returns its id.
  int Add(const PcmSound& sound);
  // Drops a voice; it stops sounding at once.
  void Remove(int id);

  // Starts the voice from its beginning, once or looping; a voice that is already playing is
  // not restarted (a looping request makes it loop from where it is).
  void Play(int id, bool loop);
  void Stop(int id);
  bool IsPlaying(int id) const;
  // Volume in hundredths of a decibel, 0 (full) down to -10000 (silence).
  void SetVolume(int id, std::int32_t hundredthsDb);
  // Pan in hundredths of a decibel: negative attenuates the right channel by that much,
  // positive the left, each down to -10000 / 10000 (silence on that side).
  void SetPan(int id, std::int32_t hundredthsDb);

  // Mixes the next `frames` frames into out (2 * frames samples, left then right),
  // advancing every playing voice; clips at the 16-bit range.
  void Mix(std::int16_t* out, std::size_t frames);

 private:
  struct Voice {
    std::vector<float> stereo;  // interleaved, at kRate
    std::size_t position = 0;   // in frames
    bool playing = false;
    bool loop = false;
    float gainLeft = 1.0f, gainRight = 1.0f;
    std::int32_t volume = 0, pan = 0;
    bool used = false;
  };
  void UpdateGains(Voice& v);
  Voice& Get(int id);
  const Voice& Get(int id) const;
  std::vector<Voice> voices_;
};

}  // namespace stackel
