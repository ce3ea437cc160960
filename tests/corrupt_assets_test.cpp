// The 48 files a user may replace, through the real program's start-up: each one damaged in
// turn ends the run cleanly (status 1, one line naming the file, the display given back) or
// loads, never crashes and never costs more memory than the file can hold; and every layout
// of a picture or sound the loaders take looks and plays as the generated file does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <random>

#include "facts/scene_layout.h"
#include "platform/formats/bmp.h"
#include "support/child_process.h"
#include "support/fixture_assets.h"
#include "support/trace_reader.h"

namespace stackel::testing {

// Test names in CTest carry the parameter: the file's name reads better than its bytes.
void PrintTo(const FixtureAsset& asset, std::ostream* out) { *out << asset.name; }

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A copy of the generated pictures and sounds that one test may damage, and runs of the real
// binary over it with a fixed seed.
class AssetRun : public AssetCopy {
 public:
  ChildResult Run(std::vector<std::string> args) const {
    std::vector<std::string> all = {"--headless", "--seed", "7", "--trace", Trace(), "--assets", Folder()};
    all.insert(all.end(), args.begin(), args.end());
    return RunChild(STACKEL_EXECUTABLE, all, File("stderr.txt"));
  }
};

// The title screen shows for 1200 flips; by 1300 every picture of the scene is loaded.
constexpr int kFramesPastLoading = 1300;
// A header that asks for more than the file holds must not show in the memory at all; the
// margin leaves room for the allocator and the trace's buffers.
constexpr long kMemoryMarginKb = 32 * 1024;
constexpr long kPlainBuildMemoryBoundKb = 80 * 1024;

struct Damage {
  std::string what;
  // The damaged bytes made from the intact file; nothing means the file is removed.
  std::function<std::optional<Bytes>(const Bytes&)> make;
  // Whether a program that reads the file anyway is still right (a size field that lies
  // harmlessly).
  bool mayLoad = false;
};

std::size_t FindChunk(const Bytes& wav, const char* id) {
  auto at = std::search(wav.begin(), wav.end(), id, id + 4);
  if (at == wav.end()) throw std::runtime_error(std::string("no chunk ") + id);
  return static_cast<std::size_t>(at - wav.begin());
}

Bytes Truncated(const Bytes& b, std::size_t size) {
  return Bytes(b.begin(), b.begin() + std::min(size, b.size()));
}

Bytes Patched(Bytes b, std::size_t at, std::uint32_t value, int size = 4) {
  PutLe(b, at, value, size);
  return b;
}

// A bare 24-bit header of the given size with a few bytes of pixels after it.
Bytes TinyPicture(const Bytes& original, std::int32_t width, std::int32_t height) {
  Bytes b = Truncated(original, 54 + 16);
  PutLe(b, kBmpWidthAt, static_cast<std::uint32_t>(width));
  PutLe(b, kBmpHeightAt, static_cast<std::uint32_t>(height));
  return b;
}

std::vector<Damage> DamagesFor(const std::string& name) {
  std::vector<Damage> damages = {
      {"missing", [](const Bytes&) { return std::nullopt; }},
      {"empty", [](const Bytes&) { return Bytes{}; }},
      {"garbage header",
       [](const Bytes& b) {
         Bytes out = b;
         std::mt19937 noise(20240601);
         for (std::size_t i = 0; i < std::min<std::size_t>(54, out.size()); ++i)
           out[i] = static_cast<std::uint8_t>(noise());
         return out;
       }},
      {"half the file", [](const Bytes& b) { return Truncated(b, b.size() / 2); }},
  };
  for (std::size_t at : {2, 14, 30, 54}) {
    damages.push_back(
        {"truncated at " + std::to_string(at), [at](const Bytes& b) { return Truncated(b, at); }});
  }
  if (name.ends_with(".bmp")) {
    damages.push_back({"wrong magic", [](const Bytes& b) { return Patched(b, 0, 'B' | ('A' << 8), 2); }});
    for (auto [w, h] : {std::pair{32767, 32767}, std::pair{100000, 1}, std::pair{8000, 8000}}) {
      damages.push_back({std::to_string(w) + "x" + std::to_string(h) + " in a tiny file",
                         [w, h](const Bytes& b) { return TinyPicture(b, w, h); }});
    }
    damages.push_back({"an embedded JPEG", [](const Bytes& b) { return Patched(b, kBmpCompressionAt, 4); }});
    damages.push_back(
        {"run-length coding on 24 bits", [](const Bytes& b) { return Patched(b, kBmpCompressionAt, 1); }});
  } else {
    damages.push_back({"wrong magic", [](const Bytes& b) { return Patched(b, 0, 0x58464952); }});  // "RIFX"
    damages.push_back(
        {"data of 4 GiB", [](const Bytes& b) { return Patched(b, FindChunk(b, "data") + 4, 0xFFFFFFFF); }});
    damages.push_back({"RIFF size of 4 GiB", [](const Bytes& b) { return Patched(b, 4, 0xFFFFFFFF); }, true});
    damages.push_back(
        {"ADPCM coding", [](const Bytes& b) { return Patched(b, FindChunk(b, "fmt ") + 8, 2, 2); }});
  }
  return damages;
}

// The run's end in one line, with the temporary folder left out of the message.
std::string Describe(const ChildResult& run, const std::string& folder) {
  std::string firstLine = run.StderrLines().empty() ? "" : run.StderrLines().front();
  const std::string prefix = folder + "/";
  for (auto at = firstLine.find(prefix); at != std::string::npos; at = firstLine.find(prefix)) {
    firstLine.erase(at, prefix.size());
  }
  return "status " + std::to_string(run.status) + ", " + std::to_string(run.peakRssKb / 1024) +
         " MB, stderr '" + firstLine + "'";
}

// What a run ending in a failure must leave: one line naming the file, and a trace in which
// the guard's Failure is followed by the shutdown's RestoreDisplayMode and then the End.
void ExpectCleanFailure(const std::string& name, const ChildResult& run,
                        const std::vector<TraceRecord>& trace, const std::string& what) {
  auto lines = run.StderrLines();
  ASSERT_EQ(lines.size(), 1u) << what << ":\n" << run.stderrText;
  EXPECT_NE(lines[0].find(name), std::string::npos) << what << ": " << lines[0];
  ASSERT_FALSE(trace.empty()) << what;
  EXPECT_EQ(trace.back().line(), R"({"op":"End","code":1})") << what;
  const std::size_t failure = IndexOf(trace, "Failure");
  ASSERT_NE(failure, trace.size()) << what;
  EXPECT_NE(IndexOf(trace, "RestoreDisplayMode", "", "", failure), trace.size())
      << what << ": the display is not given back after the failure";
}

void ExpectLoaded(const std::string& name, const ChildResult& run, const std::vector<TraceRecord>& trace,
                  const std::string& what) {
  EXPECT_EQ(run.stderrText, "") << what;
  EXPECT_EQ(trace.back().line(), R"({"op":"End","code":0})") << what;
  EXPECT_TRUE(std::none_of(trace.begin(), trace.end(), [](const auto& r) { return r.op() == "Failure"; }))
      << what;
  EXPECT_TRUE(std::any_of(trace.begin(), trace.end(),
                          [&](const auto& r) {
                            return (r.op() == "CreateSurfaceFromFile" ||
                                    r.op() == "CreateSoundBufferFromFile") &&
                                   r.Str("file") == name;
                          }))
      << what << ": the file was never read";
}

class DamagedAsset : public ::testing::TestWithParam<FixtureAsset> {};

TEST_P(DamagedAsset, EndsCleanlyOrLoadsAndStaysWithinTheFilesMemory) {
  const std::string name = GetParam().name;
  AssetRun run;
  const ChildResult intact = run.Run({"--frames", std::to_string(kFramesPastLoading)});
  ASSERT_EQ(intact.status, 0) << intact.stderrText;
  const Bytes original = ReadBytes(run.Generated(name));

  for (const Damage& damage : DamagesFor(name)) {
    const std::string what = name + " " + damage.what;
    std::optional<Bytes> damaged = damage.make(original);
    if (damaged) {
      WriteBytes(run.Asset(name), *damaged);
    } else {
      std::filesystem::remove(run.Asset(name));
    }
    const ChildResult result = run.Run({"--frames", std::to_string(kFramesPastLoading)});
    std::cout << "[case] " << what << ": " << Describe(result, run.Folder()) << std::endl;
    WriteBytes(run.Asset(name), original);

    ASSERT_FALSE(result.signalled) << what << " crashed:\n" << result.stderrText;
    const auto trace = ReadTrace(run.Trace());
    if (result.status == 1) {
      ExpectCleanFailure(name, result, trace, what);
    } else if (result.status == 0 && damage.mayLoad) {
      ExpectLoaded(name, result, trace, what);
    } else {
      ADD_FAILURE() << what << ": " << Describe(result, run.Folder()) << "\n" << result.stderrText;
    }
    EXPECT_LE(result.peakRssKb, intact.peakRssKb + kMemoryMarginKb) << what;
    if (!kSanitized) {
      EXPECT_LE(result.peakRssKb, kPlainBuildMemoryBoundKb) << what;
    }
  }
}

std::string AssetTestName(const ::testing::TestParamInfo<FixtureAsset>& info) {
  std::string name = info.param.name;
  std::replace(name.begin(), name.end(), '.', '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(EveryFile, DamagedAsset, ::testing::ValuesIn(AllAssets()), AssetTestName);

// Run-length data can leave a picture black with a single end-of-bitmap escape, so the size
// in the header is all that asks for the memory.
TEST(RunLengthPicture, AHugeBlackOneInATinyFileCostsNoMoreThanTheFileCanHold) {
  AssetRun run;
  const ChildResult intact = run.Run({"--frames", std::to_string(kFramesPastLoading)});
  BmpVariant rle{.bitsPerPixel = 8, .coding = BmpCoding::kRunLength, .paletteSize = 2};
  WriteBytes(run.Asset("ball3.bmp"), BmpWithPixelData(rle, 8000, 8000, {0, 0xFFFFFF}, {0, 1}));
  const ChildResult result = run.Run({"--frames", std::to_string(kFramesPastLoading)});
  std::cout << "[case] ball3.bmp a black run-length picture of 8000x8000 in a tiny file: "
            << Describe(result, run.Folder()) << std::endl;
  ASSERT_FALSE(result.signalled) << result.stderrText;
  if (result.status == 1)
    ExpectCleanFailure("ball3.bmp", result, ReadTrace(run.Trace()), "the huge black picture");
  EXPECT_LE(result.peakRssKb, intact.peakRssKb + kMemoryMarginKb);
}

// --- Valid layouts of the same picture and sound ---

enum class Colours { kAll, kCubeCorners, kKeyAndBlack };
enum class Size { kAsAsked, kHalf, kDouble };

// Few enough colours for a palette and exact in 5 or 6 bits a channel: each channel to 0 or 255
// (pure green, the key, stays itself); or the key and black only, for one bit a pixel.
Image Quantised(Image img, Colours colours) {
  for (Pixel& p : img.pixels) {
    if (colours == Colours::kCubeCorners) {
      Pixel out = 0;
      for (int shift : {0, 8, 16}) out |= ((p >> shift) & 0xFF) >= 128 ? Pixel{0xFF} << shift : 0;
      p = out;
    } else if (colours == Colours::kKeyAndBlack) {
      p = p == kKeyPixel ? kKeyPixel : 0;
    }
  }
  return img;
}

Image HalfSampled(const Image& img) {
  Image out(img.width / 2, img.height / 2);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) out.At(x, y) = img.At(2 * x, 2 * y);
  }
  return out;
}

Image Doubled(const Image& img) {
  Image out(img.width * 2, img.height * 2);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) out.At(x, y) = img.At(x / 2, y / 2);
  }
  return out;
}

