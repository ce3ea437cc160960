// The real binary on a virtual X server with a window manager: it takes the whole screen with
// the picture scaled x2, the space bar ends it through the goodbye screen, a click on the babe
// lowers the layer while a click on the black bars is no click, Alt+Enter goes to a window at
// the picture's own size and back, Escape leaves full screen and M silences the sound device
// (SDL's disk device, written to a file) and back, the views' pause holds the picture and the
// program's clock, a step lets one flip through and slow motion runs the program at a
// quarter, and a close request ends it promptly with status 0, paused or not. Skips where
// Xvfb, openbox, xdotool, xprop or ImageMagick are missing.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "facts/babe_layout.h"
#include "facts/scene_layout.h"
#include "platform/views/frame_views.h"
#include "support/child_process.h"
#include "support/png_reader.h"
#include "support/trace_reader.h"
#include "support/virtual_display.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using stackel::testing::MissingTool;
using stackel::testing::ReadFile;
using stackel::testing::ReadPng;
using stackel::testing::Rgb;
using stackel::testing::Spawn;
using stackel::testing::TraceWithHit;
using stackel::testing::VirtualDisplay;
using stackel::testing::WaitExit;
using stackel::testing::WaitForHitOnTheBabe;
using stackel::testing::WaitUntil;
using stackel::views::FrameViews;

constexpr int kScreenW = 1280, kScreenH = 1024;
constexpr int kPictureW = stackel::kScreenPlace.Width(), kPictureH = stackel::kScreenPlace.Height();
// 1280 x 1024 holds the picture twice over, with 32-row bars above and below.
constexpr int kScale = 2;
constexpr int kBarH = (kScreenH - kPictureH * kScale) / 2;
// Where the scene draws the babe's sprite.
constexpr int kBabeLeft = stackel::kBabePlace.left, kBabeTop = stackel::kBabePlace.top;
// A fast display makes the 1200-flip title screen last two seconds.
constexpr char kFastRefresh[] = "600";

class DesktopRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string missing = MissingTool({"Xvfb", "openbox", "xdotool", "xprop", "import"});
    if (!missing.empty()) {
      skipReason_ = missing + " is not installed";
      return;
    }
    work_ = fs::path(STACKEL_BINARY_DIR) / "desktop_e2e";
    fs::create_directories(work_);
    display_ = std::make_unique<VirtualDisplay>(kScreenW, kScreenH, work_);
    if (display_->Name().empty()) skipReason_ = "Xvfb did not start";
  }

  static void TearDownTestSuite() { display_.reset(); }

  void SetUp() override {
    if (display_ == nullptr || display_->Name().empty()) GTEST_SKIP() << skipReason_;
  }

  // Runs a tool on the virtual display and gives its output.
  static std::string Tool(const std::vector<std::string>& args) { return display_->Tool(args); }

  // Sound goes to SDL's dummy device, or with `heard` to its disk device, which writes what it
  // plays to that file at the pace of real time.
  pid_t StartDesktop(std::vector<std::string> args, const fs::path& trace, const fs::path& heard = {}) {
    args.insert(args.begin(), STACKEL_EXECUTABLE);
    args.insert(args.end(), {"--trace", trace.string()});
    // A trace left by an earlier run would answer the waits for this one.
    fs::remove(trace);
    std::vector<std::string> env{"DISPLAY=" + display_->Name(), "SDL_VIDEODRIVER=x11",
                                 "SDL_AUDIODRIVER=dummy"};
    if (!heard.empty()) {
      fs::remove(heard);
      env.back() = "SDL_AUDIODRIVER=disk";
      env.push_back("SDL_DISKAUDIOFILE=" + heard.string());
    }
    return Spawn(args, env, work_ / "stackel.log");
  }

  // Whether the window manager holds the program's window (found by its caption, the form's
  // own) full screen and active, the window that its Alt+F4 closes.
  static bool ActiveAndFullScreen() {
    const std::string found = Tool({"xdotool", "search", "--name", "^Form1$"});
    if (found.empty()) return false;
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", std::stoul(found));
    const std::string active = Tool({"xprop", "-root", "_NET_ACTIVE_WINDOW"});
    const std::string state = Tool({"xprop", "-id", id, "_NET_WM_STATE"});
    return active.find(std::string("# ") + id + "\n") != std::string::npos &&
           state.find("_NET_WM_STATE_FULLSCREEN") != std::string::npos;
  }

  static Rgb ToRgb(const std::vector<std::string>& magick, const fs::path& source, int w, int h) {
    fs::path raw = work_ / (source.filename().string() + ".rgb");
    std::vector<std::string> args(magick);
    args.insert(args.end(), {"-depth", "8", "rgb:" + raw.string()});
    Tool(args);
    const std::string bytes = ReadFile(raw);
    return Rgb{w, h, std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
  }

  static Rgb CaptureScreen() {
    return ToRgb({"import", "-window", "root"}, work_ / "screen", kScreenW, kScreenH);
  }

  // The share of picture pixels shown on the screen, in every one of their 2 x 2 screen
  // pixels, with the colour the headless run drew there.
  static double ShareShownAsDrawn(const Rgb& screen, const Rgb& picture) {
    int same = 0;
    for (int y = 0; y < kPictureH; ++y) {
      for (int x = 0; x < kPictureW; ++x) {
        bool all = true;
        for (int d = 0; d < kScale * kScale; ++d) {
          all =
              all && screen.At(kScale * x + d % kScale, kBarH + kScale * y + d / kScale) == picture.At(x, y);
        }
        same += all ? 1 : 0;
      }
    }
    return static_cast<double>(same) / (kPictureW * kPictureH);
  }

  static bool BarsBlack(const Rgb& screen) {
    for (int y = 0; y < kScreenH; y += (y == kBarH - 1 ? kPictureH * kScale + 1 : 1)) {
      for (int x = 0; x < kScreenW; ++x) {
        if (screen.At(x, y) != 0) return false;
      }
    }
    return true;
  }

  static bool CentreLit(const Rgb& screen) {
    int lit = 0;
    for (int y = kScreenH / 4; y < kScreenH * 3 / 4; y += 8) {
      for (int x = kScreenW / 4; x < kScreenW * 3 / 4; x += 8) lit += screen.At(x, y) != 0;
    }
    return lit > 100;
  }

  static inline std::unique_ptr<VirtualDisplay> display_;
  static inline std::string skipReason_ = "no X server";
  static inline fs::path work_;
};

