// The program's flow: the frame clocks, the frame hold, the guards that catch failures and
// the shutdown they start, the frame limit, and the order of the set-up.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "command_line.h"
#include "program.h"
#include "support/fixture_assets.h"
#include "support/program_fixture.h"
#include "support/trace_reader.h"

namespace stackel::testing {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(UpdateTimers, FirstCallRaisesBothClocksAndSamplesOneFrame) {
  // The scene starts seconds after the system did: every clock's last tick is still 0.
  Options o;
  o.tickStart = 21000;
  HeadlessProgram p(o);
  p.SetUpScene();
  Form1& f = *p.form;
  f.UpdateTimers();
  EXPECT_TRUE(f.AdvanceA);
  EXPECT_EQ(f.AdvanceB, kSet);
  EXPECT_EQ(f.FpsSample(1), 1);
  EXPECT_EQ(f.FpsSample(0), 21000);
  EXPECT_EQ(f.FrameCount, 0);
}

TEST(UpdateTimers, BallClockPeriods) {
  struct Case {
    Number period;
    bool clockMoved;
    bool raised;
  };
  const Case cases[] = {
      {-1, false, true},                    // a negative period raises on every call
      {0, false, false},                    // a period of 0 needs the counter to have moved on
      {0, true, true},   {15, true, true},  // the first refresh at 60 Hz comes 16 ms on
      {16, true, false},
  };
  for (const auto& c : cases) {
    HeadlessProgram p;
    p.SetUpScene();
    Form1& f = *p.form;
    f.VarySpeedA = c.period;
    f.LastTickA = p.runtime->GetTickCount();
    if (c.clockMoved) f.Primary->Flip(nullptr, DDFLIP_WAIT);
    f.AdvanceA = false;
    f.UpdateTimers();
    EXPECT_EQ(f.AdvanceA, c.raised) << "period " << c.period << (c.clockMoved ? " after a flip" : "");
  }
}

TEST(HoldFrame, WaitsForAFreshPeriodAndRendersAtLeastOneFrame) {
  struct Case {
    Number period;
    int flips;  // at 60 Hz: strictly more than the period must pass
  };
  for (const Case c : {Case{50, 5}, Case{10, 2}, Case{-5, 1}}) {
    HeadlessProgram p;
    p.SetUpScene();
    Form1& f = *p.form;
    f.VarySpeedA = c.period;
    f.AdvanceA = true;  // already raised: the hold still waits for a period of its own
    f.HoldFrame();
    EXPECT_EQ(p.backend->Flips(), c.flips) << "period " << c.period;
    EXPECT_TRUE(f.AdvanceA);
  }
}

// A headless backend whose display can be made to fail: at one flip, or when it is given
// back, for the first few times.
class FailingBackend : public HeadlessBackend {
 public:
  FailingBackend(const Options& o, int failAtFlip, int restoreFailures)
      : HeadlessBackend(o), failAtFlip_(failAtFlip), restoreFailures_(restoreFailures) {}
  void Present(const Image& frame, int n, const FrameRecord& record) override {
    HeadlessBackend::Present(frame, n, record);
    if (n == failAtFlip_) throw Failure("the display went away");
  }
  void RestoreDisplay() override {
    if (restoreFailures_ > 0) {
      --restoreFailures_;
      throw Failure("the display mode cannot be restored");
    }
    HeadlessBackend::RestoreDisplay();
  }

