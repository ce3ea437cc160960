// The mixer: voices kept at their file's rate and channels (8-bit sounds in a byte a sample)
// and brought to stereo at the output rate as they are mixed, gains from volume and pan in
// hundredths of a decibel, and a block-wise mix that sums, clips and rounds to 16 bits
// without allocating. Locking against an audio thread is left to the backend that calls it.
#include "platform/sound/mixer.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/base/failure.h"

namespace stackel {
namespace {

constexpr std::int32_t kSilentHundredths = -10000;
constexpr std::int32_t kFullHundredths = 0;
constexpr std::int32_t kPanLimit = 10000;
constexpr double kHundredthsPerGainDecade = 2000.0;  // 20 dB per factor of ten
constexpr std::size_t kBlockFrames = 512;
constexpr float kSampleMin = -32768.0f;
constexpr float kSampleMax = 32767.0f;
constexpr int kByteStep = 256;  // an 8-bit sample's step in 16 bits

// The amplitude factor of an attenuation; the full attenuation is exact silence, not 10^-5.
float GainOf(std::int32_t attenuationHundredths) {
  if (attenuationHundredths <= kSilentHundredths) return 0.0f;
  return static_cast<float>(std::pow(10.0, attenuationHundredths / kHundredthsPerGainDecade));
}

void CheckFormat(const PcmSound& sound) {
  if (sound.channels != 1 && sound.channels != 2) {
    throw Failure("a sound needs 1 or 2 channels, not " + std::to_string(sound.channels));
  }
  if (sound.sampleRate <= 0) {
    throw Failure("a sound needs a positive sample rate, not " + std::to_string(sound.sampleRate));
  }
}

// Samples that are all whole multiples of 256 (every 8-bit file's) fit in a byte each.
bool FitsInBytes(const std::vector<std::int16_t>& samples) {
  return std::all_of(samples.begin(), samples.end(), [](std::int16_t v) { return v % kByteStep == 0; });
}

}  // namespace

int Mixer::Add(PcmSound sound) {
  CheckFormat(sound);
  Voice voice;
  voice.channels = sound.channels;
  voice.sourceFrames = sound.Frames();
  if (voice.sourceFrames > 0) {
    // As many output frames as the sound lasts at the output rate, rounded; at least one.
    std::uint64_t rate = static_cast<std::uint64_t>(sound.sampleRate);
    voice.length = static_cast<std::size_t>(
        std::max<std::uint64_t>(1, (voice.sourceFrames * std::uint64_t{kRate} + rate / 2) / rate));
    voice.step = static_cast<double>(rate) / kRate;
  }
  if (FitsInBytes(sound.samples)) {
    voice.narrow.resize(sound.samples.size());
    std::transform(sound.samples.begin(), sound.samples.end(), voice.narrow.begin(),
                   [](std::int16_t v) { return static_cast<std::int8_t>(v / kByteStep); });
  } else {
    voice.wide = std::move(sound.samples);
  }
  voice.used = true;
  // Ids are slot indices and slots are never reused, so a stale id can never reach a new voice.
  voices_.push_back(std::move(voice));
  return static_cast<int>(voices_.size() - 1);
}

float Mixer::Voice::Sample(std::size_t frame, int channel) const {
  std::size_t at = frame * static_cast<std::size_t>(channels) + (channels == 1 ? 0 : channel);
  return narrow.empty() ? static_cast<float>(wide[at]) : static_cast<float>(narrow[at] * kByteStep);
}

void Mixer::Voice::Frame(std::size_t i, float& left, float& right) const {
  // Linear interpolation between neighbouring source frames; the last frame is held at the end.
  double at = static_cast<double>(i) * step;
  std::size_t before = std::min(static_cast<std::size_t>(at), sourceFrames - 1);
  std::size_t after = std::min(before + 1, sourceFrames - 1);
  float weight = static_cast<float>(at - static_cast<double>(before));
  if (weight > 1.0f) weight = 1.0f;
  float a = Sample(before, 0), b = Sample(after, 0);
  left = a + (b - a) * weight;
  a = Sample(before, 1);
  b = Sample(after, 1);
  right = a + (b - a) * weight;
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
  voice.playing = voice.length > 0;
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
      while (voice.playing && done < block) {
        std::size_t n = std::min(block - done, voice.length - voice.position);
        float* into = sum.data() + 2 * done;
        for (std::size_t i = 0; i < n; ++i) {
          float left = 0, right = 0;
          voice.Frame(voice.position + i, left, right);
          into[2 * i] += left * voice.gainLeft;
          into[2 * i + 1] += right * voice.gainRight;
        }
        done += n;
        voice.position += n;
        if (voice.position == voice.length) {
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
