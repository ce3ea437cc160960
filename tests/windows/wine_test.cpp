// The Windows build under Wine, held to the native program: a long scripted headless run gives
// the native trace and sound byte for byte and the native pictures wherever no text is drawn
// (the Windows build draws its texts with stb_truetype, the native one with SDL2_ttf); bad
// input ends with one line and status 1, a malformed command line with status 2; and in a
// window under a virtual X server the program shows the title screen and then the scene,
// takes a click on the babe, the x-ray key and the space bar, and ends with status 0; paused,
// a click on its timeline shows the flip under it.
//
// A native test program, run by the Windows build's CTest (windows/windows_tests.cmake), which
// names the Windows program and the Wine wrapper in the environment: STACKEL_WINDOWS_EXE,
// STACKEL_WINE_RUN (windows/wine-run.sh, which turns Wine's debugger off so that a crash is a
// failing status) and STACKEL_WINEPREFIX.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "facts/babe_layout.h"
#include "facts/scene_layout.h"
#include "platform/base/pixel_rect.h"
#include "platform/views/timeline.h"
#include "support/child_process.h"
#include "support/png_reader.h"
#include "support/rgb_picture.h"
#include "support/trace_reader.h"
#include "support/virtual_display.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using stackel::PixelRect;
using stackel::testing::ChildResult;
using stackel::testing::ReadFile;
using stackel::testing::ReadFileStart;
using stackel::testing::Spawn;
using stackel::testing::StillRunning;
using stackel::testing::TraceWithHit;
using stackel::testing::VirtualDisplay;
using stackel::testing::WaitChild;
using stackel::testing::WaitExit;
using stackel::testing::WaitExitWhileWriting;
using stackel::testing::WaitForHitOnTheBabe;
using stackel::testing::WaitUntil;

constexpr int kPictureW = stackel::kScreenPlace.Width(), kPictureH = stackel::kScreenPlace.Height();
// The virtual X server's screen holds the picture twice over, with 32-row bars above and below.
constexpr int kScreenW = 1280, kScreenH = 1024;
constexpr int kScale = 2;
constexpr int kBarH = (kScreenH - kPictureH * kScale) / 2;

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? "" : value;
}

using stackel::testing::ReadPng;
using stackel::testing::Rgb;

// A capture's raw RGB bytes as a picture of w x h, or an empty one when they are not that.
Rgb FromRgbBytes(const std::string& bytes, int w, int h) {
  if (bytes.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3) return {};
  return Rgb{w, h, std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
}

bool Empty(const Rgb& picture) { return picture.bytes.empty(); }

// The share of the pixels above row `rows` that are the same in a and b.
double ShareEqualAbove(const Rgb& a, const Rgb& b, int rows) {
  if (Empty(a) || a.width != b.width || a.height != b.height || rows > a.height) return 0;
  std::size_t same = 0;
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < a.width; ++x) same += a.At(x, y) == b.At(x, y);
  }
  return static_cast<double>(same) / (static_cast<double>(a.width) * rows);
}

double ShareEqual(const Rgb& a, const Rgb& b) { return ShareEqualAbove(a, b, a.height); }

// Where a flip's texts may stand: from the point each is drawn at, 0.75 em a character wide
// and 1.6 em high, in the font size set before it.
std::vector<PixelRect> TextBoxesOfFlip(const std::string& trace, int flip) {
  std::vector<PixelRect> boxes;
  std::istringstream lines(trace);
  double size = 0;
  int flips = 0;
  auto number = [](const std::string& line, const std::string& key) {
    std::size_t at = line.find("\"" + key + "\":");
    return at == std::string::npos ? 0.0 : std::stod(line.substr(at + key.size() + 3));
  };
  for (std::string line; std::getline(lines, line);) {
    if (line.find("\"op\":\"SetFont\"") != std::string::npos) size = number(line, "Size");
    if (line.find("\"op\":\"Flip\"") != std::string::npos && ++flips == flip) break;
    if (line.find("\"op\":\"DrawText\"") == std::string::npos || flips != flip - 1) continue;
    std::size_t text = line.find("\"text\":\"");
    std::size_t characters = line.size() - (text + 8) - 2;  // up to the closing quote and brace
    double em = size * 96 / 72;
    int x = static_cast<int>(number(line, "x")), y = static_cast<int>(number(line, "y"));
    boxes.push_back(PixelRect{x, y, x + static_cast<int>(static_cast<double>(characters) * em * 0.75),
                              y + static_cast<int>(em * 1.6)});
  }
  return boxes;
}

// How two pictures of the same flip compare: pixels differing outside the texts' boxes, and
// each box's ink (its channels' sum) as a share of the native one.
struct TextAsideComparison {
  int outside = 0;
  int compared = 0;
  std::vector<double> ink;
};

TextAsideComparison CompareAsideText(const Rgb& windows, const Rgb& native,
                                     const std::vector<PixelRect>& boxes) {
  TextAsideComparison c;
  for (int y = 0; y < native.height; ++y) {
    for (int x = 0; x < native.width; ++x) {
      bool inBox = false;
      for (const PixelRect& b : boxes) inBox = inBox || b.Contains(x, y);
      if (inBox) continue;
      ++c.compared;
      c.outside += windows.At(x, y) != native.At(x, y);
    }
  }
  auto inkOf = [](const Rgb& p, const PixelRect& b) {
    double sum = 0;
    for (int y = std::max(0, b.top); y < std::min(p.height, b.bottom); ++y) {
      for (int x = std::max(0, b.left); x < std::min(p.width, b.right); ++x) {
        std::uint32_t v = p.At(x, y);
        sum += ((v >> 16) & 0xFF) + ((v >> 8) & 0xFF) + (v & 0xFF);
      }
    }
    return sum;
  };
  for (const PixelRect& b : boxes) c.ink.push_back(inkOf(windows, b) / std::max(1.0, inkOf(native, b)));
  return c;
}