TEST_F(DesktopRun, TakesTheWholeScreenScaledTwiceAndEndsOnTheSpaceBar) {
  // The same flips drawn headless, to compare with what reaches the screen.
  fs::path splashPng = work_ / "splash.png", scenePng = work_ / "scene.png";
  pid_t headless =
      Spawn({STACKEL_EXECUTABLE, "--headless", "--refresh", kFastRefresh, "--frames", "1300", "--screenshot",
             "100:" + splashPng.string(), "--screenshot", "1300:" + scenePng.string()});
  ASSERT_EQ(WaitExit(headless, 60s), 0);
  Rgb splash = ReadPng(splashPng.string());
  Rgb scene = ReadPng(scenePng.string());

  fs::path trace = work_ / "space.jsonl";
  pid_t run = StartDesktop({"--refresh", kFastRefresh}, trace);
  ASSERT_GT(run, 0);
  // The window shows first at its own size; the window manager then makes it full screen. The
  // title screen lasts 1200 flips, two seconds here, and each capture with its comparison takes
  // tenths of a second in a sanitizer build, more on a busy machine, so the captures start once
  // the window manager holds the window full screen rather than while it is being mapped.
  ASSERT_TRUE(WaitUntil(ActiveAndFullScreen, 30s)) << "the window never was full screen and active";
  Rgb screen;
  double asSplash = 0;
  EXPECT_TRUE(WaitUntil(
      [&] {
        screen = CaptureScreen();
        asSplash = ShareShownAsDrawn(screen, splash);
        return CentreLit(screen) && BarsBlack(screen) && asSplash > 0.99;
      },
      30s))
      << "the title screen never filled the screen as drawn; last share " << asSplash;

  ASSERT_TRUE(
      WaitUntil([&] { return ReadFile(trace).find("\"op\":\"DoEvents\"") != std::string::npos; }, 45s));
  std::this_thread::sleep_for(300ms);
  screen = CaptureScreen();
  EXPECT_TRUE(BarsBlack(screen));
  // The ball, the babe and the frame-rate line move; the backdrop, rocks and sign stand.
  double asScene = ShareShownAsDrawn(screen, scene);
  EXPECT_GT(asScene, 0.6);
  EXPECT_LT(ShareShownAsDrawn(screen, splash), asScene);

  Tool({"xdotool", "key", "space"});
  EXPECT_EQ(WaitExit(run, 60s), 0);
  std::string written = ReadFile(trace);
  EXPECT_NE(written.find("{\"op\":\"KeyPress\",\"code\":32}"), std::string::npos);
  EXPECT_NE(written.find("{\"op\":\"End\",\"code\":0}"), std::string::npos);
}

