// The names of the files the program loads, in one place for the generator and its sheet.
#pragma once

#include <string>
#include <vector>

#include "babe_poses.h"
#include "ball_art.h"
#include "sound_synth.h"

namespace assets {

inline std::string BallFileName(int frame) { return "ball" + std::to_string(frame) + ".bmp"; }
inline std::string BabeFileName(int pose) { return "babe" + std::to_string(pose) + ".bmp"; }
inline std::string SoundFileName(int index) { return "sound" + std::to_string(index) + ".wav"; }

inline const std::vector<std::string>& SceneryFileNames() {
  static const std::vector<std::string> names = {"background.bmp", "splash.bmp", "rocks.bmp", "sign.bmp"};
  return names;
}

}  // namespace assets