class WineRun : public ::testing::Test {
 protected:
  void SetUp() override {
    wineRun_ = Environment("STACKEL_WINE_RUN");
    prefix_ = Environment("STACKEL_WINEPREFIX");
    exe_ = Environment("STACKEL_WINDOWS_EXE");
    // Run by the Windows build's CTest, which names all three: missing, the test fails.
    ASSERT_FALSE(wineRun_.empty() || prefix_.empty() || exe_.empty())
        << "STACKEL_WINE_RUN, STACKEL_WINEPREFIX and STACKEL_WINDOWS_EXE name the Windows build";
    ASSERT_TRUE(fs::exists(exe_)) << exe_;
    work_ = fs::path(STACKEL_BINARY_DIR) / "wine_test" /
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(work_);
    fs::create_directories(work_);
  }

  pid_t StartWindows(const std::vector<std::string>& args, const std::vector<std::string>& env,
                     const fs::path& err) {
    std::vector<std::string> argv{wineRun_, prefix_, exe_};
    argv.insert(argv.end(), args.begin(), args.end());
    return Spawn(argv, env, "/dev/null", err.string());
  }

  ChildResult RunWindows(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    fs::path err = work_ / "windows.err";
    pid_t pid = StartWindows(args, env, err);
    if (pid < 0) throw std::runtime_error("cannot start " + wineRun_);
    return WaitChild(pid, err.string());
  }

  ChildResult RunNative(const std::vector<std::string>& args) {
    fs::path err = work_ / "native.err";
    return stackel::testing::RunChild(STACKEL_EXECUTABLE, args, err.string());
  }

  // The lines the program wrote on standard error (Wine's sound drivers may add lines of
  // their own, which do not begin with the program's name).
  static std::vector<std::string> ProgramLines(const ChildResult& result) {
    std::vector<std::string> lines;
    for (const std::string& line : result.StderrLines()) {
      if (line.rfind("stackel:", 0) == 0) lines.push_back(line);
    }
    return lines;
  }

  std::string wineRun_, prefix_, exe_;
  fs::path work_;
};

// ---------------------------------------------------------------- headless

using WineHeadless = WineRun;

TEST_F(WineHeadless, GivesTheNativeTraceSoundAndPicturesForALongScriptedRun) {
  // The tick counter starts 13.6 s short of its wrap, so it wraps on the title screen; a click
  // on the bikini bottoms, one on the sky, the x-ray on and off, typed keys the program
  // ignores, and the space bar that ends the run through the goodbye screen.
  const std::vector<std::string> script = {
      "--headless", "--seed",       "7",       "--frames",    "3000",    "--tick-start", "2147470000",
      "--click",    "1400:235,345", "--click", "1500:300,60", "--key",   "1450:120",     "--key",
      "1460:120",   "--key",        "1470:97", "--key",       "1480:13", "--key",        "2900:32"};
  const std::vector<int> shots = {100, 1300, 1455, 2950};
  auto run = [&](const std::string& name, auto runner) {
    std::vector<std::string> args(script);
    args.insert(args.end(), {"--trace", (work_ / (name + ".jsonl")).string(), "--audio-out",
                             (work_ / (name + ".wav")).string()});
    for (int flip : shots) {
      args.insert(args.end(),
                  {"--screenshot",
                   std::to_string(flip) + ":" + (work_ / (name + std::to_string(flip) + ".png")).string()});
    }
    return runner(args);
  };
  ChildResult native = run("native", [&](const auto& args) { return RunNative(args); });
  ChildResult windows = run("windows", [&](const auto& args) { return RunWindows(args); });
  ASSERT_EQ(native.status, 0) << native.stderrText;
  ASSERT_EQ(windows.status, 0) << windows.stderrText;
  EXPECT_TRUE(ProgramLines(windows).empty()) << windows.stderrText;

  const std::string trace = ReadFile(work_ / "native.jsonl");
  ASSERT_NE(trace.find("{\"op\":\"GetTickCount\",\"value\":-"), std::string::npos)
      << "the counter never wrapped";
  ASSERT_NE(trace.find("\"hit\":true"), std::string::npos);
  ASSERT_NE(trace.find("{\"op\":\"KeyPress\",\"code\":32}"), std::string::npos);
  EXPECT_TRUE(ReadFile(work_ / "windows.jsonl") == trace) << "the Windows trace differs from the native one";
  const std::string sound = ReadFile(work_ / "native.wav");
  EXPECT_GT(sound.size(), 1'000'000U);
  EXPECT_TRUE(ReadFile(work_ / "windows.wav") == sound) << "the Windows sound differs from the native one";

  for (int flip : shots) {
    SCOPED_TRACE("flip " + std::to_string(flip));
    Rgb w = ReadPng((work_ / ("windows" + std::to_string(flip) + ".png")).string());
    Rgb n = ReadPng((work_ / ("native" + std::to_string(flip) + ".png")).string());
    ASSERT_EQ(n.width, kPictureW);
    ASSERT_EQ(w.width, kPictureW);
    ASSERT_EQ(w.height, kPictureH);
    if (flip == 1455) {
      // The x-ray's labels are the views' own texts, which the trace does not name: the glyphs
      // are all that differs, in 7 % of the pixels.
      EXPECT_GT(ShareEqual(w, n), 0.9);
      continue;
    }
    std::vector<PixelRect> boxes = TextBoxesOfFlip(trace, flip);
    ASSERT_GE(boxes.size(), 3U);
    TextAsideComparison c = CompareAsideText(w, n, boxes);
    EXPECT_EQ(c.outside, 0) << "of " << c.compared << " pixels outside the texts";
    EXPECT_GT(c.compared, kPictureW * kPictureH / 2);
    for (std::size_t i = 0; i < c.ink.size(); ++i) {
      EXPECT_TRUE(c.ink[i] > 0.8 && c.ink[i] < 1.25)
          << "text " << i << " has " << c.ink[i] << " times the native ink";
    }
  }
}