TEST_F(DesktopRun, AClickOnTheBabeLowersTheLayerAndAltF4EndsTheRun) {
  fs::path trace = work_ / "click.jsonl";
  pid_t run = StartDesktop({"--refresh", kFastRefresh}, trace);
  ASSERT_GT(run, 0);
  ASSERT_TRUE(
      WaitUntil([&] { return ReadFile(trace).find("\"op\":\"DoEvents\"") != std::string::npos; }, 45s));
  // The clicks land where the full-screen picture is, and the window manager closes the window
  // it holds active on Alt+F4: a busy machine can run the scene before either is so.
  ASSERT_TRUE(WaitUntil(ActiveAndFullScreen, 30s)) << "the window never was full screen and active";

  // First on the bar above the picture, then on the middle of her bikini bottoms.
  auto click = [](int pictureX, int pictureY) {
    Tool({"xdotool", "mousemove", std::to_string(kScale * pictureX + 1),
          std::to_string(kBarH + kScale * pictureY + 1), "click", "1"});
  };
  Tool({"xdotool", "mousemove", "640", "10", "click", "1"});
  const stackel::PixelRect& target = stackel::kBikiniBottomsRegion;
  click(kBabeLeft + (target.left + target.right) / 2, kBabeTop + (target.top + target.bottom) / 2);
  const std::optional<TraceWithHit> clicked = WaitForHitOnTheBabe(trace, 45s);
  ASSERT_TRUE(clicked) << "no hit on the babe";
  EXPECT_EQ(clicked->trace.find("\"op\":\"Click\""), clicked->trace.rfind("\"op\":\"Click\""))
      << "the bar took a click";
  EXPECT_GE(clicked->hit.before, 1);
  EXPECT_EQ(clicked->hit.after, clicked->hit.before - 1);

  auto asked = std::chrono::steady_clock::now();
  Tool({"xdotool", "key", "alt+F4"});
  EXPECT_EQ(WaitExit(run, 5s), 0) << (ReadFile(trace).find("\"op\":\"End\"") != std::string::npos
                                          ? "the run ended, but its process did not exit"
                                          : "no close reached the run (it still drew its frames)");
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 2s);
}

TEST_F(DesktopRun, AltEnterShowsTheTitleScreenInAWindowAndThenFullScreenAgain) {
  fs::path splashPng = work_ / "splash60.png";
  pid_t headless = Spawn(
      {STACKEL_EXECUTABLE, "--headless", "--frames", "100", "--screenshot", "100:" + splashPng.string()});
  ASSERT_EQ(WaitExit(headless, 60s), 0);
  Rgb splash = ReadPng(splashPng.string());

  // At 60 Hz the title screen holds still for twenty seconds, so every toggle redraws it.
  fs::path trace = work_ / "toggle.jsonl";
  pid_t run = StartDesktop({}, trace);
  ASSERT_GT(run, 0);
  auto fullScreenAsDrawn = [&] {
    Rgb screen = CaptureScreen();
    return BarsBlack(screen) && ShareShownAsDrawn(screen, splash) > 0.99;
  };
  ASSERT_TRUE(WaitUntil(fullScreenAsDrawn, 30s)) << "never full screen";

  Tool({"xdotool", "key", "alt+Return"});
  // The window is found by its caption, the form's own.
  std::string window = Tool({"xdotool", "search", "--name", "^Form1$"});
  ASSERT_FALSE(window.empty());
  window = window.substr(0, window.find('\n'));
  EXPECT_EQ(Tool({"xdotool", "getwindowname", window}), "Form1\n");
  double same = 0;
  EXPECT_TRUE(WaitUntil(
      [&] {
        Rgb shown = ToRgb({"import", "-window", window}, work_ / "window", kPictureW, kPictureH);
        // A capture of this size is of a window no longer full screen.
        if (shown.bytes.size() != static_cast<std::size_t>(kPictureW) * kPictureH * 3) return false;
        int equal = 0;
        for (int y = 0; y < kPictureH; ++y) {
          for (int x = 0; x < kPictureW; ++x) equal += shown.At(x, y) == splash.At(x, y);
        }
        same = static_cast<double>(equal) / (kPictureW * kPictureH);
        return same > 0.99;
      },
      30s))
      << "the window never showed the title screen at its own size; last share " << same;

  Tool({"xdotool", "key", "alt+Return"});
  EXPECT_TRUE(WaitUntil(fullScreenAsDrawn, 30s)) << "never full screen again";
  kill(run, SIGTERM);
  EXPECT_EQ(WaitExit(run, 5s), 0);
  EXPECT_EQ(ReadFile(trace).find("\"op\":\"KeyPress\""), std::string::npos)
      << "Alt+Enter reached the program";
}

