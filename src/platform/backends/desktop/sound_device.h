// The desktop's sound output: an SDL audio device whose callback pulls from the mixer, or,
// when no device opens, a silent clock that advances the mixer by the real time elapsed so
// that sounds still start, end and loop on time.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/sound/mix_clock.h"

namespace stackel {

class Mixer;

class DesktopSound {
 public:
  DesktopSound() = default;
  ~DesktopSound();
  DesktopSound(const DesktopSound&) = delete;
  DesktopSound& operator=(const DesktopSound&) = delete;

  // Opens the device for the mixer, or runs silent and says so in one line on stderr.
  void Start(Mixer& mixer);
  // The device's lock, held by its callback while it mixes; a no-op when silent.
  void Lock();
  void Unlock();
  // Called at every flip: when silent, mixes the time elapsed since the last call.
  void KeepClock();
  // Closes the device; the mixer is not touched afterwards.
  void Stop();
  // Silences what the device plays, or lets it be heard again; the mixer is asked for every
  // block all the same, so that the mix goes on unchanged.
  void ToggleMuted() { muted_ = !muted_; }

 private:
  Mixer* mixer_ = nullptr;
  std::uint32_t device_ = 0;
  bool subsystemStarted_ = false;
  std::unique_ptr<MixClock> silentClock_;  // without a device, from the start
  std::int64_t startNs_ = 0;
  std::atomic<bool> muted_ = false;  // read by the device's callback

  static void MixFromDevice(void* self, std::uint8_t* stream, int length);
};

}  // namespace stackel