// A run recorded natively (a tick counter that wraps, 144 Hz, clicks and keys) replayed by the
// Windows program gives its trace and sound byte for byte; a trace cut short ends the replay
// with the native program's one line and status; one saved at a flip replays to that flip.
TEST_F(WineHeadless, ReplaysANativeRecordedRunByteForByteAndNamesTheLineOfACutTrace) {
  const fs::path recorded = work_ / "recorded.jsonl";
  ChildResult native =
      RunNative({"--headless", "--seed", "3", "--frames", "2400", "--refresh", "144", "--tick-start",
                 "2147480000", "--click", "1900:235,345", "--key", "1950:120", "--key", "2300:32", "--trace",
                 recorded.string(), "--audio-out", (work_ / "recorded.wav").string()});
  ASSERT_EQ(native.status, 0) << native.stderrText;
  ChildResult windows =
      RunWindows({"--headless", "--replay", recorded.string(), "--trace", (work_ / "replayed.jsonl").string(),
                  "--audio-out", (work_ / "replayed.wav").string()});
  ASSERT_EQ(windows.status, 0) << windows.stderrText;
  EXPECT_TRUE(ReadFile(work_ / "replayed.jsonl") == ReadFile(recorded)) << "the replayed trace differs";
  EXPECT_TRUE(ReadFile(work_ / "replayed.wav") == ReadFile(work_ / "recorded.wav")) << "the sound differs";

  const std::string text = ReadFile(recorded);
  const fs::path cut = work_ / "cut.jsonl";
  {
    std::ofstream out(cut, std::ios::binary);
    out << text.substr(0, text.find('\n', text.size() / 2) + 1);
  }
  const std::vector<std::string> replayCut = {"--headless", "--replay", cut.string()};
  ChildResult cutNative = RunNative(replayCut);
  ChildResult cutWindows = RunWindows(replayCut);
  EXPECT_EQ(cutNative.status, 1);
  EXPECT_EQ(cutWindows.status, 1);
  ASSERT_EQ(ProgramLines(cutWindows).size(), 1U) << cutWindows.stderrText;
  EXPECT_NE(ProgramLines(cutWindows)[0].find("the trace ends here"), std::string::npos)
      << cutWindows.stderrText;

  // Saved at a flip while the run went on (the page's Save run): the lines up to it and the
  // saved End record, replayed to that flip and no further, to the same trace.
  const std::string flip = "{\"op\":\"Flip\",\"flags\":1,\"n\":2000}\n";
  ASSERT_NE(text.find(flip), std::string::npos);
  const fs::path saved = work_ / "saved.jsonl";
  {
    std::ofstream out(saved, std::ios::binary);
    out << text.substr(0, text.find(flip) + flip.size()) << "{\"op\":\"End\",\"code\":0,\"saved\":true}\n";
  }
  ChildResult savedWindows =
      RunWindows({"--headless", "--replay", saved.string(), "--trace", (work_ / "saved-out.jsonl").string()});
  EXPECT_EQ(savedWindows.status, 0) << savedWindows.stderrText;
  EXPECT_TRUE(ReadFile(work_ / "saved-out.jsonl") == ReadFile(saved))
      << "the saved run's replayed trace differs";
}

// Names beyond ASCII reach the files whole (the wide command line, wide opens and folder
// checks), and a finished file replaces one already at its name.
TEST_F(WineHeadless, WritesAndReadsNamesBeyondAsciiAndReplacesAnOldFile) {
  const fs::path assets = work_ / "bilder und t\u00f6ne \u2602";
  fs::create_directories(assets);
  for (const auto& entry : fs::directory_iterator(fs::path(exe_).parent_path())) {
    std::string ext = entry.path().extension().string();
    if (ext == ".bmp" || ext == ".wav") fs::copy_file(entry.path(), assets / entry.path().filename());
  }
  const fs::path shot = work_ / "\u0441\u043d\u0438\u043c\u043e\u043a \u00e9.png";
  const fs::path trace = work_ / "spur \u00df.jsonl";
  std::ofstream(shot) << "an old file";
  ChildResult result = RunWindows({"--headless", "--frames", "5", "--assets", assets.string(), "--trace",
                                   trace.string(), "--screenshot", "5:" + shot.string()});
  ASSERT_EQ(result.status, 0) << result.stderrText;
  Rgb picture = ReadPng(shot.string());
  EXPECT_EQ(picture.width, kPictureW) << "the screenshot did not replace the old file";
  EXPECT_FALSE(fs::exists(shot.string() + ".partial"));
  const std::string written = ReadFile(trace);
  EXPECT_NE(written.find("{\"op\":\"End\",\"code\":0}"), std::string::npos);
  // The title screen's picture came from the folder given: --assets has no other.
  EXPECT_NE(written.find("{\"op\":\"CreateSurfaceFromFile\",\"file\":\"splash.bmp\""), std::string::npos);
}

// ---------------------------------------------------------------- bad input

using WineBadInput = WineRun;

