// Checks the generated pictures and sounds beside the executable: names, sizes and formats
// read from the files' own headers, the key-green convention, the click region and the catch
// hands of the babe, the seamless title tune, and that generating twice gives the same bytes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "facts/babe_layout.h"
#include "facts/catch_holds.h"
#include "facts/scene_layout.h"
#include "support/temp_dir.h"

namespace {

const std::string kAssetDir = STACKEL_BINARY_DIR;
constexpr std::uint32_t kKey = stackel::kKeyPixel;

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t U16(const std::vector<std::uint8_t>& b, std::size_t at) { return b[at] | (b[at + 1] << 8); }
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return U16(b, at) | (U16(b, at + 2) << 16);
}

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, top row first
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Reads a picture, asserting the one format the program's files use: BITMAPINFOHEADER,
// 24 bits, uncompressed, bottom-up, rows padded to four bytes, sizes that add up.
Picture LoadPicture(const std::string& name) {
  const std::vector<std::uint8_t> b = ReadFile(kAssetDir + "/" + name);
  Picture p;
  EXPECT_GE(b.size(), 54u) << name;
  if (b.size() < 54) return p;
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(U32(b, 2), b.size()) << name << ": file size field";
  EXPECT_EQ(U32(b, 10), 54u) << name << ": pixel offset";
  EXPECT_EQ(U32(b, 14), 40u) << name << ": BITMAPINFOHEADER";
  p.width = static_cast<std::int32_t>(U32(b, 18));
  p.height = static_cast<std::int32_t>(U32(b, 22));
  EXPECT_GT(p.height, 0) << name << ": bottom-up";
  EXPECT_EQ(U16(b, 26), 1u) << name << ": planes";
  EXPECT_EQ(U16(b, 28), 24u) << name << ": bits per pixel";
  EXPECT_EQ(U32(b, 30), 0u) << name << ": BI_RGB";
  const std::size_t stride = (static_cast<std::size_t>(p.width) * 3 + 3) & ~std::size_t{3};
  EXPECT_EQ(b.size(), 54 + stride * p.height) << name;
  if (b.size() != 54 + stride * p.height) return p;
  p.pixels.resize(static_cast<std::size_t>(p.width) * p.height);
  for (int y = 0; y < p.height; ++y) {
    const std::uint8_t* row = b.data() + 54 + stride * (p.height - 1 - y);
    for (int x = 0; x < p.width; ++x)
      p.pixels[static_cast<std::size_t>(y) * p.width + x] =
          (row[3 * x + 2] << 16) | (row[3 * x + 1] << 8) | row[3 * x];
  }
  return p;
}

struct PictureCase {
  std::string name;
  int width, height;
  bool sprite;  // drawn with the key: has transparent parts
};

std::vector<PictureCase> AllPictures() {
  std::vector<PictureCase> cases;
  using namespace stackel;
  auto picture = [&](const std::string& name, const PixelRect& place, bool sprite) {
    cases.push_back({name, place.Width(), place.Height(), sprite});
  };
  for (int i = 0; i <= kLastBallFrame; ++i) picture("ball" + std::to_string(i) + ".bmp", kBallPlace, true);
  for (int i = 0; i <= kLastBabePose; ++i) picture("babe" + std::to_string(i) + ".bmp", kBabePlace, true);
  picture("sign.bmp", kSignPlace, true);
  picture("rocks.bmp", kRocksPlace, true);
  picture("splash.bmp", kTitlePicturePlace, true);
  picture("background.bmp", kBackdropPlace, false);
  return cases;
}

