// The mixer: voices converted once to stereo float at the output rate, gains from volume and
// pan in hundredths of a decibel, and a block-wise mix that sums, clips and rounds to 16 bits
// without allocating. Locking against an audio thread is left to the backend that calls it.
#include "platform/sound/mixer.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/engine/checked_values.h"

namespace stackel {
namespace {

constexpr std::int32_t kSilentHundredths = -10000;
constexpr std::int32_t kFullHundredths = 0;
constexpr std::int32_t kPanLimit = 10000;
constexpr double kHundredthsPerGainDecade = 2000.0;  // 20 dB per factor of ten
constexpr std::size_t kBlockFrames = 512;
constexpr float kSampleMin = -32768.0f;
constexpr float kSampleMax = 32767.0f;

// The amplitude factor of an attenuation; the full attenuation is exact silence, not 10^-5.
float GainOf(std::int32_t attenuationHundredths) {
  if (attenuationHundredths <= kSilentHundredths) return 0.0f;
  return static_cast<float>(std::pow(10.0, attenuationHundredths / kHundredthsPerGainDecade));
}

float SampleAt(const PcmSound& sound, std::size_t frame, int channel) {
  int source = sound.channels == 1 ? 0 : channel;
  return static_cast<float>(sound.samples[frame * sound.channels + source]);
}

// Linear interpolation between neighbouring source frames; the last frame is held at the end.
std::vector<float> ToOutputStereo(const PcmSound& sound) {
  if (sound.channels != 1 && sound.channels != 2) {
    throw Failure("a sound needs 1 or 2 channels, not " + std::to_string(sound.channels));
  }
  if (sound.sampleRate <= 0) {
    throw Failure("a sound needs a positive sample rate, not " + std::to_string(sound.sampleRate));
  }
  std::size_t inFrames = sound.Frames();
  std::vector<float> stereo;
  if (inFrames == 0) return stereo;
  std::uint64_t rate = static_cast<std::uint64_t>(sound.sampleRate);
  std::size_t outFrames = static_cast<std::size_t>(
      std::max<std::uint64_t>(1, (inFrames * std::uint64_t{Mixer::kRate} + rate / 2) / rate));
  stereo.resize(outFrames * 2);
  double step = static_cast<double>(rate) / Mixer::kRate;
  for (std::size_t i = 0; i < outFrames; ++i) {
    double position = static_cast<double>(i) * step;
    std::size_t before = std::min(static_cast<std::size_t>(position), inFrames - 1);
    std::size_t after = std::min(before + 1, inFrames - 1);
    float weight = static_cast<float>(position - static_cast<double>(before));
    if (weight > 1.0f) weight = 1.0f;
    for (int channel = 0; channel < 2; ++channel) {
      float a = SampleAt(sound, before, channel);
      float b = SampleAt(sound, after, channel);
      stereo[2 * i + channel] = a + (b - a) * weight;
    }
  }
  return stereo;
}

}  // namespace

int Mixer::Add(const PcmSound& sound) {
  Voice voice;
  voice.stereo = ToOutputStereo(sound);
  voice.used = true;
  // Ids are slot indices and slots are never reused, so a stale id can never reach a new voice.
  voices_.push_back(std::move(voice));
  return static_cast<int>(voices_.size() - 1);
}

void Mixer::Remove(int id) {
  Voice& voice = Get(id);
  voice = Voice{};
}

void Mixer::Play(int id, bool loop) {
  Voice& voice = Get(id);
  // A playing voice keeps its place; only its looping follows the latest request.
  voice.loop = loop;
  if (voice.playing) return;
  voice.position = 0;
  voice.playing = !voice.stereo.empty();
}

void Mixer::Stop(int id) { Get(id).playing = false; }

bool Mixer::IsPlaying(int id) const { return Get(id).playing; }

void Mixer::SetVolume(int id, std::int32_t hundredthsDb) {
  Voice& voice = Get(id);
  if (hundredthsDb < kSilentHundredths || hundredthsDb > kFullHundredths) {
    throw Failure("volume " + std::to_string(hundredthsDb) + " outside -10000..0");
  }
  voice.volume = hundredthsDb;
  UpdateGains(voice);
}

void Mixer::SetPan(int id, std::int32_t hundredthsDb) {
  Voice& voice = Get(id);
  if (hundredthsDb < -kPanLimit || hundredthsDb > kPanLimit) {
    throw Failure("pan " + std::to_string(hundredthsDb) + " outside -10000..10000");
  }
  voice.pan = hundredthsDb;
  UpdateGains(voice);
}

void Mixer::UpdateGains(Voice& v) {
  float volumeGain = GainOf(v.volume);
  v.gainLeft = volumeGain * GainOf(v.pan > 0 ? -v.pan : 0);
  v.gainRight = volumeGain * GainOf(v.pan < 0 ? v.pan : 0);
}

void Mixer::Mix(std::int16_t* out, std::size_t frames) {
  std::array<float, 2 * kBlockFrames> sum;
  while (frames > 0) {
    std::size_t block = std::min(frames, kBlockFrames);
    std::fill_n(sum.begin(), 2 * block, 0.0f);
    for (Voice& voice : voices_) {
      std::size_t done = 0;
      std::size_t length = voice.stereo.size() / 2;
      while (voice.playing && done < block) {
        std::size_t n = std::min(block - done, length - voice.position);
        const float* from = voice.stereo.data() + 2 * voice.position;
        float* into = sum.data() + 2 * done;
        for (std::size_t i = 0; i < n; ++i) {
          into[2 * i] += from[2 * i] * voice.gainLeft;
          into[2 * i + 1] += from[2 * i + 1] * voice.gainRight;
        }
        done += n;
        voice.position += n;
        if (voice.position == length) {
          voice.position = 0;
          voice.playing = voice.loop;
        }
      }
    }
    for (std::size_t i = 0; i < 2 * block; ++i) {
      out[i] = static_cast<std::int16_t>(std::lrint(std::clamp(sum[i], kSampleMin, kSampleMax)));
    }
    out += 2 * block;
    frames -= block;
  }
}

Mixer::Voice& Mixer::Get(int id) { return const_cast<Voice&>(static_cast<const Mixer*>(this)->Get(id)); }

const Mixer::Voice& Mixer::Get(int id) const {
  if (id < 0 || static_cast<std::size_t>(id) >= voices_.size() ||
      !voices_[static_cast<std::size_t>(id)].used) {
    throw Failure("no sound with id " + std::to_string(id));
  }
  return voices_[static_cast<std::size_t>(id)];
}

}  // namespace stackel