 private:
  int failAtFlip_;
  int restoreFailures_;
};

struct RunResult {
  int code = -1;
  std::vector<TraceRecord> trace;
};

RunResult RunWithFailures(const TempDir& dir, Options o, int failAtFlip, int restoreFailures) {
  o.headless = true;
  o.assetDir = dir.path.string();
  o.tracePath = dir.File("trace.jsonl");
  RunResult result;
  {
    FailingBackend backend(o, failAtFlip, restoreFailures);
    result.code = Program(backend, o).Run();
  }
  result.trace = ReadTrace(o.tracePath);
  return result;
}

// Each guard that catches a failure writes a Failure record and starts the shutdown; with a
// shutdown that always fails, the count of records is the number of guards passed through.
TEST(Guards, EachFailureReachesTheGuardThatEnclosesIt) {
  struct Case {
    const char* what;
    const char* missingFile;
    int failAtFlip;
    std::optional<int> spaceAfterFlip;
    int guardsPassed;
  };
  const Case cases[] = {
      {"set-up: a sound file is missing", "sound3.wav", 0, {}, 1},    // InitializeDirectX
      {"title screen: the flip fails", nullptr, 5, {}, 2},            // SplashScreen
      {"loading: a ball picture is missing", "ball7.bmp", 0, {}, 3},  // LoadSurfaces
      {"scene: the flip fails", nullptr, 1210, {}, 4},                // RenderScene
      {"goodbye screen: the flip fails", nullptr, 1215, 1205, 5},     // ExitScreen
  };
  for (const auto& c : cases) {
    TempDir dir;
    WriteFixtureAssets(dir.path);
    if (c.missingFile) std::filesystem::remove(dir.path / c.missingFile);
    Options o;
    if (c.spaceAfterFlip) o.keys.push_back({*c.spaceAfterFlip, 32});
    RunResult run = RunWithFailures(dir, o, c.failAtFlip, 1000);
    EXPECT_EQ(run.code, 1) << c.what;
    EXPECT_EQ(CountOp(run.trace, "Failure"), c.guardsPassed) << c.what;
    EXPECT_EQ(CountOp(run.trace, "RestoreDisplayMode"), c.guardsPassed) << c.what;
    if (c.missingFile) {
      const std::size_t first = IndexOf(run.trace, "Failure");
      ASSERT_NE(first, run.trace.size());
      EXPECT_NE(run.trace[first].Str("message").find(c.missingFile), std::string::npos)
          << run.trace[first].line();
    }
  }
}

TEST(Guards, AFailureInTheGoodbyeScreensShutdownPassesOutwardsOncePerAttempt) {
  // The goodbye screen's own shutdown fails: its guard runs the shutdown once more; when that
  // fails too, the guard of the frame in which the key was handled takes over.
  for (int failures : {1, 2}) {
    TempDir dir;
    WriteFixtureAssets(dir.path);
    Options o;
    o.keys.push_back({1205, 32});
    RunResult run = RunWithFailures(dir, o, 0, failures);
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(CountOp(run.trace, "Failure"), failures);
    EXPECT_EQ(CountOp(run.trace, "RestoreDisplayMode"), failures + 1);
    EXPECT_EQ(run.trace.back().op(), "End");
  }
}

RunResult RunHeadless(const TempDir& dir, Options o) { return RunWithFailures(dir, std::move(o), 0, 0); }

TEST(Run, StartsWithTheSetUpInOrderAndEndsAtTheFrameLimit) {
  TempDir dir;
  WriteFixtureAssets(dir.path);
  Options o;
  o.frames = 1250;
  o.seed = 3;
  RunResult run = RunHeadless(dir, o);
  EXPECT_EQ(run.code, 0);
  const std::vector<std::string> setUp = {"DirectDrawCreate",    "DirectSoundCreate", "SetCooperativeLevel",
                                          "SetCooperativeLevel", "SetDisplayMode",    "CreateSurface",
                                          "GetAttachedSurface"};
  ASSERT_GT(run.trace.size(), setUp.size() + 14);
  for (std::size_t i = 0; i < setUp.size(); ++i) EXPECT_EQ(run.trace[i].op(), setUp[i]) << i;
  EXPECT_EQ(run.trace[2].Int("flags"), 19);
  EXPECT_EQ(run.trace[3].Int("flags"), 1);
  EXPECT_EQ(run.trace[4].line(), R"({"op":"SetDisplayMode","w":640,"h":480,"bpp":24,"refresh":0,"flags":0})");
  for (int i = 0; i <= 6; ++i) {
    const auto& r = run.trace[7 + i];
    EXPECT_EQ(r.op(), "CreateSoundBufferFromFile");
    EXPECT_EQ(r.Str("file"), "sound" + std::to_string(i) + ".wav");
    EXPECT_EQ(r.Int("flags"), 226);
  }
  for (int i = 0; i <= 5; ++i) EXPECT_EQ(run.trace[14 + i].Int("volume"), -500);
  EXPECT_EQ(run.trace[20].line(), R"({"op":"Play","buffer":"sound0.wav","flags":1})");
  EXPECT_EQ(CountOp(run.trace, "Flip"), 1250);
  EXPECT_EQ(CountOp(run.trace, "Failure"), 0);
  EXPECT_EQ(run.trace.back().line(), R"({"op":"End","code":0})");
}

TEST(Run, TheSameOptionsGiveTheSameTraceByteForByte) {
  TempDir dir;
  WriteFixtureAssets(dir.path);
  auto trace = [&](const std::string& name, std::optional<std::uint32_t> seed) {
    Options o;
    o.frames = 1500;
    o.seed = seed;
    o.clicks.push_back({1300, 235, 345});
    RunHeadless(dir, o);
    std::filesystem::rename(dir.File("trace.jsonl"), dir.File(name));
    return ReadFile(dir.File(name));
  };
  std::string first = trace("a.jsonl", 11), second = trace("b.jsonl", 11);
  EXPECT_EQ(first, second);
  // Without a seed the first one comes from the virtual clock, so that run repeats as well.
  EXPECT_EQ(trace("c.jsonl", std::nullopt), trace("d.jsonl", std::nullopt));
}

// The tick counter wraps from 2^31 - 1 to -2^31 after 24.8 days of uptime and reads negative
// until 49.7 days: the clocks take differences modulo 2^32, so the scene runs on.
TEST(Run, TheClocksKeepRunningAcrossTheTickCounterWrap) {
  for (std::int32_t tickStart : {2147483647 - 20500, -5000, -2147483647 - 1}) {
    TempDir dir;
    WriteFixtureAssets(dir.path);
    Options o;
    o.frames = 1500;
    o.seed = 5;
    o.tickStart = tickStart;
    RunResult run = RunHeadless(dir, o);
    EXPECT_EQ(run.code, 0) << tickStart;
    EXPECT_EQ(CountOp(run.trace, "Failure"), 0) << tickStart;
    // In the scene's last frames the ball still spins and the rate is still measured.
    std::set<std::string> ballFrames;
    std::string lastStatus;
    for (std::size_t i = run.trace.size() * 9 / 10; i < run.trace.size(); ++i) {
      const auto& r = run.trace[i];
      if (r.op() == "Blt" && r.Str("src").rfind("ball", 0) == 0) ballFrames.insert(r.Str("src"));
      if (r.op() == "DrawText" && r.Str("text").rfind("Screen Refresh Rate- ", 0) == 0)
        lastStatus = r.Str("text");
    }
    EXPECT_GT(ballFrames.size(), 3u) << tickStart;
    EXPECT_TRUE(lastStatus.find("Rate- 60 FPS") != std::string::npos ||
                lastStatus.find("Rate- 61 FPS") != std::string::npos)
        << tickStart << ": " << lastStatus;
  }
}

// The flip that reaches the frame limit runs the shutdown from inside the primary surface's
// own Flip, and the shutdown lets go of that surface. The surface must outlive its flip: the
// Release records are written when the program lets go, and the flip returns normally when
// the shutdown does (the sanitizer build would report a use of the freed surface).
TEST(Run, TheFlipThatEndsTheRunOutlivesTheReleaseOfItsOwnSurface) {
  struct LettingGo : WindowEvents {
    Handle<DirectDrawSurface7> primary, backBuffer;
    Handle<DirectDraw7> ddraw;
    bool shutDown = false;
    void KeyPress(Int16) override {}
    bool IsClickTarget(int, int) override { return false; }
    void Click(int, int) override {}
    void Shutdown() override {
      shutDown = true;
      backBuffer.Clear();
      primary.Clear();
      ddraw->RestoreDisplayMode();
    }
  };
  Options options;
  options.headless = true;
  options.frames = 1;
  const TempDir dir;
  options.tracePath = dir.File("trace.jsonl");
  HeadlessBackend backend(options);
  LettingGo window;
  {
    Runtime runtime(backend, options);
    runtime.SetWindow(&window);
    DirectX7 dx(runtime);
    window.ddraw = dx.DirectDrawCreate("");
    window.ddraw->SetDisplayMode(640, 480, 24, 0, DDSDM_DEFAULT);
    CreateFlippingChain(*window.ddraw, window.primary, window.backBuffer);
    window.primary->Flip(nullptr, DDFLIP_WAIT);
    EXPECT_TRUE(window.shutDown);
    EXPECT_TRUE(window.primary.Empty());
    // The display was given back: the backend shows nothing of the freed surface.
    EXPECT_TRUE(backend.Shown().pixels.empty());
  }
  std::vector<std::string> ops;
  for (const auto& r : ReadTrace(options.tracePath))
    ops.push_back(r.op() == "Release" ? r.Str("object") : r.op());
  const std::vector<std::string> tail(ops.end() - 4, ops.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"Flip", "Primary", "BackBuffer", "RestoreDisplayMode"}));
}

