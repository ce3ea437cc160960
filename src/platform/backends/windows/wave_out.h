// The Windows backend's sound: the mixer played through waveOut, its buffers refilled on a
// thread of its own as the device finishes them; or, when no device opens, a silent clock that
// advances the mixer by the real time elapsed so that sounds still start, end and loop on time.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/sound/mix_clock.h"

namespace stackel {

class Mixer;

class WaveOutSound {
 public:
  WaveOutSound();
  ~WaveOutSound();
  WaveOutSound(const WaveOutSound&) = delete;
  WaveOutSound& operator=(const WaveOutSound&) = delete;

  // Opens the device for the mixer, or runs silent and says so in one line on stderr.
  void Start(Mixer& mixer);
  // The mixer's lock, held by the sound thread while it mixes.
  void Lock() { mixing_.lock(); }
  void Unlock() { mixing_.unlock(); }
  // Called at every flip: when silent, mixes the time elapsed since the last call.
  void KeepClock();
  // What is heard off and on; the mixer goes on all the same.
  void ToggleMuted() { muted_ = !muted_; }
  // Closes the device; the mixer is not touched afterwards.
  void Stop();

 private:
  struct Device;
  void Refill();

  Mixer* mixer_ = nullptr;
  std::mutex mixing_;
  std::unique_ptr<Device> device_;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::unique_ptr<MixClock> silentClock_;  // without a device, from the start
  std::atomic<bool> muted_{false};         // read by the sound thread
  std::int64_t startUs_ = 0;
};

}  // namespace stackel
