// An hour of the scene at 60 Hz, headless, with clicks on the babe's bikini bottoms and other
// keys at random moments: no failure, the layer and both frame counters stay in range in
// every frame, the run repeats itself exactly in the real binary, and the memory stays flat.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <thread>

#include "core/form1.h"
#include "facts/babe_layout.h"
#include "facts/scene_layout.h"
#include "platform/backends/headless/headless_backend.h"
#include "platform/engine/runtime.h"
#include "platform/formats/bmp.h"
#include "program.h"
#include "support/child_process.h"
#include "support/fixture_assets.h"

namespace stackel::testing {
namespace {

constexpr int kFramesPerHour = 60 * 60 * 60;
// The sanitizers make each frame many times slower; a tenth of the hour still runs the whole
// story many times over.
constexpr int kSoakFrames = kSanitized ? kFramesPerHour / 10 : kFramesPerHour;
constexpr int kTitleFlips = 1200;
constexpr int kBabeLeft = kBabePlace.left, kBabeTop = kBabePlace.top;
constexpr std::uint32_t kSeed = 4242;
// Peak memory may rise by this much after the first tenth of the run: allocator slack, never a
// per-frame leak (which would add hundreds of megabytes over the hour).
constexpr long kMemoryGrowthAllowedKb = 4 * 1024;

long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Reads a trace as it is written (through a FIFO, so an hour's trace never lands on disk) and
// keeps a running hash of its bytes and what the test asks of it.
class TraceDigest {
 public:
  explicit TraceDigest(std::string fifo) : fifo_(std::move(fifo)) {
    if (mkfifo(fifo_.c_str(), 0600) != 0) throw std::runtime_error("cannot make the FIFO " + fifo_);
    reader_ = std::thread([this] { Read(); });
  }
  ~TraceDigest() {
    if (reader_.joinable()) reader_.join();
  }
  void Wait() { reader_.join(); }

  std::uint64_t hash = 1469598103934665603ULL;  // FNV-1a
  std::uint64_t bytes = 0;
  int hits = 0, misses = 0, failures = 0;
  std::string lastLine;

 private:
  void Read() {
    std::ifstream in(fifo_, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
      for (unsigned char c : line + "\n") hash = (hash ^ c) * 1099511628211ULL;
      bytes += line.size() + 1;
      if (line.starts_with(R"({"op":"Click")"))
        ++(line.find(R"("hit":true)") != std::string::npos ? hits : misses);
      if (line.starts_with(R"({"op":"Failure")")) ++failures;
      lastLine = line;
    }
  }
  std::string fifo_;
  std::thread reader_;
};

// Checks the scene's state as each frame is shown, and notes the peak memory a tenth of the
// way in.
class WatchingBackend : public HeadlessBackend {
 public:
  using HeadlessBackend::HeadlessBackend;
  void Watch(const Form1* form) { form_ = form; }

  void Present(const Image& frame, int n, const FrameRecord& record) override {
    HeadlessBackend::Present(frame, n, record);
    if (n == kSoakFrames / 10) rssAtTenthKb = PeakRssKb();
    if (!form_ || n <= kTitleFlips) return;
    bool inRange = form_->Stackel >= 0 && form_->Stackel <= 3 && form_->aFrame >= 0 && form_->aFrame <= 14 &&
                   form_->bFrame >= 0 && form_->bFrame <= 21;
    if (inRange) layersSeen[form_->Stackel.value()] = true;
    if (!inRange && badFrames++ == 0) {
      firstBad = "flip " + std::to_string(n) + ": Stackel " + std::to_string(form_->Stackel.value()) +
                 ", aFrame " + std::to_string(form_->aFrame.value()) + ", bFrame " +
                 std::to_string(form_->bFrame.value());
    }
  }

  long rssAtTenthKb = 0;
  int badFrames = 0;
  std::array<bool, 4> layersSeen{};
  std::string firstBad;

 private:
  const Form1* form_ = nullptr;
};

// Screen points inside the bikini region that no pose leaves as key green, so a click there
// lands on the babe whatever pose she is in.
std::vector<std::pair<int, int>> PointsOnEveryPose() {
  std::vector<Image> poses;
  for (int i = 0; i <= kLastBabePose; ++i)
    poses.push_back(LoadBmpFile(std::string(STACKEL_BINARY_DIR) + "/babe" + std::to_string(i) + ".bmp"));
  std::vector<std::pair<int, int>> points;
  const PixelRect& r = kBikiniBottomsRegion;
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x = r.left; x < r.right; ++x) {
      bool solid =
          std::all_of(poses.begin(), poses.end(), [&](const Image& p) { return p.At(x, y) != kKeyPixel; });
      if (solid) points.push_back({kBabeLeft + x, kBabeTop + y});
    }
  }
  return points;
}

// Clicks on the bikini a few times a minute and presses other keys now and then, all scene
// long; the generator's seed is fixed, so both runs get the same script.
Options SoakScript() {
  Options o;
  o.headless = true;
  o.frames = kSoakFrames;
  o.seed = kSeed;
  o.assetDir = STACKEL_BINARY_DIR;
  std::mt19937 script(kSeed);
  const auto points = PointsOnEveryPose();
  if (points.empty()) throw std::runtime_error("no point of the bikini region is solid in every pose");
  for (int flip = kTitleFlips + 60; flip < kSoakFrames; flip += 300 + static_cast<int>(script() % 1500)) {
    const auto& [x, y] = points[script() % points.size()];
    o.clicks.push_back({flip, x, y});
  }
  const std::string keys = "abcxyzABC019!?\r\x1b\t\b";
  for (int flip = 100; flip < kSoakFrames; flip += 200 + static_cast<int>(script() % 3000)) {
    o.keys.push_back({flip, static_cast<unsigned char>(keys[script() % keys.size()])});
  }
  return o;
}

// The same script as command-line arguments for the real binary.
std::vector<std::string> Arguments(const Options& o, const std::string& trace) {
  std::vector<std::string> args = {"--headless",
                                   "--frames",
                                   std::to_string(*o.frames),
                                   "--seed",
                                   std::to_string(*o.seed),
                                   "--assets",
                                   o.assetDir,
                                   "--trace",
                                   trace};
  for (const auto& c : o.clicks) {
    args.insert(args.end(), {"--click", std::to_string(c.afterFlip) + ":" + std::to_string(c.x) + "," +
                                            std::to_string(c.y)});
  }
  for (const auto& k : o.keys) {
    args.insert(args.end(), {"--key", std::to_string(k.afterFlip) + ":" + std::to_string(k.code)});
  }
  return args;
}

TEST(Soak, AnHourOfClicksAndKeysStaysInRangeRepeatsExactlyAndKeepsItsMemory) {
  TempDir dir;
  Options o = SoakScript();

  // The second run is the real binary, at the same time in a process of its own.
  TraceDigest childTrace(dir.File("child.fifo"));
  ChildResult child;
  std::thread childRun([&] {
    child = RunChild(STACKEL_EXECUTABLE, Arguments(o, dir.File("child.fifo")), dir.File("stderr.txt"));
  });

  o.tracePath = dir.File("own.fifo");
  TraceDigest ownTrace(o.tracePath);
  const auto start = std::chrono::steady_clock::now();
  int code = -1;
  long rssAtTenthKb = 0, rssAtEndKb = 0;
  {
    WatchingBackend backend(o);
    Program program(backend, o);
    backend.Watch(&program.form());
    code = program.Run();
    rssAtTenthKb = backend.rssAtTenthKb;
    rssAtEndKb = PeakRssKb();
    EXPECT_EQ(backend.badFrames, 0) << "first out of range at " << backend.firstBad;
    // The clicks take the ball down through every layer, so the whole story is soaked.
    EXPECT_EQ(backend.layersSeen, (std::array<bool, 4>{true, true, true, true}));
  }
  ownTrace.Wait();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  childRun.join();
  childTrace.Wait();

  std::cout << "[soak] " << kSoakFrames << " frames in " << seconds << " s; peak RSS " << rssAtTenthKb / 1024
            << " MB at a tenth, " << rssAtEndKb / 1024 << " MB at the end; the binary's peak "
            << child.peakRssKb / 1024 << " MB; " << ownTrace.hits << " clicks on the target, "
            << o.keys.size() << " keys; trace " << ownTrace.bytes / (1024 * 1024) << " MB" << std::endl;
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ownTrace.failures, 0);
  EXPECT_EQ(ownTrace.lastLine, R"({"op":"End","code":0})");
  // A click while the step view is on (C and c toggle it; keys come before clicks of the same
  // flip) picks a pixel in the view and never reaches the program.
  int clicksForTheProgram = 0;
  for (const ScriptedClick& click : o.clicks) {
    const auto toggles = std::count_if(o.keys.begin(), o.keys.end(), [&](const ScriptedKey& key) {
      return key.afterFlip <= click.afterFlip && (key.code == 'c' || key.code == 'C');
    });
    clicksForTheProgram += toggles % 2 == 0 ? 1 : 0;
  }
  EXPECT_EQ(ownTrace.hits, clicksForTheProgram);
  EXPECT_EQ(ownTrace.misses, 0);
  // AddressSanitizer keeps freed blocks in a quarantine of up to 256 MB, so there the peak
  // grows without a leak; its leak check at the end of the test covers that build instead.
  if (!kSanitized) {
    EXPECT_LE(rssAtEndKb, rssAtTenthKb + kMemoryGrowthAllowedKb);
  }

  EXPECT_EQ(child.status, 0) << child.stderrText;
  EXPECT_EQ(childTrace.bytes, ownTrace.bytes);
  EXPECT_EQ(childTrace.hash, ownTrace.hash) << "the real binary's run differs from the in-process one";
}

}  // namespace
}  // namespace stackel::testing
