// A complete set of the program's 48 asset files made of plain pictures and short silences,
// written into a fresh folder, so that whole-program tests run without the generated art and
// can damage or drop any one file.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "facts/scene_layout.h"
#include "support/bmp_fixtures.h"
#include "support/temp_dir.h"
#include "support/wav_fixtures.h"

namespace stackel::testing {

struct FixtureAsset {
  std::string name;
  int width = 0, height = 0;  // 0 for a sound
};

// Every file the program reads, with the size its surface is made with.
inline std::vector<FixtureAsset> AllAssets() {
  std::vector<FixtureAsset> all;
  for (int i = 0; i <= 6; ++i) all.push_back({"sound" + std::to_string(i) + ".wav"});
  auto picture = [&](const std::string& name, const PixelRect& place) {
    all.push_back({name, place.Width(), place.Height()});
  };
  for (int i = 0; i <= kLastBallFrame; ++i) picture("ball" + std::to_string(i) + ".bmp", kBallPlace);
  for (int i = 0; i <= kLastBabePose; ++i) picture("babe" + std::to_string(i) + ".bmp", kBabePlace);
  picture("sign.bmp", kSignPlace);
  picture("rocks.bmp", kRocksPlace);
  picture("background.bmp", kBackdropPlace);
  picture("splash.bmp", kTitlePicturePlace);
  return all;
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Writes the 48 files: each picture one solid colour of its own, each sound 50 ms of silence.
inline void WriteFixtureAssets(const std::filesystem::path& dir) {
  Pixel colour = 0x203040;
  for (const auto& asset : AllAssets()) {
    if (asset.width == 0) {
      WavFixture wav;
      wav.samples.assign(1102, 0);
      WriteBytes(dir / asset.name, EncodeWav(wav));
    } else {
      colour += 0x010203;
      WriteBytes(dir / asset.name, EncodeBmp(Image(asset.width, asset.height, colour), BmpVariant{}));
    }
  }
}

// A temporary folder with a copy of the generated pictures and sounds in its assets/, which
// one test may damage or change, and room beside them for the run's own files.
class AssetCopy {
 public:
  AssetCopy() {
    std::filesystem::create_directories(dir_.path / "assets");
    for (const auto& asset : AllAssets())
      std::filesystem::copy_file(Generated(asset.name), Asset(asset.name));
  }
  // A file as the build generated it.
  static std::string Generated(const std::string& name) {
    return std::string(STACKEL_BINARY_DIR) + "/" + name;
  }
  std::string Folder() const { return (dir_.path / "assets").string(); }
  std::string Asset(const std::string& name) const { return Folder() + "/" + name; }
  std::string File(const std::string& name) const { return dir_.File(name); }
  std::string Trace() const { return File("trace.jsonl"); }

 private:
  TempDir dir_;
};

}  // namespace stackel::testing
