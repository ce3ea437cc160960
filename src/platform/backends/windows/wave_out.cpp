// waveOut for the Windows backend: a few buffers of about 23 ms queued on the device; the
// device signals an event as it finishes each, and the sound thread mixes into it again under
// the mixer's lock and queues it at the back.
#include "platform/backends/windows/wave_out.h"

#include <windows.h>
// After windows.h, which it needs.
#include <mmsystem.h>

#include <array>
#include <cstdio>
#include <string>

#include "platform/backends/windows/wait_clock.h"
#include "platform/sound/mixer.h"

namespace stackel {
namespace {

constexpr int kChannels = 2;
constexpr std::size_t kBufferFrames = 1024;  // about 23 ms at 44100 Hz
constexpr std::size_t kBuffers = 4;          // queued: about 93 ms
constexpr DWORD kWakeMs = 100;               // the thread looks at the stop flag at least this often

std::string DeviceError(MMRESULT result) {
  std::array<wchar_t, MAXERRORLENGTH> text{};
  if (waveOutGetErrorTextW(result, text.data(), static_cast<UINT>(text.size())) != MMSYSERR_NOERROR) {
    return "error " + std::to_string(result);
  }
  std::string narrow;
  for (const wchar_t* c = text.data(); *c != L'\0'; ++c) narrow += *c < 0x80 ? static_cast<char>(*c) : '?';
  return narrow;
}

}  // namespace

struct WaveOutSound::Device {
  HWAVEOUT handle = nullptr;
  HANDLE done = nullptr;  // set by the device whenever it finishes a buffer
  std::array<WAVEHDR, kBuffers> headers{};
  std::array<std::vector<std::int16_t>, kBuffers> samples;
};

WaveOutSound::WaveOutSound() = default;

WaveOutSound::~WaveOutSound() { Stop(); }

void WaveOutSound::Start(Mixer& mixer) {
  mixer_ = &mixer;
  auto device = std::make_unique<Device>();
  device->done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = kChannels;
  format.nSamplesPerSec = Mixer::kRate;
  format.wBitsPerSample = 16;
  format.nBlockAlign = static_cast<WORD>(kChannels * sizeof(std::int16_t));
  format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
  MMRESULT result = waveOutGetNumDevs() == 0
                        ? static_cast<MMRESULT>(MMSYSERR_NODRIVER)
                        : waveOutOpen(&device->handle, WAVE_MAPPER, &format,
                                      reinterpret_cast<DWORD_PTR>(device->done), 0, CALLBACK_EVENT);
  if (result != MMSYSERR_NOERROR) {
    CloseHandle(device->done);
    silentClock_ = std::make_unique<MixClock>(mixer);
    startUs_ = NowUs();
    std::fprintf(stderr, "stackel: no sound device (%s); running silent\n", DeviceError(result).c_str());
    return;
  }
  device_ = std::move(device);
  for (std::size_t i = 0; i < kBuffers; ++i) {
    device_->samples[i].assign(kBufferFrames * kChannels, 0);
    WAVEHDR& header = device_->headers[i];
    header.lpData = reinterpret_cast<LPSTR>(device_->samples[i].data());
    header.dwBufferLength = static_cast<DWORD>(kBufferFrames * kChannels * sizeof(std::int16_t));
    waveOutPrepareHeader(device_->handle, &header, sizeof header);
    header.dwFlags |= WHDR_DONE;  // ready to be filled
  }
  stopping_ = false;
  Refill();
  thread_ = std::thread([this] {
    while (!stopping_.load()) {
      WaitForSingleObject(device_->done, kWakeMs);
      if (!stopping_.load()) Refill();
    }
  });
}

void WaveOutSound::Refill() {
  for (std::size_t i = 0; i < kBuffers; ++i) {
    WAVEHDR& header = device_->headers[i];
    if ((header.dwFlags & WHDR_DONE) == 0) continue;
    {
      std::lock_guard<std::mutex> lock(mixing_);
      mixer_->Mix(device_->samples[i].data(), kBufferFrames);
    }
    if (muted_.load()) std::fill(device_->samples[i].begin(), device_->samples[i].end(), std::int16_t{0});
    header.dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
    waveOutWrite(device_->handle, &header, sizeof header);
  }
}

void WaveOutSound::KeepClock() {
  if (silentClock_) silentClock_->MixUpTo(MixClock::FramesDue(NowUs() - startUs_, 1'000'000));
}

void WaveOutSound::Stop() {
  if (device_) {
    stopping_ = true;
    SetEvent(device_->done);
    if (thread_.joinable()) thread_.join();
    waveOutReset(device_->handle);  // gives every queued buffer back
    for (WAVEHDR& header : device_->headers) waveOutUnprepareHeader(device_->handle, &header, sizeof header);
    waveOutClose(device_->handle);
    CloseHandle(device_->done);
    device_.reset();
  }
  silentClock_.reset();
  mixer_ = nullptr;
}

}  // namespace stackel