TEST(AssetPictures, HaveTheirSizesAndKeepKeyGreenForTransparencyOnly) {
  for (const PictureCase& c : AllPictures()) {
    SCOPED_TRACE(c.name);
    const Picture p = LoadPicture(c.name);
    ASSERT_EQ(p.width, c.width);
    ASSERT_EQ(p.height, c.height);
    std::size_t keyed = 0, greenTinted = 0;
    for (std::uint32_t px : p.pixels) {
      const std::uint32_t r = px >> 16, g = (px >> 8) & 0xFF, b = px & 0xFF;
      if (px == kKey) {
        ++keyed;
      } else if (g > 200 && r < 60 && b < 60) {
        // A near-green pixel would show as a fringe, or be mistaken for transparency.
        ++greenTinted;
      }
    }
    EXPECT_EQ(greenTinted, 0u);
    if (c.sprite) {
      EXPECT_GT(keyed, 0u);
      EXPECT_LT(keyed, p.pixels.size());
    } else {
      EXPECT_EQ(keyed, 0u) << "the backdrop is opaque everywhere";
    }
  }
}

TEST(AssetPictures, SpritesSitWhereTheSceneDrawsThem) {
  // The ball is a disc: key in the corners, ball at the centre.
  const Picture ball = LoadPicture("ball0.bmp");
  for (auto [x, y] : {std::pair{0, 0}, {99, 0}, {0, 99}, {99, 99}}) EXPECT_EQ(ball.At(x, y), kKey);
  EXPECT_NE(ball.At(50, 50), kKey);

  // Nothing of her is cut off at the top or the sides, and her feet reach the bottom edge.
  for (int pose = 0; pose <= stackel::kLastBabePose; ++pose) {
    SCOPED_TRACE("babe" + std::to_string(pose));
    const Picture babe = LoadPicture("babe" + std::to_string(pose) + ".bmp");
    for (int x = 0; x < babe.width; ++x) EXPECT_EQ(babe.At(x, 0), kKey) << "top, x " << x;
    for (int y = 0; y < babe.height; ++y) {
      EXPECT_EQ(babe.At(0, y), kKey) << "left, y " << y;
      EXPECT_EQ(babe.At(babe.width - 1, y), kKey) << "right, y " << y;
    }
    bool feetOnGround = false;
    for (int y = babe.height - 6; y < babe.height; ++y)
      for (int x = 0; x < babe.width; ++x) feetOnGround |= babe.At(x, y) != kKey;
    EXPECT_TRUE(feetOnGround);
  }

  // The rocks hide the ball: a solid pile that runs on to the screen's right edge.
  const Picture rocks = LoadPicture("rocks.bmp");
  const auto solid =
      std::count_if(rocks.pixels.begin(), rocks.pixels.end(), [](std::uint32_t p) { return p != kKey; });
  EXPECT_GT(static_cast<double>(solid) / rocks.pixels.size(), 0.7);
  int rightEdge = 0;
  for (int y = 0; y < rocks.height; ++y) rightEdge += rocks.At(rocks.width - 1, y) != kKey;
  EXPECT_GT(rightEdge, rocks.height / 2);
}

TEST(AssetPictures, BallFramesAreAllDifferentSoTheSpinNeverStalls) {
  std::vector<Picture> frames;
  for (int i = 0; i <= stackel::kLastBallFrame; ++i)
    frames.push_back(LoadPicture("ball" + std::to_string(i) + ".bmp"));
  for (std::size_t a = 0; a < frames.size(); ++a)
    for (std::size_t b = a + 1; b < frames.size(); ++b)
      EXPECT_NE(frames[a].pixels, frames[b].pixels) << "frames " << a << " and " << b;
}

TEST(AssetPictures, BikiniBottomsStayInsideTheClickRegionInEveryPose) {
  const stackel::PixelRect& region = stackel::kBikiniBottomsRegion;
  ASSERT_LT(region.left, region.right);
  ASSERT_LT(region.top, region.bottom);
  for (int pose = 0; pose <= stackel::kLastBabePose; ++pose) {
    SCOPED_TRACE("babe" + std::to_string(pose));
    const Picture babe = LoadPicture("babe" + std::to_string(pose) + ".bmp");
    int inside = 0, belowTopOutside = 0;
    for (int y = 0; y < babe.height; ++y) {
      for (int x = 0; x < babe.width; ++x) {
        if (babe.At(x, y) != stackel::kBikiniBlue) continue;
        const bool inRegion = x >= region.left && x < region.right && y >= region.top && y < region.bottom;
        inside += inRegion;
        // The top of her bikini lies well above the region; any blue below its top edge
        // belongs to the bottoms.
        if (!inRegion && y >= region.top) ++belowTopOutside;
      }
    }
    EXPECT_GT(inside, 400) << "bikini-blue pixels to click on";
    EXPECT_EQ(belowTopOutside, 0);
  }
}