TEST(CommandLine, MalformedOptionsAreRejected) {
  const std::vector<std::vector<std::string>> bad = {
      {"--frames"},
      {"--frames", "0"},
      {"--frames", "12x"},
      {"--headless", "--refresh", "0"},
      {"--headless", "--key", "5"},
      {"--headless", "--key", "a:32"},
      {"--headless", "--click", "5:10"},
      {"--headless", "--tick-start", "2147483648"},
      {"--seed", "-1"},
      {"--bogus"},
      {"--frames", "10"},  // the frame limit is for headless runs
      {"--headless", "--screenshot", "5:"},
      // Outputs that the run could never write, and a folder with no name.
      {"--headless", "--screenshot", "0:shot.png"},
      {"--headless", "--screenshot", "11:shot.png", "--frames", "10"},
      {"--headless", "--frames", "10", "--screenshot", "11:shot.png"},
      {"--headless", "--frames", "10", "--record", "5-11:run.webp"},
      {"--headless", "--record", "1-2:a.webp", "--record", "3-4:b.webp"},
      {"--headless", "--trace", "x", "--audio-out", "./x"},
      {"--assets", ""},
      {"--view", "x-ray"}};
  for (const auto& args : bad) {
    std::string joined;
    for (const auto& a : args) joined += a + " ";
    EXPECT_THROW(ParseOptions(args), UsageError) << joined;
  }
  Options o =
      ParseOptions({"--headless", "--tick-start", "-2147483648", "--click", "7:-3,480", "--key", "0:32"});
  EXPECT_EQ(o.tickStart, -2147483647 - 1);
  EXPECT_EQ(o.clicks.at(0).x, -3);
  EXPECT_EQ(o.clicks.at(0).y, 480);
  EXPECT_EQ(o.keys.at(0).afterFlip, 0);
  // The last flip itself can be pictured; without a limit any flip can.
  EXPECT_NO_THROW(ParseOptions({"--headless", "--frames", "10", "--screenshot", "10:shot.png"}));
  EXPECT_NO_THROW(ParseOptions({"--headless", "--screenshot", "99999:shot.png"}));
}

TEST(CommandLine, TheProgramEndsWithStatusTwoAndOneLine) {
  TempDir dir;
  std::string command =
      std::string(STACKEL_EXECUTABLE) + " --headless --frames nine 2>" + dir.File("err.txt");
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  std::string err = ReadFile(dir.File("err.txt"));
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

}  // namespace
}  // namespace stackel::testing