TEST_F(WineBadInput, EachEndsWithOneLineAndTheStatusOfLinux) {
  // A copy of the pictures and sounds with a damaged backdrop.
  fs::path assets = work_ / "assets";
  fs::create_directories(assets);
  fs::path built = fs::path(exe_).parent_path();
  for (const auto& entry : fs::directory_iterator(built)) {
    std::string ext = entry.path().extension().string();
    if (ext == ".bmp" || ext == ".wav") fs::copy_file(entry.path(), assets / entry.path().filename());
  }
  fs::resize_file(assets / "background.bmp", 100);
  fs::path readOnly = work_ / "read-only";
  fs::create_directories(readOnly);
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
  // Root writes into a read-only folder on Linux, and so does Wine on its behalf.
  const bool permissionsHold = geteuid() != 0;

  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::string named;  // a part of the one line
  };
  const std::string shotIn = "--screenshot";
  const std::vector<Case> cases = {
      {"a missing asset folder",
       {"--headless", "--frames", "5", "--assets", (work_ / "none").string()},
       1,
       "none"},
      {"a damaged picture",
       {"--headless", "--frames", "1300", "--assets", assets.string()},
       1,
       "background.bmp"},
      {"a name Windows keeps for the console",
       {"--headless", "--frames", "2", shotIn, "1:" + (work_ / "con.png").string()},
       1,
       "con.png"},
      {"a capture into a name Windows keeps for the console",
       {"--headless", "--frames", "6", "--capture", "5:" + (work_ / "con").string()},
       1,
       "con: Invalid argument"},
      {"a drive that is not there", {"--headless", "--frames", "2", shotIn, "1:a:b.png"}, 1, "a:b.png"},
      {"a folder that is not there",
       {"--headless", "--frames", "2", shotIn, "1:" + (work_ / "no" / "s.png").string()},
       1,
       "s.png"},
      {"a read-only folder",
       {"--headless", "--frames", "2", shotIn, "1:" + (readOnly / "s.png").string()},
       1,
       "s.png"},
      {"a malformed number", {"--headless", "--frames", "nine"}, 2, "nine"},
      {"an unknown option", {"--headless", "--bogus"}, 2, "--bogus"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (std::string(c.what) == "a read-only folder" && !permissionsHold) continue;
    ChildResult result = RunWindows(c.args);
    EXPECT_EQ(result.status, c.status) << result.stderrText;
    std::vector<std::string> lines = ProgramLines(result);
    ASSERT_EQ(lines.size(), 1U) << result.stderrText;
    EXPECT_NE(lines[0].find(c.named), std::string::npos) << lines[0];
    EXPECT_FALSE(fs::exists(work_ / "con.png.partial"));
  }
}

