// A complete set of the program's 48 asset files made of plain pictures and short silences,
// written into a fresh folder, so that whole-program tests run without the generated art and
// can damage or drop any one file.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/bmp_fixtures.h"
#include "support/wav_fixtures.h"

namespace stackel::testing {

struct AssetSpec {
  std::string name;
  int width = 0, height = 0;  // 0 for a sound
};

// Every file the program reads, with the size its surface is made with.
inline std::vector<AssetSpec> AllAssets() {
  std::vector<AssetSpec> all;
  for (int i = 0; i <= 6; ++i) all.push_back({"sound" + std::to_string(i) + ".wav"});
  for (int i = 0; i <= 14; ++i) all.push_back({"ball" + std::to_string(i) + ".bmp", 100, 100});
  for (int i = 0; i <= 21; ++i) all.push_back({"babe" + std::to_string(i) + ".bmp", 250, 340});
  all.push_back({"sign.bmp", 160, 260});
  all.push_back({"rocks.bmp", 166, 314});
  all.push_back({"background.bmp", 640, 480});
  all.push_back({"splash.bmp", 300, 340});
  return all;
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A fresh, empty folder for one test, removed when the object goes.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "stackel";
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    path = std::filesystem::temp_directory_path() / ("stackel-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  std::string File(const std::string& name) const { return (path / name).string(); }
};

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

}  // namespace stackel::testing
