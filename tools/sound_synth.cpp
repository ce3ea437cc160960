// Small additive and noise synthesis. The tune is mixed into a circular buffer, so the tails
// of its last notes fall onto its start and the loop joins without a click.
#include "sound_synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "art_style.h"

namespace assets {
namespace {

constexpr double kTau = 2 * std::numbers::pi;

double MidiToHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

std::vector<double> Silence(double seconds) {
  return std::vector<double>(static_cast<std::size_t>(seconds * kSoundRate), 0.0);
}

// Scales the sound so that its loudest sample reaches `peak`.
void Normalise(std::vector<double>& samples, double peak) {
  double loudest = 0;
  for (double s : samples) loudest = std::max(loudest, std::abs(s));
  if (loudest > 0)
    for (double& s : samples) s *= peak / loudest;
}

// A short fade at both ends, so that one-shot sounds start and stop at silence.
void Taper(std::vector<double>& samples, double seconds) {
  const std::size_t n = std::min(samples.size() / 2, static_cast<std::size_t>(seconds * kSoundRate));
  for (std::size_t i = 0; i < n; ++i) {
    const double gain = static_cast<double>(i) / n;
    samples[i] *= gain;
    samples[samples.size() - 1 - i] *= gain;
  }
}

// A plucked, marimba-like note added at `start` seconds, wrapping around the buffer's end.
void AddNoteCircular(std::vector<double>& buffer, double start, int midiNote, double seconds, double level,
                     double brightness) {
  const double hz = MidiToHz(midiNote);
  const auto first = static_cast<std::size_t>(start * kSoundRate);
  const auto length = static_cast<std::size_t>(seconds * kSoundRate);
  for (std::size_t i = 0; i < length; ++i) {
    const double t = static_cast<double>(i) / kSoundRate;
    const double attack = std::min(1.0, t / 0.004);
    const double decay = std::exp(-t * 5.0);
    // The envelope reaches exactly zero at the end of the note.
    const double release = 1.0 - static_cast<double>(i) / length;
    const double tone = std::sin(kTau * hz * t) +
                        brightness * std::exp(-t * 14) * std::sin(kTau * hz * 4 * t) +
                        0.3 * std::sin(kTau * hz * 2 * t);
    buffer[(first + i) % buffer.size()] += level * attack * decay * release * tone;
  }
}

void AddHatCircular(std::vector<double>& buffer, double start, double level, Lcg& noise) {
  const auto first = static_cast<std::size_t>(start * kSoundRate);
  const auto length = static_cast<std::size_t>(0.05 * kSoundRate);
  double previous = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const double t = static_cast<double>(i) / kSoundRate;
    const double white = 2 * noise.Unit() - 1;
    // The difference of successive noise samples leaves the hiss without its rumble.
    const double hiss = white - previous;
    previous = white;
    buffer[(first + i) % buffer.size()] +=
        level * std::exp(-t * 90) * (1.0 - static_cast<double>(i) / length) * hiss;
  }
}

std::vector<double> TitleTune() {
  constexpr double kStep = 0.1875;  // an eighth note at 160 beats a minute
  constexpr int kSteps = 32;
  std::vector<double> tune(static_cast<std::size_t>(kStep * kSteps * kSoundRate), 0.0);
  // C, A minor, F, G: eight steps each. -1 is a rest.
  constexpr std::array<int, kSteps> kMelody = {72, -1, 76, 79, 81, 79, 76, -1, 72, -1, 76,
                                               74, 72, 69, -1, 72, 77, -1, 81, 79, 77, 76,
                                               74, -1, 74, 76, 77, 79, 83, -1, 79, -1};
  constexpr std::array<int, 4> kBassRoots = {48, 45, 41, 43};
  for (int step = 0; step < kSteps; ++step) {
    if (kMelody[step] >= 0) AddNoteCircular(tune, step * kStep, kMelody[step], kStep * 2.2, 0.42, 0.35);
    const int root = kBassRoots[step / 8];
    // Root and fifth bounce on the beats; a chord on the off-beats.
    if (step % 2 == 0) {
      AddNoteCircular(tune, step * kStep, step % 4 == 0 ? root : root + 7, kStep * 1.8, 0.5, 0.1);
    } else {
      const bool minor = step / 8 == 1;
      for (int interval : {12, minor ? 15 : 16, 19})
        AddNoteCircular(tune, step * kStep, root + interval, kStep * 0.9, 0.12, 0.2);
    }
  }
  Lcg noise(0x5EA5u);
  for (int step = 0; step < kSteps; ++step) AddHatCircular(tune, step * kStep, step % 2 ? 0.25 : 0.12, noise);
  Normalise(tune, 0.7);
  return tune;
}

// A rubber ball bouncing: a pitch that falls from a bright start to its rest, with a wobble
// that dies away ("boing"), over a thump of low sine and a little noise.
struct BounceVoice {
  double restHz;
  double startRatio;  // the pitch starts this many times higher
  double pitchFall;   // how fast the pitch settles, per second
  double wobbleHz, wobbleDepth;
  double decay;  // per second
  double thump;  // level of the low thump
  double seconds;
};

std::vector<double> Bounce(const BounceVoice& v, std::uint32_t seed) {
  std::vector<double> out = Silence(v.seconds);
  Lcg noise(seed);
  double phase = 0, thumpPhase = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kSoundRate;
    const double wobble = 1 + v.wobbleDepth * std::exp(-t * 6) * std::sin(kTau * v.wobbleHz * t);
    const double hz = v.restHz * (1 + (v.startRatio - 1) * std::exp(-t * v.pitchFall)) * wobble;
    phase += kTau * hz / kSoundRate;
    thumpPhase += kTau * (70 + 60 * std::exp(-t * 30)) / kSoundRate;
    const double body = std::sin(phase) + 0.25 * std::sin(2 * phase);
    const double click = (2 * noise.Unit() - 1) * std::exp(-t * 400);
    out[i] = std::exp(-t * v.decay) * body + v.thump * std::exp(-t * 25) * std::sin(thumpPhase) + 0.3 * click;
  }
  Taper(out, 0.01);
  Normalise(out, 0.85);
  return out;
}

