// The asset generator: writes the program's 41 pictures and 7 sounds into a directory, lays
// the pictures of a directory out on a contact sheet, or writes the program's icons.
//   generate_assets OUTPUT_DIR
//   generate_assets --contact-sheet SHEET.png ASSET_DIR
//   generate_assets --icons THEME_DIR
#include <cstdio>
#include <exception>
#include <string>

#include "asset_list.h"
#include "babe_art.h"
#include "contact_sheet.h"
#include "icons.h"
#include "scenery_art.h"

namespace {

void GenerateAll(const std::string& dir) {
  using namespace assets;
  for (int frame = 0; frame < kBallFrames; ++frame)
    WriteBmp(dir + "/" + BallFileName(frame), BallFrame(frame));
  for (int pose = 0; pose < kBabePoses; ++pose)
    WriteBmp(dir + "/" + BabeFileName(pose), BabePicture(kBabePoseTable[pose]));
  WriteBmp(dir + "/background.bmp", Background());
  WriteBmp(dir + "/splash.bmp", Splash());
  WriteBmp(dir + "/rocks.bmp", Rocks());
  WriteBmp(dir + "/sign.bmp", Sign());
  for (int index = 0; index < kSounds; ++index)
    WriteMonoWav(dir + "/" + SoundFileName(index), kSoundRate, SynthesiseSound(index));
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::string first = argc > 1 ? argv[1] : "";
    if (first == "--contact-sheet" && argc == 4) {
      assets::WriteContactSheet(argv[3], argv[2]);
    } else if (first == "--icons" && argc == 3) {
      assets::WriteIcons(argv[2]);
    } else if (argc == 2 && !first.empty() && first[0] != '-') {
      GenerateAll(first);
    } else {
      std::fprintf(stderr, "usage: %s OUTPUT_DIR | --contact-sheet SHEET.png ASSET_DIR | --icons THEME_DIR\n",
                   argv[0]);
      return 2;
    }
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "generate_assets: %s\n", failure.what());
    return 1;
  }
  return 0;
}
