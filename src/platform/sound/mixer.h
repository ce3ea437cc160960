// The one mixer of every backend: it holds the loaded sounds as voices and mixes the next n
// frames of 16-bit stereo output on request. It knows nothing of devices or clocks; each
// backend calls it when its output wants more: the desktop's from its audio callback, the
// page's when its sound graph asks, the headless one in step with the virtual clock.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/pcm_sound.h"

namespace stackel {

class Mixer {
 public:
  static constexpr int kRate = 44100;  // output frames per second

  // Adds a voice for a sound, kept at its own rate and channels and in a byte a sample where
  // its samples allow (memory in proportion to its file); returns its id.
  int Add(PcmSound sound);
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
    // The sound's samples, channels interleaved: in one of the two, the other empty.
    std::vector<std::int16_t> wide;
    std::vector<std::int8_t> narrow;  // 8-bit samples, a 256th of their 16-bit value
    int channels = 1;
    std::size_t sourceFrames = 0;
    double step = 0;           // source frames per output frame
    std::size_t length = 0;    // in output frames
    std::size_t position = 0;  // in output frames
    bool playing = false;
    bool loop = false;
    float gainLeft = 1.0f, gainRight = 1.0f;
    std::int32_t volume = 0, pan = 0;
    bool used = false;

    float Sample(std::size_t frame, int channel) const;
    // The stereo output frame i, as a voice converted once to the output rate would hold it.
    void Frame(std::size_t i, float& left, float& right) const;
  };
  void UpdateGains(Voice& v);
  Voice& Get(int id);
  const Voice& Get(int id) const;
  std::vector<Voice> voices_;
};

}  // namespace stackel