// Hands slapping the ball: a bright burst of noise over a short, round thump.
std::vector<double> Catch() {
  std::vector<double> out = Silence(0.35);
  Lcg noise(0xCA7C4u);
  double low = 0, band = 0, phase = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kSoundRate;
    const double white = 2 * noise.Unit() - 1;
    // Two one-pole filters leave the slap's middle band.
    low += 0.35 * (white - low);
    band += 0.5 * ((white - low) - band);
    phase += kTau * (95 + 80 * std::exp(-t * 40)) / kSoundRate;
    out[i] = 1.2 * band * std::exp(-t * 45) + 0.9 * std::sin(phase) * std::exp(-t * 14);
  }
  Taper(out, 0.004);
  Normalise(out, 0.9);
  return out;
}

// A rising whistle, "whoop", with a light vibrato.
std::vector<double> Whoop() {
  constexpr double kSeconds = 0.6;
  std::vector<double> out = Silence(kSeconds);
  double phase = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kSoundRate;
    const double rise = t / kSeconds;
    const double hz = 520 * std::pow(3.2, rise * rise) * (1 + 0.02 * std::sin(kTau * 7 * t));
    phase += kTau * hz / kSoundRate;
    const double envelope = std::sin(std::numbers::pi * rise) * (0.6 + 0.4 * rise);
    out[i] = envelope * (std::sin(phase) + 0.15 * std::sin(3 * phase));
  }
  Taper(out, 0.01);
  Normalise(out, 0.8);
  return out;
}

constexpr std::array<BounceVoice, 4> kBounces = {{
    {190, 2.2, 22, 18, 0.06, 9, 0.6, 0.45},   // a springy boing
    {300, 1.8, 35, 26, 0.04, 14, 0.4, 0.3},   // a higher, shorter bounce
    {120, 2.6, 16, 12, 0.08, 7, 1.0, 0.55},   // a deep, heavy one
    {420, 1.5, 50, 32, 0.03, 20, 0.3, 0.22},  // a small, bright pop
}};

}  // namespace

std::vector<double> SynthesiseSound(int index) {
  switch (index) {
    case 0:
      return TitleTune();
    case 1:
    case 2:
    case 3:
    case 4:
      return Bounce(kBounces[index - 1], 0xB0u + index);
    case 5:
      return Catch();
    case 6:
      return Whoop();
    default:
      throw std::out_of_range("no sound " + std::to_string(index));
  }
}

}  // namespace assets