TEST_F(WineBadInput, ADamagedFontEndsWithOneLineNamingIt) {
  // stb_truetype trusts the font's offsets: a table past the file's end crashed the program,
  // a file cut short drew no text and said nothing. The program copied with its files, its
  // fonts damaged (each face, so whichever the run opens first).
  const fs::path original = exe_, built = original.parent_path();
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    const char* reason;
  };
  // A table's offset in the directory moved past the file's end.
  const auto pastTheEnd = [](const char* tag) {
    return [tag](std::string& font) {
      const std::size_t record = font.find(tag);
      ASSERT_LT(record, 12 + 16 * 32U) << tag;
      for (std::size_t i = record + 8; i < record + 12; ++i) font[i] = '\x7f';
    };
  };
  const std::vector<Case> cases = {
      {"a font cut short", [](std::string& font) { font.resize(font.size() / 2); },
       "runs past the file's end"},
      {"cmap past the end", pastTheEnd("cmap"), "the cmap table runs past the file's end"},
      {"head past the end", pastTheEnd("head"), "the head table runs past the file's end"},
      {"loca past the end", pastTheEnd("loca"), "the loca table runs past the file's end"},
      {"hmtx past the end", pastTheEnd("hmtx"), "the hmtx table runs past the file's end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path program = work_ / "program";
    fs::remove_all(program);
    fs::create_directories(program / "fonts");
    fs::copy_file(original, program / "stackel.exe");
    for (const auto& entry : fs::directory_iterator(built)) {
      const std::string ext = entry.path().extension().string();
      if (ext == ".bmp" || ext == ".wav") fs::copy_file(entry.path(), program / entry.path().filename());
    }
    for (const auto& entry : fs::directory_iterator(built / "fonts")) {
      std::string font = ReadFile(entry.path());
      c.damage(font);
      std::ofstream(program / "fonts" / entry.path().filename(), std::ios::binary) << font;
    }
    exe_ = (program / "stackel.exe").string();
    ChildResult result = RunWindows({"--headless", "--frames", "1300"});
    EXPECT_EQ(result.status, 1) << result.stderrText;
    std::vector<std::string> lines = ProgramLines(result);
    ASSERT_EQ(lines.size(), 1U) << result.stderrText;
    EXPECT_NE(lines[0].find(".ttf: "), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
  }
}

// ---------------------------------------------------------------- the window

// A virtual X server with a window manager, for the window runs.
class WineWindow : public WineRun {
 protected:
  void SetUp() override {
    WineRun::SetUp();
    if (HasFatalFailure()) return;
    // A Wine prefix of its own: the prefix's desktop belongs to the display its first program
    // found, and the headless runs beside this one find none.
    prefix_ += prefixSuffix_;
    display_ = std::make_unique<VirtualDisplay>(screenW_, screenH_, work_);
    ASSERT_FALSE(display_->Name().empty()) << "Xvfb did not start";
    // Every Wine run of this test on the display, the headless ones too: they share the
    // prefix's desktop.
    setenv("DISPLAY", display_->Name().c_str(), 1);
  }

  void TearDown() override {
    // The prefix's server outlives its programs for a few seconds, and with it the key state it
    // saw on this display (an Alt+F4 whose Alt release never reached a window): the next test
    // starts a server of its own.
    if (!prefix_.empty()) {
      pid_t server = Spawn({"wineserver", "-k"}, {"WINEPREFIX=" + prefix_});
      if (server > 0) WaitExit(server, 30s);
    }
    unsetenv("DISPLAY");
    display_.reset();
  }

  std::string Tool(const std::vector<std::string>& args) { return display_->Tool(args); }

  // The whole screen of the virtual X server.
  Rgb CaptureScreen() {
    fs::path raw = work_ / "screen.rgb";
    Tool({"import", "-window", "root", "-depth", "8", "rgb:" + raw.string()});
    return FromRgbBytes(ReadFile(raw), kScreenW, kScreenH);
  }

  // What the window with the caption "Form1" shows, or nothing before it is there.
  Rgb CaptureWindow(int scale = 1) {
    std::string ids = Tool({"xdotool", "search", "--name", "^Form1$"});
    if (ids.empty()) return {};
    window_ = ids.substr(0, ids.find('\n'));
    fs::path raw = work_ / "window.rgb";
    Tool({"import", "-window", window_, "-depth", "8", "rgb:" + raw.string()});
    return FromRgbBytes(ReadFile(raw), kPictureW * scale, kPictureH * scale);
  }

  // Waits until the window shows `picture` (all but one in a hundred of its pixels); whether it
  // came, with the share last seen in `share`.
  bool WaitForWindowShowing(const Rgb& picture, std::chrono::seconds timeout, double& share) {
    return WaitUntil(
        [&] {
          share = ShareEqual(CaptureWindow(), picture);
          return share > 0.99;
        },
        timeout);
  }

  // Flips of a headless Windows run, the same pictures as the window's (the same glyphs).
  Rgb Headless(const std::vector<std::string>& extra, int flip) {
    fs::path shot = work_ / ("headless" + std::to_string(flip) + ".png");
    std::vector<std::string> args{"--headless", "--frames", std::to_string(flip), "--screenshot",
                                  std::to_string(flip) + ":" + shot.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    ChildResult result = RunWindows(args);
    EXPECT_EQ(result.status, 0) << result.stderrText;
    return ReadPng(shot.string());
  }

  // A window run at 600 Hz, where the title screen lasts two seconds, writing `trace` (and its
  // standard error beside it, .err): its process once the scene runs and its window is found,
  // or -1, with the failure said, when either never comes.
  pid_t StartInTheScene(const fs::path& trace) {
    fs::path err = trace;
    err.replace_extension(".err");
    const pid_t run = StartWindows({"--window", "--refresh", "600", "--trace", trace.string()}, {}, err);
    if (run <= 0) {
      ADD_FAILURE() << "the run did not start";
      return -1;
    }
    if (!WaitUntil([&] { return ReadFile(trace).find("\"op\":\"DoEvents\"") != std::string::npos; }, 60s)) {
      ADD_FAILURE() << "the scene never ran";
      return -1;
    }
    if (Empty(CaptureWindow()) && window_.empty()) {
      ADD_FAILURE() << "no window named Form1";
      return -1;
    }
    return run;
  }

  std::unique_ptr<VirtualDisplay> display_;
  std::string window_;
  // The virtual screen, and the Wine prefix's name after the headless runs' one.
  int screenW_ = kScreenW, screenH_ = kScreenH;
  std::string prefixSuffix_ = "-x11";
};

TEST_F(WineWindow, ShowsTheTitleAndTheSceneTakesAClickTheXrayAndTheSpaceBar) {
  // At 600 Hz the title screen lasts two seconds.
  const std::vector<std::string> fast = {"--refresh", "600"};
  Rgb title = Headless(fast, 100);
  ASSERT_FALSE(Empty(title));

  fs::path trace = work_ / "window.jsonl";
  fs::path err = work_ / "window.err";
  std::vector<std::string> args{"--window", "--trace", trace.string()};
  args.insert(args.end(), fast.begin(), fast.end());
  // No sound device: Wine's drivers off, so the run is silent and says so.
  pid_t run = StartWindows(
      args, {"DISPLAY=" + display_->Name(), "WINEDLLOVERRIDES=winealsa.drv,winepulse.drv,wineoss.drv=d"},
      err);
  ASSERT_GT(run, 0);

  double asTitle = 0;
  EXPECT_TRUE(WaitForWindowShowing(title, 60s, asTitle))
      << "the window never showed the title screen; last share " << asTitle;
  EXPECT_EQ(Tool({"xdotool", "getwindowname", window_}), "Form1\n");

  ASSERT_TRUE(
      WaitUntil([&] { return ReadFile(trace).find("\"op\":\"DoEvents\"") != std::string::npos; }, 60s));
  // A click on the middle of her bikini bottoms, through the window's own pixels.
  const stackel::PixelRect& target = stackel::kBikiniBottomsRegion;
  int x = stackel::kBabePlace.left + (target.left + target.right) / 2;
  int y = stackel::kBabePlace.top + (target.top + target.bottom) / 2;
  Tool({"xdotool", "mousemove", "--window", window_, std::to_string(x), std::to_string(y), "click", "1"});
  const std::optional<TraceWithHit> clicked = WaitForHitOnTheBabe(trace, 30s);
  ASSERT_TRUE(clicked) << "no hit on the babe";
  EXPECT_NE(
      clicked->trace.find("{\"op\":\"Click\",\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y)),
      std::string::npos);
  EXPECT_EQ(clicked->hit.after, clicked->hit.before - 1);

  // The scene: its backdrop, rocks and sign stand as the headless scene drew them.
  Rgb scene = Headless(fast, 1300);
  double asScene = ShareEqual(CaptureWindow(), scene);
  EXPECT_GT(asScene, 0.6);
  EXPECT_LT(ShareEqual(CaptureWindow(), title), 0.5);

  // Paused, the picture holds; X turns the x-ray on over it and off again.
  Tool({"xdotool", "key", "--window", window_, "p"});
  std::this_thread::sleep_for(500ms);
  Rgb held = CaptureWindow();
  Tool({"xdotool", "key", "--window", window_, "x"});
  std::this_thread::sleep_for(500ms);
  Rgb xray = CaptureWindow();
  Tool({"xdotool", "key", "--window", window_, "x"});
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(ShareEqual(CaptureWindow(), held), 1.0) << "the pause did not hold, or the x-ray stayed";
  double xrayShare = ShareEqual(xray, held);
  EXPECT_LT(xrayShare, 0.9) << "the x-ray changed too little of the picture";
  EXPECT_GT(xrayShare, 0.2);
  Tool({"xdotool", "key", "--window", window_, "p"});

  Tool({"xdotool", "key", "--window", window_, "space"});
  EXPECT_EQ(WaitExit(run, 60s), 0);
  const std::string written = ReadFile(trace);
  EXPECT_NE(written.find("{\"op\":\"KeyPress\",\"code\":32}"), std::string::npos);
  EXPECT_NE(written.find("{\"op\":\"End\",\"code\":0}"), std::string::npos);
  ChildResult said;
  said.stderrText = ReadFile(err);
  std::vector<std::string> lines = ProgramLines(said);
  ASSERT_EQ(lines.size(), 1U) << said.stderrText;
  EXPECT_NE(lines[0].find("no sound device"), std::string::npos) << lines[0];
}

// The share of picture pixels shown scale times as large, from (left, top) on, in all of
// their scale x scale pixels as drawn.
double ShareShownAt(const Rgb& shown, const Rgb& picture, int scale, int left, int top) {
  if (Empty(shown) || Empty(picture)) return 0;
  int same = 0;
  for (int y = 0; y < kPictureH; ++y) {
    for (int x = 0; x < kPictureW; ++x) {
      bool all = true;
      for (int d = 0; d < scale * scale; ++d) {
        all = all && shown.At(left + scale * x + d % scale, top + scale * y + d / scale) == picture.At(x, y);
      }
      same += all ? 1 : 0;
    }
  }
  return static_cast<double>(same) / (kPictureW * kPictureH);
}

// Full screen: twice as large between the bars above and below.
double ShareShownScaled(const Rgb& screen, const Rgb& picture) {
  return ShareShownAt(screen, picture, kScale, 0, kBarH);
}

// And whether every pixel of the bars is black.

bool BarsBlack(const Rgb& screen) {
  for (int y = 0; y < kScreenH; y += (y == kBarH - 1 ? kPictureH * kScale + 1 : 1)) {
    for (int x = 0; x < kScreenW; ++x) {
      if (screen.At(x, y) != 0) return false;
    }
  }
  return true;
}

TEST_F(WineWindow, FillsTheScreenScaledTwiceAltEnterGivesAWindowAndAltF4Ends) {
  // At 60 Hz the title screen holds still for twenty seconds.
  Rgb title = Headless({}, 100);
  ASSERT_FALSE(Empty(title));
  fs::path trace = work_ / "full.jsonl";
  pid_t run = StartWindows({"--trace", trace.string()}, {}, work_ / "full.err");
  ASSERT_GT(run, 0);
  double shown = 0;
  EXPECT_TRUE(WaitUntil(
      [&] {
        Rgb screen = CaptureScreen();
        shown = ShareShownScaled(screen, title);
        return shown > 0.99 && BarsBlack(screen);
      },
      60s))
      << "the title screen never filled the screen scaled twice; last share " << shown;

  ASSERT_FALSE(Empty(CaptureWindow()) && window_.empty());
  Tool({"xdotool", "key", "--window", window_, "alt+Return"});
  double same = 0;
  EXPECT_TRUE(WaitForWindowShowing(title, 30s, same))
      << "Alt+Enter never gave a window of the picture's size; last share " << same;

  auto asked = std::chrono::steady_clock::now();
  Tool({"xdotool", "key", "--window", window_, "alt+F4"});
  EXPECT_EQ(WaitExit(run, 10s), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 3s);
  const std::string written = ReadFile(trace);
  EXPECT_EQ(written.find("\"op\":\"KeyPress\""), std::string::npos)
      << "Alt+Enter or Alt+F4 reached the program";
  EXPECT_NE(written.find("{\"op\":\"End\",\"code\":0}"), std::string::npos);
}

// Escape leaves full screen for a window, and a second Escape leaves it a window.
TEST_F(WineWindow, EscapeLeavesFullScreen) {
  Rgb title = Headless({}, 100);
  ASSERT_FALSE(Empty(title));
  pid_t run = StartWindows({}, {}, work_ / "escape.err");
  ASSERT_GT(run, 0);
  EXPECT_TRUE(WaitUntil([&] { return ShareShownScaled(CaptureScreen(), title) > 0.99; }, 60s))
      << "the title screen never filled the screen";
  ASSERT_FALSE(Empty(CaptureWindow()) && window_.empty());
  for (int press = 1; press <= 2; ++press) {
    Tool({"xdotool", "key", "--window", window_, "Escape"});
    double same = 0;
    EXPECT_TRUE(WaitForWindowShowing(title, 30s, same))
        << "Escape " << press << " did not leave a window of the picture's size; last share " << same;
    std::this_thread::sleep_for(500ms);
  }
  Tool({"xdotool", "key", "--window", window_, "alt+F4"});
  EXPECT_EQ(WaitExit(run, 10s), 0);
}

// The step view's keys as on the desktop: the arrows go call by call as . and , do, Home and
// End to the first call and the last; none of them reaches the program, which hears only the
// characters typed.
TEST_F(WineWindow, TheStepViewsArrowsHomeAndEndMoveThroughTheCalls) {
  fs::path trace = work_ / "step.jsonl";
  const pid_t run = StartInTheScene(trace);
  ASSERT_GT(run, 0);
  auto press = [&](const std::string& key) {
    Tool({"xdotool", "key", "--window", window_, key});
    std::this_thread::sleep_for(700ms);
    return CaptureWindow();
  };
  const Rgb first = press("c");
  const Rgb second = press("Right");
  EXPECT_LT(ShareEqual(second, first), 1.0) << "Right did not go on a call";
  EXPECT_EQ(ShareEqual(press("Left"), first), 1.0) << "Left did not go back a call";
  EXPECT_EQ(ShareEqual(press("period"), second), 1.0) << ". and Right went to different calls";
  EXPECT_EQ(ShareEqual(press("comma"), first), 1.0) << ", and Left went to different calls";
  const Rgb last = press("End");
  EXPECT_LT(ShareEqual(last, first), 1.0) << "End stayed at the first call";
  EXPECT_LT(ShareEqual(last, second), 1.0) << "End stayed at the second call";
  EXPECT_EQ(ShareEqual(press("Home"), first), 1.0) << "Home did not go back to the first call";
  EXPECT_EQ(ShareEqual(press("End"), last), 1.0) << "End went elsewhere the second time";
  press("c");
  press("p");
  Tool({"xdotool", "key", "--window", window_, "space"});
  EXPECT_EQ(WaitExit(run, 60s), 0);
  // The characters typed, in order: c . , c p and the space bar.
  std::vector<std::string> codes;
  std::istringstream lines(ReadFile(trace));
  for (std::string line; std::getline(lines, line);) {
    if (line.find("\"op\":\"KeyPress\"") != std::string::npos) codes.push_back(line);
  }
  std::vector<std::string> typed;
  for (int code : {99, 46, 44, 99, 112, 32}) {
    typed.push_back("{\"op\":\"KeyPress\",\"code\":" + std::to_string(code) + "}");
  }
  EXPECT_EQ(codes, typed);
}

// Paused, the strip along the bottom is the kept flips: a click on its left end shows the
// oldest one kept (the first after the title's pictures were let go), drawn again from its
// record as the run's own replay draws that flip, and a click on its right end the flip the
// pause holds; neither click reaches the program.
TEST_F(WineWindow, AClickOnThePausedTimelineShowsTheFlipUnderIt) {
  fs::path trace = work_ / "timeline.jsonl";
  const pid_t run = StartInTheScene(trace);
  ASSERT_GT(run, 0);
  // A second of the scene in the history, then the pause.
  std::this_thread::sleep_for(1s);
  Tool({"xdotool", "key", "--window", window_, "p"});
  std::this_thread::sleep_for(700ms);
  const Rgb held = CaptureWindow();
  const int stripY = (stackel::views::kTimelineArea.top + stackel::views::kTimelineArea.bottom) / 2;
  auto clickAt = [&](int x) {
    Tool({"xdotool", "mousemove", "--window", window_, std::to_string(x), std::to_string(stripY), "click",
          "1"});
    std::this_thread::sleep_for(700ms);
    return CaptureWindow();
  };
  const Rgb oldest = clickAt(2);
  const Rgb newest = clickAt(kPictureW - 1);
  Tool({"xdotool", "key", "--window", window_, "p"});
  Tool({"xdotool", "key", "--window", window_, "space"});
  ASSERT_EQ(WaitExit(run, 60s), 0);

  // The oldest flip kept, from the trace: the one after the title's last release.
  int flips = 0, oldestFlip = 0;
  bool paused = false;
  for (const stackel::testing::TraceRecord& r : stackel::testing::ReadTrace(trace.string())) {
    if (r.op() == "Flip") ++flips;
    if (r.op() == "KeyPress" && r.Int("code") == 'p') paused = true;
    if (r.op() == "Release" && !paused) oldestFlip = flips + 1;
    EXPECT_NE(r.op(), "Click") << "a click on the timeline reached the program";
  }
  ASSERT_GT(oldestFlip, 1);
  fs::path shot = work_ / "oldest.png";
  ChildResult replay = RunWindows({"--headless", "--replay", trace.string(), "--screenshot",
                                   std::to_string(oldestFlip) + ":" + shot.string()});
  ASSERT_EQ(replay.status, 0) << replay.stderrText;
  const Rgb drawn = ReadPng(shot.string());

  const int above = stackel::views::kTimelineArea.top;
  EXPECT_LT(ShareEqualAbove(held, drawn, above), 1.0) << "the flip held and the oldest kept look the same";
  EXPECT_EQ(ShareEqualAbove(oldest, drawn, above), 1.0)
      << "the click on the left end did not show flip " << oldestFlip;
  EXPECT_EQ(ShareEqualAbove(newest, held, above), 1.0)
      << "the click on the right end did not show the flip held";
  EXPECT_LT(ShareEqual(oldest, newest), 1.0) << "the strip shows the same in both";
}

// The 16-bit samples of raw sound bytes beyond a whisper.
std::size_t LoudSamples(const std::string& bytes) {
  std::size_t loud = 0;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    auto sample = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                            (static_cast<std::uint8_t>(bytes[i + 1]) << 8));
    loud += sample > 64 || sample < -64;
  }
  return loud;
}

// With a sound device (a PulseAudio server of the test's own with a sink that plays nothing,
// which Wine's driver offers as a waveOut device), the mix goes out through waveOut: what
// reaches the sink is the title music, not silence, and the run says nothing of a device. M
// silences it and M again gives it back.
TEST_F(WineWindow, PlaysItsSoundThroughWaveOut) {
  const fs::path runtime = work_ / "run", home = work_ / "home";
  fs::create_directories(runtime);
  fs::create_directories(home);
  const std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + runtime.string(), "HOME=" + home.string()};
  pid_t pulse = Spawn({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "-L",
                       "module-null-sink sink_name=quiet", "-L", "module-native-protocol-unix"},
                      env, (work_ / "pulse.log").string());
  ASSERT_GT(pulse, 0);
  auto serverUp = [&] {
    pid_t info = Spawn({"pactl", "info"}, env);
    return info > 0 && WaitExit(info, 10s) == 0;
  };
  ASSERT_TRUE(WaitUntil(serverUp, 15s)) << ReadFile(work_ / "pulse.log");

  fs::path trace = work_ / "sound.jsonl", err = work_ / "sound.err";
  // At 60 Hz the title music plays for twenty seconds, through every recording below.
  pid_t run = StartWindows({"--window", "--trace", trace.string()}, env, err);
  ASSERT_GT(run, 0);
  ASSERT_TRUE(WaitUntil([&] { return ReadFile(trace).find("\"op\":\"Play\"") != std::string::npos; }, 60s));
  constexpr std::uintmax_t kSecondOfSound = 44100 * 4;
  std::this_thread::sleep_for(500ms);
  // A second of what the sink is given (the recorder takes a moment to start).
  int seconds = 0;
  auto recordSecond = [&] {
    fs::path heard = work_ / ("heard" + std::to_string(++seconds) + ".raw");
    pid_t record = Spawn({"parec", "-d", "quiet.monitor", "--format=s16le", "--channels=2", "--rate=44100"},
                         env, heard.string());
    WaitUntil(
        [&] {
          std::error_code error;
          return fs::file_size(heard, error) >= kSecondOfSound;
        },
        15s);
    kill(record, SIGTERM);
    WaitExit(record, 5s);
    return ReadFile(heard);
  };
  const std::string bytes = recordSecond();
  const std::size_t loud = LoudSamples(bytes);
  EXPECT_GE(bytes.size(), kSecondOfSound) << "the sink took less than a second in 15";
  EXPECT_GT(loud, bytes.size() / 2 / 4) << "what the sink took was all but silent";

  // M: what is heard goes off, while the program's mix goes on.
  ASSERT_FALSE(Empty(CaptureWindow()) && window_.empty());
  Tool({"xdotool", "key", "--window", window_, "m"});
  std::this_thread::sleep_for(500ms);
  const std::string muted = recordSecond();
  EXPECT_GE(muted.size(), kSecondOfSound) << "the sink took less than a second in 15";
  EXPECT_LT(LoudSamples(muted), muted.size() / 2 / 100) << "M did not mute the sound";
  Tool({"xdotool", "key", "--window", window_, "m"});
  std::this_thread::sleep_for(500ms);
  const std::string heard = recordSecond();
  EXPECT_GT(LoudSamples(heard), heard.size() / 2 / 4) << "M again did not give the sound back";

  // The space bar waits for the scene's first messages and the goodbye lasts up to 2000 flips: at
  // 60 Hz most of a minute, more on a loaded machine, so the wait lasts while the run writes.
  Tool({"xdotool", "key", "--window", window_, "space"});
  EXPECT_EQ(WaitExitWhileWriting(run, trace, 10s), 0);
  EXPECT_EQ(ReadFile(err).find("stackel:"), std::string::npos) << ReadFile(err);
  kill(pulse, SIGTERM);
  WaitExit(pulse, 5s);
}