struct PictureVariant {
  std::string what;
  BmpVariant layout;
  Colours colours = Colours::kAll;
  Size size = Size::kAsAsked;
};

void PrintTo(const PictureVariant& variant, std::ostream* out) { *out << variant.what; }

const std::vector<PictureVariant>& PictureVariants() {
  static const std::vector<PictureVariant> variants = {
      {"1-bit palette", {.bitsPerPixel = 1}, Colours::kKeyAndBlack},
      {"4-bit palette", {.bitsPerPixel = 4}, Colours::kCubeCorners},
      {"8-bit palette", {.bitsPerPixel = 8}, Colours::kCubeCorners},
      {"8-bit short palette in a core header",
       {.bitsPerPixel = 8, .header = BmpHeader::kCore, .paletteSize = 8},
       Colours::kCubeCorners},
      {"16-bit 5-5-5", {.bitsPerPixel = 16}, Colours::kCubeCorners},
      {"16-bit 5-6-5",
       {.bitsPerPixel = 16, .coding = BmpCoding::kBitFields, .masks = {0xF800, 0x07E0, 0x001F}},
       Colours::kCubeCorners},
      {"24-bit top-down", {.bitsPerPixel = 24, .topDown = true}},
      {"24-bit V4 header", {.bitsPerPixel = 24, .header = BmpHeader::kV4}},
      {"32-bit", {.bitsPerPixel = 32}},
      {"32-bit V5 bit fields with alpha",
       {.bitsPerPixel = 32,
        .header = BmpHeader::kV5,
        .coding = BmpCoding::kBitFields,
        .extraBits = 0xFF000000}},
      {"RLE4", {.bitsPerPixel = 4, .coding = BmpCoding::kRunLength}, Colours::kCubeCorners},
      {"RLE8", {.bitsPerPixel = 8, .coding = BmpCoding::kRunLength}, Colours::kCubeCorners},
      {"half the asked size", {}, Colours::kAll, Size::kHalf},
      {"twice the asked size", {}, Colours::kAll, Size::kDouble},
  };
  return variants;
}