// Escape leaves full screen for a window; M silences what the sound device plays and brings
// it back, while the program still gets both keys (and ignores them).
TEST_F(DesktopRun, EscapeLeavesFullScreenAndMTurnsWhatIsHeardOffAndOn) {
  fs::path trace = work_ / "escape-mute.jsonl";
  fs::path heard = work_ / "heard.raw";
  pid_t run = StartDesktop({"--refresh", kFastRefresh}, trace, heard);
  ASSERT_GT(run, 0);
  ASSERT_TRUE(WaitUntil([] { return BarsBlack(CaptureScreen()) && CentreLit(CaptureScreen()); }, 30s))
      << "never full screen";
  Tool({"xdotool", "key", "Escape"});
  EXPECT_TRUE(WaitUntil(
      [&] {
        std::string window = Tool({"xdotool", "search", "--name", "^Form1$"});
        if (window.empty()) return false;
        Rgb shown = ToRgb({"import", "-window", window.substr(0, window.find('\n'))}, work_ / "window",
                          kPictureW, kPictureH);
        return shown.bytes.size() == static_cast<std::size_t>(kPictureW) * kPictureH * 3;
      },
      30s))
      << "Escape did not leave full screen";

  // Whether the device played anything but silence from byte `from` on, once that much is played.
  auto soundAfter = [&](std::uintmax_t from) {
    EXPECT_TRUE(WaitUntil([&] { return fs::exists(heard) && fs::file_size(heard) > from + 44100; }, 30s));
    std::string bytes = ReadFile(heard);
    return std::any_of(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(),
                       [](char b) { return b != 0; });
  };
  ASSERT_TRUE(soundAfter(0)) << "the title screen's music is not heard";
  Tool({"xdotool", "key", "m"});
  // What the device had taken before the key may still come out; a second later it is silent.
  std::this_thread::sleep_for(1s);
  EXPECT_FALSE(soundAfter(fs::file_size(heard))) << "M did not silence the sound";
  Tool({"xdotool", "key", "m"});
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(soundAfter(fs::file_size(heard))) << "a second M did not bring the sound back";

  // The keys reach the program's handler once the title screen (two seconds here) is over.
  for (const char* key : {"{\"op\":\"KeyPress\",\"code\":27}", "{\"op\":\"KeyPress\",\"code\":109}"}) {
    EXPECT_TRUE(WaitUntil([&] { return ReadFile(trace).find(key) != std::string::npos; }, 30s))
        << key << " did not reach the program";
  }
  kill(run, SIGTERM);
  EXPECT_EQ(WaitExit(run, 5s), 0);
}