// On a screen scaled to 200 % (Wine's 192 dots an inch), the program aware of the scale opens
// a window twice the picture's size and shows each picture pixel as 2 x 2 window pixels, sharp.
class WineScaledWindow : public WineWindow {
 protected:
  void SetUp() override {
    screenW_ = 2560;
    screenH_ = 2048;
    prefixSuffix_ = "-dpi192";
    WineWindow::SetUp();
  }
};

TEST_F(WineScaledWindow, ShowsThePictureTwiceAsLargeInAWindowTwiceAsLarge) {
  // The prefix's screen scale, as the system's settings give it.
  pid_t reg = Spawn({wineRun_, prefix_, "reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t",
                     "REG_DWORD", "/d", "192", "/f"});
  ASSERT_EQ(WaitExit(reg, 60s), 0);
  Rgb title = Headless({}, 100);
  ASSERT_FALSE(Empty(title));
  pid_t run = StartWindows({"--window"}, {}, work_ / "scaled.err");
  ASSERT_GT(run, 0);
  double shown = 0;
  EXPECT_TRUE(WaitUntil(
      [&] {
        shown = ShareShownAt(CaptureWindow(2), title, 2, 0, 0);
        return shown > 0.99;
      },
      60s))
      << "the window never showed the title screen twice as large; last share " << shown;
  kill(run, SIGINT);
  EXPECT_EQ(WaitExit(run, 10s), 0);
}

// A console's Ctrl+C (Wine turns SIGINT into it) ends a run through its shutdown.
TEST_F(WineHeadless, CtrlCEndsTheRunThroughItsShutdownWithStatusZero) {
  fs::path trace = work_ / "interrupted.jsonl";
  pid_t run = StartWindows({"--headless", "--refresh", "60", "--frames", "100000", "--trace", trace.string()},
                           {}, work_ / "interrupted.err");
  ASSERT_GT(run, 0);
  // In its loop once its first flip is written, a few kilobytes in; only that start is read,
  // since a whole read can last as long as the run (ReadFileStart).
  ASSERT_TRUE(WaitUntil(
      [&] { return ReadFileStart(trace, 64 * 1024).find("\"op\":\"Flip\"") != std::string::npos; }, 30s));
  ASSERT_TRUE(StillRunning(run)) << "the run was over before its Ctrl+C was sent";
  kill(run, SIGINT);
  EXPECT_EQ(WaitExit(run, 10s), 0);
  const std::string written = ReadFile(trace);
  EXPECT_NE(written.find("{\"op\":\"End\",\"code\":0}"), std::string::npos);
  EXPECT_EQ(written.find("\"n\":100000"), std::string::npos) << "the run was not cut short";
}

}  // namespace