// Where the ball is drawn while she shows a catch pose (sprite pixels, her sprite at its
// place): the catch starts with the ball's top-left anywhere in the catch window, so the holds
// before the ball moves are checked at the window's four corners; the later holds move and
// shrink it from the window's middle.
struct CatchCase {
  int pose;
  double ballLeft, ballTop, ballSize;
};

std::vector<CatchCase> CatchCases() {
  using namespace stackel;
  std::vector<CatchCase> cases;
  const Number left = (kCatchLeftAbove + kCatchLeftBelow) / 2, top = (kCatchTopAbove + kCatchTopBelow) / 2;
  for (const BallInHands& ball : BallsInHands()) {
    const int pose = static_cast<int>(ball.pose);
    if (ball.topMoved == 0 && ball.leftMoved == 0) {
      for (const Number cornerLeft : {kCatchLeftAbove + 1, kCatchLeftBelow - 1})
        for (const Number cornerTop : {kCatchTopAbove + 1, kCatchTopBelow - 1})
          cases.push_back(
              {pose, static_cast<double>(cornerLeft), static_cast<double>(cornerTop), ball.ballSize});
    } else {
      cases.push_back({pose, static_cast<double>(left + ball.leftMoved),
                       static_cast<double>(top + ball.topMoved), ball.ballSize});
    }
  }
  return cases;
}

TEST(AssetPictures, CatchPosesHaveHerHandsOnTheBall) {
  // Right of x 190 in the sprite there is nothing of her but her arms and hands.
  constexpr int kRightOfHerBody = 190;
  for (const CatchCase& c : CatchCases()) {
    SCOPED_TRACE("babe" + std::to_string(c.pose) + " ball at " + std::to_string(c.ballLeft) + "," +
                 std::to_string(c.ballTop));
    const Picture babe = LoadPicture("babe" + std::to_string(c.pose) + ".bmp");
    const double radius = stackel::kBallPlace.Width() / 2.0 * c.ballSize;
    const double cx = c.ballLeft - stackel::kBabePlace.left + radius,
                 cy = c.ballTop - stackel::kBabePlace.top + radius;
    int touching = 0;
    for (int y = 0; y < babe.height; ++y)
      for (int x = kRightOfHerBody; x < babe.width; ++x)
        if (babe.At(x, y) != kKey && std::hypot(x + 0.5 - cx, y + 0.5 - cy) < radius) ++touching;
    EXPECT_GT(touching, 60);
  }
}

struct Sound {
  int rate = 0, channels = 0;
  std::vector<std::int16_t> samples;
};

// Reads a sound, asserting RIFF/WAVE with a PCM 16-bit fmt chunk and a data chunk that
// fills the rest of the file exactly.
Sound LoadSound(const std::string& name) {
  const std::vector<std::uint8_t> b = ReadFile(kAssetDir + "/" + name);
  Sound s;
  EXPECT_GE(b.size(), 44u) << name;
  if (b.size() < 44) return s;
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  EXPECT_EQ(U32(b, 4), b.size() - 8);
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(U32(b, 16), 16u);
  EXPECT_EQ(U16(b, 20), 1u) << "PCM";
  s.channels = static_cast<int>(U16(b, 22));
  s.rate = static_cast<int>(U32(b, 24));
  EXPECT_TRUE(s.channels == 1 || s.channels == 2);
  EXPECT_TRUE(s.rate == 22050 || s.rate == 44100);
  EXPECT_EQ(U16(b, 34), 16u) << "bits per sample";
  EXPECT_EQ(U16(b, 32), static_cast<std::uint32_t>(2 * s.channels)) << "block align";
  EXPECT_EQ(U32(b, 28), static_cast<std::uint32_t>(2 * s.channels * s.rate)) << "bytes per second";
  EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
  EXPECT_EQ(U32(b, 40), b.size() - 44);
  for (std::size_t at = 44; at + 1 < b.size(); at += 2)
    s.samples.push_back(static_cast<std::int16_t>(U16(b, at)));
  return s;
}