TEST_F(DesktopRun, APauseHoldsThePictureAndTheProgramsClockSoNothingJumpsOnResuming) {
  fs::path trace = work_ / "pause.jsonl";
  pid_t run = StartDesktop({"--refresh", kFastRefresh}, trace);
  ASSERT_GT(run, 0);
  ASSERT_TRUE(
      WaitUntil([&] { return ReadFile(trace).find("\"op\":\"DoEvents\"") != std::string::npos; }, 45s));
  // At 600 Hz the ball moves between any two captures, unless the picture holds.
  Tool({"xdotool", "key", "p"});
  std::this_thread::sleep_for(500ms);
  const Rgb first = CaptureScreen();
  std::this_thread::sleep_for(1500ms);
  const Rgb second = CaptureScreen();
  EXPECT_TRUE(!first.bytes.empty() && first.bytes == second.bytes) << "the picture moved while paused";
  Tool({"xdotool", "key", "p"});
  std::this_thread::sleep_for(300ms);
  Tool({"xdotool", "key", "space"});
  ASSERT_EQ(WaitExit(run, 60s), 0);

  // Over two seconds paused, the tick counter the program read never moved on by more than
  // a short stall's worth between two readings.
  std::istringstream lines(ReadFile(trace));
  long long previous = -1, largestStep = 0;
  int pauseKeys = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("{\"op\":\"KeyPress\",\"code\":112}") != std::string::npos) ++pauseKeys;
    const std::string marker = "{\"op\":\"GetTickCount\",\"value\":";
    if (line.rfind(marker, 0) != 0) continue;
    long long value = std::stoll(line.substr(marker.size()));
    if (previous >= 0) largestStep = std::max(largestStep, value - previous);
    previous = value;
  }
  EXPECT_EQ(pauseKeys, 2);  // both presses still reached the program
  EXPECT_LT(largestStep, 500);
}

// The flips the trace holds so far, and the tick counter's last reading.
struct TraceSoFar {
  int flips = 0;
  long long lastTick = -1;
};
TraceSoFar ReadSoFar(const fs::path& trace) {
  TraceSoFar read;
  std::istringstream lines(ReadFile(trace));
  const std::string tick = "{\"op\":\"GetTickCount\",\"value\":";
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("{\"op\":\"Flip\"", 0) == 0) ++read.flips;
    if (line.rfind(tick, 0) == 0) read.lastTick = std::stoll(line.substr(tick.size()));
  }
  return read;
}

TEST_F(DesktopRun, AStepLetsOneFlipThroughSlowMotionRunsTheProgramAtAQuarterAndACloseEndsAPause) {
  fs::path trace = work_ / "step.jsonl";
  pid_t run = StartDesktop({"--refresh", kFastRefresh}, trace);
  ASSERT_GT(run, 0);
  // In the scene, whose loop reads the tick counter at every frame.
  ASSERT_TRUE(
      WaitUntil([&] { return ReadFile(trace).find("\"op\":\"DoEvents\"") != std::string::npos; }, 45s));
  Tool({"xdotool", "key", "p"});
  std::this_thread::sleep_for(400ms);
  const int held = ReadSoFar(trace).flips;
  std::this_thread::sleep_for(400ms);
  EXPECT_EQ(ReadSoFar(trace).flips, held) << "a flip went through while paused";
  for (int step = 1; step <= 2; ++step) {
    Tool({"xdotool", "key", "n"});
    EXPECT_TRUE(WaitUntil([&] { return ReadSoFar(trace).flips >= held + step; }, 5s)) << "step " << step;
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(ReadSoFar(trace).flips, held + step) << "step " << step << " let more than one flip through";
  }
  // Resumed, then slowed: flips come at a quarter of the rate and the program's clock runs at
  // a quarter of the real one.
  Tool({"xdotool", "key", "p"});
  std::this_thread::sleep_for(300ms);
  auto rate = [&](const std::chrono::milliseconds over, double& ticksPerMs) {
    const TraceSoFar before = ReadSoFar(trace);
    const auto from = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(over);
    const TraceSoFar after = ReadSoFar(trace);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
    ticksPerMs = static_cast<double>(after.lastTick - before.lastTick) / ms;
    return (after.flips - before.flips) / ms;
  };
  double normalTicks = 0, slowTicks = 0;
  const double normal = rate(800ms, normalTicks);
  Tool({"xdotool", "key", "s"});
  std::this_thread::sleep_for(300ms);
  const double slow = rate(800ms, slowTicks);
  // Slowed, each flip stays kSlowFactor refreshes on the screen, so flips come at most at that
  // share of the refresh rate. Running, they come at the refresh rate only while the machine
  // keeps up: a busy one (a sanitizer build on two cores) draws fewer, and since three of a
  // slowed flip's four refreshes draw nothing, the slowed rate is then more than a quarter of
  // the running one. So the bound is the refresh rate's share, not the running rate's.
  const double slowedAtMost = std::stod(kFastRefresh) / 1000 / FrameViews::kSlowFactor;
  EXPECT_GT(normal, 0.0);
  EXPECT_LT(slow, slowedAtMost * 1.1) << "flips a ms: " << normal << " running, " << slow << " slowed";
  EXPECT_GT(slow, normal * 0.1) << "flips a ms: " << normal << " running, " << slow << " slowed";
  EXPECT_GT(normalTicks, 0.8);
  EXPECT_LT(slowTicks, 0.4) << "program ms a real ms while slowed";
  EXPECT_GT(slowTicks, 0.1) << "program ms a real ms while slowed";
  // Paused again, the run still closes at once on a close request, with its trace whole.
  Tool({"xdotool", "key", "p"});
  std::this_thread::sleep_for(300ms);
  const auto asked = std::chrono::steady_clock::now();
  kill(run, SIGTERM);
  EXPECT_EQ(WaitExit(run, 5s), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s);
  const std::string written = ReadFile(trace);
  EXPECT_TRUE(written.ends_with("{\"op\":\"End\",\"code\":0}\n")) << "the trace ends otherwise";
}