// The first scene flip that draws the picture (the ball shows one frame of 15 at a time).
int FirstSceneFlipDrawing(const std::vector<TraceRecord>& trace, const std::string& picture) {
  constexpr int kTitleFlips = 1200;
  for (const auto& frame : SplitAfter(trace, "Flip")) {
    int n = static_cast<int>(frame.back().Int("n"));
    if (n <= kTitleFlips) continue;
    if (std::any_of(frame.begin(), frame.end(),
                    [&](const auto& r) { return r.op() == "Blt" && r.Str("src") == picture; })) {
      return n;
    }
  }
  return -1;
}

class PictureLayout : public ::testing::TestWithParam<std::tuple<std::string, PictureVariant>> {};

TEST_P(PictureLayout, LoadsAndShowsTheSameSceneAsTheSamePictureIn24Bits) {
  const auto& [picture, variant] = GetParam();
  AssetRun run;
  ASSERT_EQ(run.Run({"--frames", std::to_string(kFramesPastLoading)}).status, 0);
  const int flip = FirstSceneFlipDrawing(ReadTrace(run.Trace()), picture);
  ASSERT_GT(flip, 0) << picture << " is never drawn";

  const Image original = LoadBmpFile(run.Generated(picture));
  Image shown = Quantised(original, variant.colours);
  Image file = shown;
  if (variant.size == Size::kHalf) {
    file = HalfSampled(original);
    shown = Doubled(file);
  } else if (variant.size == Size::kDouble) {
    file = Doubled(original);
  }
  auto screenshotWith = [&](const Bytes& bytes, const std::string& png) {
    WriteBytes(run.Asset(picture), bytes);
    const ChildResult result = run.Run(
        {"--frames", std::to_string(flip), "--screenshot", std::to_string(flip) + ":" + run.File(png)});
    EXPECT_EQ(result.status, 0) << variant.what << ": " << result.stderrText;
    return ReadBytes(run.File(png));
  };
  const Bytes expected = screenshotWith(EncodeBmp(shown, BmpVariant{}), "expected.png");
  const Bytes actual = screenshotWith(EncodeBmp(file, variant.layout), "actual.png");
  std::cout << "[variant] " << picture << " as " << variant.what << ": "
            << (expected == actual ? "same scene" : "DIFFERENT scene") << " at flip " << flip << std::endl;
  EXPECT_TRUE(expected == actual) << picture << " as " << variant.what << " shows differently at flip "
                                  << flip;
}

