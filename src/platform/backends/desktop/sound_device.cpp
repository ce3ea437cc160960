// The SDL audio device of the desktop backend and its silent stand-in.
#include "platform/backends/desktop/sound_device.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/backends/desktop/pacing.h"
#include "platform/backends/desktop/quiet_stderr.h"
#include "platform/sound/mixer.h"

namespace stackel {

namespace {

// Feeds the mixer's output to SDL, which calls back for each block it needs once the device is
// unpaused. If no device opens, a clock made at the start is advanced by KeepClock instead, so
// exactly one of the two drives the mixer. Stop undoes either case and may be called again, as the
// destructor does.
constexpr int kChannels = 2;
constexpr Uint16 kDeviceBufferFrames = 1024;  // about 23 ms at 44100 Hz

}  // namespace

void DesktopSound::MixFromDevice(void* self, Uint8* stream, int length) {
  auto* sound = static_cast<DesktopSound*>(self);
  // One frame is a 16-bit sample per channel, 4 bytes here, so a block of 4096 bytes asks for 1024
  // frames.
  auto frames = static_cast<std::size_t>(length) / (kChannels * sizeof(std::int16_t));
  sound->mixer_->Mix(reinterpret_cast<std::int16_t*>(stream), frames);
  if (sound->muted_) std::memset(stream, 0, static_cast<std::size_t>(length));
}

DesktopSound::~DesktopSound() { Stop(); }

void DesktopSound::Start(Mixer& mixer) {
  // Set before the device opens, because the callback dereferences it.
  mixer_ = &mixer;
  std::string reason;
  {
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
      subsystemStarted_ = true;
      SDL_AudioSpec want{};
      want.freq = Mixer::kRate;
      want.format = AUDIO_S16SYS;
      want.channels = kChannels;
      want.samples = kDeviceBufferFrames;
      want.callback = MixFromDevice;
      want.userdata = this;
      // No changes allowed: SDL converts to whatever the device takes.
      device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    }
    // Covers a failed subsystem start as well as a failed open, since both leave device_ at 0.
    if (device_ == 0) reason = SDL_GetError();
  }
  if (device_ != 0) {
    // SDL opens a device paused; the callback gets no blocks until this call.
    SDL_PauseAudioDevice(device_, 0);
    return;
  }
  silentClock_ = std::make_unique<MixClock>(mixer);
  startNs_ = FramePacer::NowNs();
  std::fprintf(stderr, "stackel: no sound device (%s); running silent\n",
               reason.empty() ? "none found" : reason.c_str());
}

void DesktopSound::Lock() {
  if (device_ != 0) SDL_LockAudioDevice(device_);
}

void DesktopSound::Unlock() {
  if (device_ != 0) SDL_UnlockAudioDevice(device_);
}

void DesktopSound::KeepClock() {
  // The time passed is the total since Start, in nanoseconds, not the step since the last call.
  if (silentClock_) silentClock_->MixUpTo(MixClock::FramesDue(FramePacer::NowNs() - startNs_, 1'000'000'000));
}

void DesktopSound::Stop() {
  if (device_ != 0) {
    // Closing ends the callbacks, so it must come before mixer_ is cleared.
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }
  // Tracked apart from device_, as the subsystem can be running although no device opened.
  if (subsystemStarted_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystemStarted_ = false;
  }
  silentClock_.reset();
  mixer_ = nullptr;
}

}  // namespace stackel