TEST_F(DesktopRun, SigtermDuringTheTitleScreenEndsPromptlyWithStatusZero) {
  fs::path trace = work_ / "sigterm.jsonl";
  // At 60 Hz the title screen lasts twenty seconds.
  pid_t run = StartDesktop({}, trace);
  ASSERT_GT(run, 0);
  ASSERT_TRUE(WaitUntil([&] { return ReadFile(trace).find("\"op\":\"Flip\"") != std::string::npos; }, 30s));
  auto asked = std::chrono::steady_clock::now();
  kill(run, SIGTERM);
  EXPECT_EQ(WaitExit(run, 5s), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s);
  std::string written = ReadFile(trace);
  EXPECT_EQ(written.find("\"op\":\"DoEvents\""), std::string::npos)
      << "the title screen should not have ended";
  EXPECT_NE(written.find("{\"op\":\"End\",\"code\":0}"), std::string::npos);
}

// A desktop run with a click and a view's key, closed by Alt+F4, played again from its trace:
// headless and in a window, the replay makes the same trace byte for byte, with the clock, the
// random numbers and the input taken from the trace instead of the clock and the devices.
TEST_F(DesktopRun, ARecordedDesktopRunReplaysToTheSameTraceHeadlessAndInAWindow) {
  fs::path trace = work_ / "recorded.jsonl";
  pid_t run = StartDesktop({"--refresh", kFastRefresh}, trace);
  ASSERT_GT(run, 0);
  ASSERT_TRUE(
      WaitUntil([&] { return ReadFile(trace).find("\"op\":\"DoEvents\"") != std::string::npos; }, 45s));
  const stackel::PixelRect& target = stackel::kBikiniBottomsRegion;
  Tool({"xdotool", "mousemove", std::to_string(kScale * (kBabeLeft + (target.left + target.right) / 2) + 1),
        std::to_string(kBarH + kScale * (kBabeTop + (target.top + target.bottom) / 2) + 1), "click", "1"});
  Tool({"xdotool", "key", "x"});
  ASSERT_TRUE(WaitUntil(
      [&] {
        const std::string written = ReadFile(trace);
        return written.find("\"hit\":true") != std::string::npos &&
               written.find("\"code\":120") != std::string::npos;
      },
      45s));
  std::this_thread::sleep_for(500ms);
  Tool({"xdotool", "key", "alt+F4"});
  ASSERT_EQ(WaitExit(run, 5s), 0);
  const std::string recorded = ReadFile(trace);
  ASSERT_TRUE(recorded.ends_with("{\"op\":\"End\",\"code\":0}\n"));

  const fs::path headless = work_ / "replayed-headless.jsonl";
  fs::remove(headless);
  pid_t replay =
      Spawn({STACKEL_EXECUTABLE, "--headless", "--replay", trace.string(), "--trace", headless.string()}, {},
            work_ / "replay.log");
  ASSERT_GT(replay, 0);
  EXPECT_EQ(WaitExit(replay, 60s), 0) << ReadFile(work_ / "replay.log");
  EXPECT_TRUE(ReadFile(headless) == recorded) << "the headless replay's trace differs";

  const fs::path windowed = work_ / "replayed-window.jsonl";
  replay = StartDesktop({"--window", "--replay", trace.string()}, windowed);
  ASSERT_GT(replay, 0);
  EXPECT_EQ(WaitExit(replay, 120s), 0) << ReadFile(work_ / "stackel.log");
  EXPECT_TRUE(ReadFile(windowed) == recorded) << "the window's replay's trace differs";
}

}  // namespace