std::string VariantTestName(const ::testing::TestParamInfo<PictureLayout::ParamType>& info) {
  std::string name = std::get<0>(info.param) + "_" + std::get<1>(info.param).what;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(EveryLayout, PictureLayout,
                         ::testing::Combine(::testing::Values("rocks.bmp", "ball3.bmp"),
                                            ::testing::ValuesIn(PictureVariants())),
                         VariantTestName);

TEST(SoundLayout, EveryPcmLayoutTheLoaderTakesLoads) {
  struct Case {
    std::string what;
    std::uint16_t bits, channels;
    std::uint32_t rate;
    bool extraChunks = false;
    bool extensible = false;
  };
  const Case cases[] = {
      {"8-bit mono 11025 Hz", 8, 1, 11025},
      {"8-bit stereo 22050 Hz", 8, 2, 22050},
      {"16-bit mono 44100 Hz", 16, 1, 44100},
      {"16-bit stereo 48000 Hz", 16, 2, 48000},
      {"16-bit mono 32000 Hz with extra chunks", 16, 1, 32000, true},
      {"16-bit stereo 44100 Hz, extensible header", 16, 2, 44100, false, true},
  };
  AssetRun run;
  for (const Case& c : cases) {
    WavFixture wav;
    wav.extensible = c.extensible;
    wav.channels = c.channels;
    wav.sampleRate = c.rate;
    wav.bitsPerSample = c.bits;
    for (std::uint32_t i = 0; i < c.rate / 10 * c.channels; ++i) {
      std::int32_t wave = static_cast<std::int32_t>(i % 100) - 50;
      wav.samples.push_back(c.bits == 8 ? 128 + wave : wave * 300);
    }
    if (c.extraChunks) {
      wav.beforeFmt.push_back({"JUNK", Bytes(27, 0)});
      wav.beforeData.push_back({"fact", {1, 2, 3, 4}});
      wav.afterData.push_back({"LIST", Bytes(13, 'x')});
    }
    WriteBytes(run.Asset("sound1.wav"), EncodeWav(wav));
    const ChildResult result = run.Run({"--frames", "2"});
    std::cout << "[variant] sound1.wav as " << c.what << ": status " << result.status << std::endl;
    EXPECT_EQ(result.status, 0) << c.what << ": " << result.stderrText;
    EXPECT_EQ(result.stderrText, "") << c.what;
  }
}

}  // namespace
}  // namespace stackel::testing
