// The recording of a headless run: each frame of the animated WebP shows what the display
// showed at that moment (the same picture as a screenshot of that flip, up to lossy coding),
// the frames together last exactly the range's refreshes, and a malformed range, a file that
// cannot be written or a run that ends too soon never leave a file behind.
#include <gtest/gtest.h>
#include <webp/demux.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/child_process.h"
#include "support/fixture_assets.h"
#include "support/png_reader.h"

namespace stackel::testing {
namespace {

// The decoded animation: the canvas after each frame and the time, in ms, at which it ends.
struct Animation {
  int width = 0, height = 0;
  std::vector<Rgb> frames;
  std::vector<int> endsMs;

  // The picture shown at `ms` from the start.
  const Rgb& At(int ms) const {
    for (std::size_t i = 0; i < frames.size(); ++i) {
      if (ms < endsMs[i]) return frames[i];
    }
    throw std::runtime_error("no frame at " + std::to_string(ms) + " ms");
  }
};

Animation ReadWebp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  WebPData data{bytes.data(), bytes.size()};
  WebPAnimDecoderOptions options;
  WebPAnimDecoderOptionsInit(&options);
  options.color_mode = MODE_RGBA;
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  if (decoder == nullptr) throw std::runtime_error(path + " is no animated WebP");
  WebPAnimInfo info;
  WebPAnimDecoderGetInfo(decoder, &info);
  Animation animation;
  animation.width = static_cast<int>(info.canvas_width);
  animation.height = static_cast<int>(info.canvas_height);
  while (WebPAnimDecoderHasMoreFrames(decoder)) {
    std::uint8_t* canvas = nullptr;
    int ends = 0;
    if (!WebPAnimDecoderGetNext(decoder, &canvas, &ends)) break;
    // The canvas is RGBA and opaque: its colours, as a screenshot holds them.
    Rgb frame{animation.width, animation.height, {}};
    const std::size_t pixels = static_cast<std::size_t>(animation.width) * animation.height;
    frame.bytes.reserve(pixels * 3);
    for (std::size_t i = 0; i < pixels; ++i)
      frame.bytes.insert(frame.bytes.end(), canvas + i * 4, canvas + i * 4 + 3);
    animation.frames.push_back(std::move(frame));
    animation.endsMs.push_back(ends);
  }
  WebPAnimDecoderDelete(decoder);
  return animation;
}

// The mean difference of the colour channels, 0 to 255.
double MeanDifference(const Rgb& a, const Rgb& b) {
  if (a.bytes.size() != b.bytes.size() || a.bytes.empty()) return 255;
  double sum = 0;
  for (std::size_t i = 0; i < a.bytes.size(); ++i) sum += std::abs(int{a.bytes[i]} - int{b.bytes[i]});
  return sum / static_cast<double>(a.bytes.size());
}

ChildResult RunStackel(const TempDir& dir, std::vector<std::string> args) {
  std::vector<std::string> all{"--headless", "--seed", "1", "--assets", STACKEL_BINARY_DIR};
  all.insert(all.end(), args.begin(), args.end());
  return RunChild(STACKEL_EXECUTABLE, all, dir.File("stderr.txt"));
}

struct Range {
  int refresh, from, to;
};

class Recording : public ::testing::TestWithParam<Range> {};

// The range spans the end of the title screen and the start of the scene, where every flip
// shows something new; a second refresh rate checks that frames keep the display's pace.
INSTANTIATE_TEST_SUITE_P(Ranges, Recording, ::testing::Values(Range{60, 1190, 1260}, Range{75, 1195, 1230}),
                         [](const ::testing::TestParamInfo<Range>& param) {
                           return "Flips" + std::to_string(param.param.from) + "To" +
                                  std::to_string(param.param.to) + "At" +
                                  std::to_string(param.param.refresh) + "Hz";
                         });

TEST_P(Recording, EachMomentShowsTheFlipOnTheDisplayThenAndTheWholeLastsTheRange) {
  const Range range = GetParam();
  TempDir dir;
  auto shotPath = [&](int flip) { return dir.File(std::to_string(flip) + ".png"); };
  std::vector<std::string> args{
      "--refresh", std::to_string(range.refresh),
      "--frames",  std::to_string(range.to + 5),
      "--record",  std::to_string(range.from) + "-" + std::to_string(range.to) + ":" + dir.File("run.webp")};
  for (int flip = range.from; flip <= range.to; ++flip) {
    args.insert(args.end(), {"--screenshot", std::to_string(flip) + ":" + shotPath(flip)});
  }
  ChildResult run = RunStackel(dir, args);
  ASSERT_EQ(run.status, 0) << run.stderrText;

  const Animation animation = ReadWebp(dir.File("run.webp"));
  EXPECT_EQ(animation.width, 640);
  EXPECT_EQ(animation.height, 480);
  const int flips = range.to - range.from + 1;
  ASSERT_FALSE(animation.endsMs.empty());
  EXPECT_EQ(animation.endsMs.back(), flips * 1000 / range.refresh)
      << "frames in the file: " << animation.frames.size();
  for (int flip : {range.from, range.from + 1, (range.from + range.to) / 2, range.to - 1, range.to}) {
    SCOPED_TRACE("flip " + std::to_string(flip));
    const int k = flip - range.from;
    // The middle of flip k's time on the display, between floor(k * 1000 / HZ) and the next.
    const Rgb& shown = animation.At((k * 1000 / range.refresh + (k + 1) * 1000 / range.refresh) / 2);
    const Rgb shot = ReadPng(shotPath(flip));
    const double own = MeanDifference(shown, shot);
    EXPECT_LT(own, 8.0);
    // Closer to its own flip than to a neighbour that looks different: lossy coding keeps
    // the frames apart and in their places.
    for (int neighbour : {flip - 1, flip + 1}) {
      if (neighbour < range.from || neighbour > range.to) continue;
      const Rgb other = ReadPng(shotPath(neighbour));
      if (other.bytes == shot.bytes) continue;
      EXPECT_LT(own, MeanDifference(shown, other)) << "neighbour " << neighbour;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("run.webp.partial")));
}

TEST(RecordingOption, SlowMotionShowsEachFlipForFourRefreshes) {
  // Slowed after flip 1249: each flip of the range stays on the display, and in the
  // recording, for four refreshes, while the program goes on at its pace.
  TempDir dir;
  constexpr int kFrom = 1250, kTo = 1260, kSlow = 4;
  auto shotPath = [&](int flip) { return dir.File(std::to_string(flip) + ".png"); };
  std::vector<std::string> args{
      "--frames", std::to_string(kTo + 5),
      "--key",    std::to_string(kFrom - 1) + ":115",
      "--record", std::to_string(kFrom) + "-" + std::to_string(kTo) + ":" + dir.File("slow.webp")};
  for (int flip = kFrom; flip <= kTo; ++flip) {
    args.insert(args.end(), {"--screenshot", std::to_string(flip) + ":" + shotPath(flip)});
  }
  ChildResult run = RunStackel(dir, args);
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const Animation animation = ReadWebp(dir.File("slow.webp"));
  ASSERT_FALSE(animation.endsMs.empty());
  EXPECT_EQ(animation.endsMs.back(), (kTo - kFrom + 1) * kSlow * 1000 / 60);
  for (int flip : {kFrom, kFrom + 5, kTo}) {
    const int k = flip - kFrom;
    for (int refresh = k * kSlow; refresh < (k + 1) * kSlow; ++refresh) {
      const Rgb& shown = animation.At((refresh * 1000 / 60 + (refresh + 1) * 1000 / 60) / 2);
      EXPECT_LT(MeanDifference(shown, ReadPng(shotPath(flip))), 8.0)
          << "flip " << flip << ", refresh " << refresh;
    }
  }
}

TEST(RecordingOption, MalformedRangesEndWithOneLineAndStatus2) {
  TempDir dir;
  const std::string file = dir.File("run.webp");
  for (const std::string& value : {"5-3:" + file, "0-3:" + file, "3:" + file, "3-:" + file, "-3:" + file,
                                   "a-3:" + file, "1-3x:" + file, std::string("1-3:"), std::string("1-3")}) {
    SCOPED_TRACE(value);
    ChildResult run = RunStackel(dir, {"--frames", "5", "--record", value});
    EXPECT_EQ(run.status, 2);
    ASSERT_EQ(run.StderrLines().size(), 1u) << run.stderrText;
    EXPECT_EQ(run.StderrLines()[0].rfind("stackel: --record ", 0), 0u) << run.stderrText;
    EXPECT_FALSE(std::filesystem::exists(file));
  }
}

TEST(RecordingOption, AFileThatCannotBeWrittenFailsNamingItAndTheReason) {
  TempDir dir;
  const std::string path = dir.File("missing folder/run.webp");
  ChildResult run = RunStackel(dir, {"--frames", "20", "--record", "5-10:" + path});
  EXPECT_EQ(run.status, 1);
  ASSERT_EQ(run.StderrLines().size(), 1u) << run.stderrText;
  EXPECT_EQ(run.StderrLines()[0], "stackel: cannot write " + path + ": No such file or directory");
}

// A range past --frames is refused before the run (outputs_test.cpp); a run closed in the
// middle of its recording ends without it.
TEST(RecordingOption, ARunEndingBeforeTheLastFlipWritesNothing) {
  TempDir dir;
  const std::string trace = dir.File("trace.jsonl");
  const auto traced = [&trace] {
    std::ifstream in(trace, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const pid_t pid = Spawn({STACKEL_EXECUTABLE, "--headless", "--seed", "1", "--assets", STACKEL_BINARY_DIR,
                           "--trace", trace, "--record", "10-100000:" + dir.File("run.webp")},
                          {}, "/dev/null", dir.File("stderr.txt"));
  ASSERT_GE(pid, 0);
  // Closed once the recording has frames: the trace has passed flip 12.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (traced().find(R"("n":12})") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  kill(pid, SIGTERM);
  ChildResult run = WaitChild(pid, dir.File("stderr.txt"));
  EXPECT_EQ(run.status, 0) << run.stderrText;
  EXPECT_NE(traced().find(R"({"op":"End","code":0})"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir.File("run.webp")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("run.webp.partial")));
}

}  // namespace
}  // namespace stackel::testing