int Peak(const std::vector<std::int16_t>& samples) {
  int peak = 0;
  for (std::int16_t v : samples) peak = std::max(peak, std::abs(static_cast<int>(v)));
  return peak;
}

TEST(AssetSounds, AreAudibleUnclippedAndOfTheirLength) {
  struct SoundCase {
    int index;
    double minSeconds, maxSeconds;
  };
  for (const SoundCase& c : {SoundCase{0, 2, 15},
                             {1, 0.1, 1},
                             {2, 0.1, 1},
                             {3, 0.1, 1},
                             {4, 0.1, 1},
                             {5, 0.1, 1},
                             {6, 0.2, 1.5}}) {
    const std::string name = "sound" + std::to_string(c.index) + ".wav";
    SCOPED_TRACE(name);
    const Sound s = LoadSound(name);
    ASSERT_GT(s.rate, 0);
    const double seconds = static_cast<double>(s.samples.size()) / s.channels / s.rate;
    EXPECT_GE(seconds, c.minSeconds);
    EXPECT_LE(seconds, c.maxSeconds);
    EXPECT_GT(Peak(s.samples), 32767 / 4);
    EXPECT_LT(Peak(s.samples), 32767) << "clipped";
    if (c.index != 0) {
      // One-shot sounds start and stop at silence, so they never click.
      EXPECT_LT(std::abs(s.samples.front()), 300);
      EXPECT_LT(std::abs(s.samples.back()), 300);
    }
  }
  // Four bounces to choose from: no two alike.
  for (int a = 1; a <= 4; ++a)
    for (int b = a + 1; b <= 4; ++b)
      EXPECT_NE(LoadSound("sound" + std::to_string(a) + ".wav").samples,
                LoadSound("sound" + std::to_string(b) + ".wav").samples);
}

TEST(AssetSounds, TitleTuneLoopsWithoutAJump) {
  const Sound tune = LoadSound("sound0.wav");
  ASSERT_EQ(tune.channels, 1);
  ASSERT_GT(tune.samples.size(), 2u);
  int largestStep = 0;
  for (std::size_t i = 1; i < tune.samples.size(); ++i)
    largestStep = std::max(largestStep, std::abs(tune.samples[i] - tune.samples[i - 1]));
  const int loopJump = std::abs(tune.samples.front() - tune.samples.back());
  // The join is no bigger than a step the tune takes anyway, and small in itself.
  EXPECT_LE(loopJump, largestStep);
  EXPECT_LT(loopJump, 2500);
}

TEST(AssetGenerator, GivesTheSameBytesEveryRun) {
  namespace fs = std::filesystem;
  const fs::path generator = fs::path(kAssetDir) / "tools" / "generate_assets";
  ASSERT_TRUE(fs::exists(generator));
  const stackel::testing::TempDir folder;
  const fs::path& scratch = folder.path;
  ASSERT_EQ(std::system((generator.string() + " " + scratch.string()).c_str()), 0);
  std::vector<std::string> names;
  for (const PictureCase& c : AllPictures()) names.push_back(c.name);
  for (int i = 0; i <= 6; ++i) names.push_back("sound" + std::to_string(i) + ".wav");
  for (const std::string& name : names) {
    const auto fresh = ReadFile((scratch / name).string());
    EXPECT_FALSE(fresh.empty()) << name;
    EXPECT_TRUE(fresh == ReadFile(kAssetDir + "/" + name)) << name << " differs from the build's copy";
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch), fs::directory_iterator()),
            static_cast<std::ptrdiff_t>(names.size()));
}

}  // namespace
