// The program's seven sounds, synthesised: the looping title tune, four rubber-ball bounces,
// the slap of a catch, and the whoop played when the layer is lowered.
#pragma once

#include <vector>

namespace assets {

constexpr int kSoundRate = 22050;
constexpr int kSounds = 7;

// Sound `index` (0..6) as mono samples in -1..1 at kSoundRate.
std::vector<double> SynthesiseSound(int index);

}  // namespace assets
