// The frame's drawing calls: the replay of a frame's calls ends on the frame itself, pixel for
// pixel, for every frame of a run, and gives the same picture for a call whether it is
// reached going forwards, backwards or by a jump; every call site names a line of the
// program that makes that call; the step view's keys move through the calls and edit them,
// and with its clicks leave the program's trace as it was but for their KeyPress records; --capture writes a
// picture for every call and a listing that quotes the lines, and refuses a malformed or late flip.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "command_line.h"
#include "core/form1.h"
#include "platform/backends/headless/headless_backend.h"
#include "platform/engine/runtime.h"
#include "platform/views/frame_replay.h"
#include "platform/views/frame_views.h"
#include "platform/views/program_sources.h"
#include "support/child_process.h"
#include "support/fixture_assets.h"
#include "support/trace_reader.h"

namespace stackel {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> SourceLines(const std::string& file) {
  std::ifstream in(std::string(STACKEL_SOURCE_DIR) + "/" + file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// What a call of each kind looks like in the program's code.
const char* CallInCode(DrawCall::Kind kind) {
  switch (kind) {
    case DrawCall::Kind::Blit:
      return "->Blt(";
    case DrawCall::Kind::Fill:
      return "->BltColorFill(";
    case DrawCall::Kind::Text:
      return "->DrawText(";
  }
  return "";
}

// The headless backend, replaying every frame's calls before it is shown.
class ReplayingBackend : public HeadlessBackend {
 public:
  ReplayingBackend(const Options& options, std::set<int> walked)
      : HeadlessBackend(options), walked_(walked) {}

  void Present(const Image& frame, int flipNumber, const FrameRecord& record) override {
    FrameReplay replay(record, frame.width, frame.height, text_);
    const std::size_t count = replay.CallCount();
    EXPECT_GT(count, 0u) << "flip " << flipNumber;
    EXPECT_TRUE(replay.After(count).pixels == frame.pixels) << "flip " << flipNumber << ": the last call";
    if (flipNumber == 1) {
      EXPECT_TRUE(record.start.has_value()) << "the first frame starts on a blank buffer";
    }
    if (walked_.contains(flipNumber)) Walk(replay, flipNumber);
    for (const DrawCall& call : record.calls) sites_[{call.site.file, call.site.line}] = call.kind;
    ++frames_;
    HeadlessBackend::Present(frame, flipNumber, record);
  }

  int Frames() const { return frames_; }
  const std::map<std::pair<std::string, unsigned>, DrawCall::Kind>& Sites() const { return sites_; }

 private:
  // Forwards one call at a time, then backwards, then by jumps: the same pictures each way.
  static void Walk(FrameReplay& replay, int flipNumber) {
    std::vector<Image> forwards;
    for (std::size_t k = 0; k <= replay.CallCount(); ++k) forwards.push_back(replay.After(k));
    for (std::size_t k = replay.CallCount() + 1; k-- > 0;) {
      EXPECT_TRUE(replay.After(k).pixels == forwards[k].pixels) << "flip " << flipNumber << ", back to " << k;
    }
    for (std::size_t k : {replay.CallCount(), std::size_t{2}, replay.CallCount() - 1, std::size_t{0}}) {
      EXPECT_TRUE(replay.After(k).pixels == forwards[k].pixels) << "flip " << flipNumber << ", jump to " << k;
    }
    // Each call after the first full fill changes something the picture before it lacked.
    for (std::size_t k = 1; k < replay.CallCount(); ++k) {
      EXPECT_FALSE(forwards[k + 1].pixels == forwards[k].pixels)
          << "flip " << flipNumber << ", call " << k + 1;
    }
  }

  std::set<int> walked_;
  TextRenderer text_;
  int frames_ = 0;
  std::map<std::pair<std::string, unsigned>, DrawCall::Kind> sites_;
};

TEST(FrameReplay, EveryFrameOfARunIsItsCallsDrawnAgainAndEverySiteIsADrawingLine) {
  Options options;
  options.headless = true;
  options.seed = 7;
  options.frames = 1700;
  options.assetDir = STACKEL_BINARY_DIR;
  // Clicks on her bikini bottoms take the ball to other depths in the order.
  options.clicks = {{1400, 235, 345}, {1500, 235, 345}, {1600, 235, 334}};
  ReplayingBackend backend(options, {1, 2, 1300, 1650});
  Runtime runtime(backend, options);
  Form1 form(runtime);
  runtime.SetWindow(&form);
  try {
    form.Form_Load();
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.code, 0);
  }
  EXPECT_EQ(backend.Frames(), 1700);

  std::set<std::string> files;
  for (const auto& [site, kind] : backend.Sites()) {
    const auto& [file, line] = site;
    files.insert(file);
    ASSERT_TRUE(file.starts_with("src/")) << file;
    const std::vector<std::string> lines = SourceLines(file);
    ASSERT_GE(lines.size(), line) << file << ":" << line;
    EXPECT_NE(lines[line - 1].find(CallInCode(kind)), std::string::npos) << file << ":" << line;
    EXPECT_EQ(ProgramSourceLine(file, line), lines[line - 1]) << file << ":" << line;
  }
  // The scene's layers, the clear, the title picture and the texts of both.
  EXPECT_EQ(files, (std::set<std::string>{"src/render/compositor.cpp", "src/render/screen_text.h",
                                          "src/render/title_screens.cpp"}));
  EXPECT_GE(backend.Sites().size(), 8u);
}

struct PngSize {
  int width = 0, height = 0;
};
PngSize ReadPngSize(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return {};
  PngSize size{static_cast<int>(image.width), static_cast<int>(image.height)};
  png_image_free(&image);
  return size;
}

std::string Unescaped(const std::string& json) {
  std::string text;
  for (std::size_t i = 0; i < json.size(); ++i) {
    if (json[i] == '\\' && i + 1 < json.size()) ++i;
    text += json[i];
  }
  return text;
}

TEST(Capture, WritesAPictureForEveryCallAndAListingThatQuotesItsLines) {
  testing::TempDir dir;
  const std::string capture = (dir.path / "frame").string();
  const testing::ChildResult run =
      testing::RunChild(STACKEL_EXECUTABLE,
                        {"--headless", "--seed", "7", "--frames", "1300", "--assets", STACKEL_BINARY_DIR,
                         "--capture", "1300:" + capture},
                        dir.File("stderr.txt"));
  ASSERT_EQ(run.status, 0) << run.stderrText;

  std::ifstream in(capture + "/calls.json");
  const std::regex callLine(
      R"re(^  \{"n": (\d+), "picture": "(\d+\.png)", "call": "(\w+)", .*"file": "([^"]+)", "line": (\d+), "code": "(.*)", "from": (null|\{"file": "[^"]+", "line": \d+, "text": "(.*)"\})\},?$)re");
  std::vector<std::string> calls;
  std::size_t listed = 0;
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (!std::regex_match(line, m, callLine)) continue;
    ++listed;
    EXPECT_EQ(std::stoul(m[1]), listed);
    EXPECT_EQ(m[2].str(), (listed < 10 ? "0" : "") + std::to_string(listed) + ".png");
    calls.push_back(m[3]);
    // The calls that helpers make name the program's line that called them: the ball's the
    // `if (Stackel == N)` that placed it, the HUD's texts the lines that draw them.
    if (line.find("ball") != std::string::npos) {
      EXPECT_TRUE(std::regex_match(Unescaped(m[8]), std::regex(R"(if \(Stackel == \d\) blitBall\(\);)")))
          << line;
    } else if (m[3] == "DrawText") {
      EXPECT_TRUE(Unescaped(m[8]).starts_with("Draw(*this, k")) << line;
    } else {
      EXPECT_EQ(m[7], "null") << line;
    }
    const std::vector<std::string> lines = SourceLines(m[4]);
    const auto number = std::stoul(m[5]);
    ASSERT_LE(number, lines.size()) << line;
    EXPECT_NE(lines[number - 1].find(Unescaped(m[6])), std::string::npos) << line;
    EXPECT_FALSE(m[6].str().empty()) << line;
    const PngSize size = ReadPngSize(capture + "/" + m[2].str());
    EXPECT_EQ(size.width, 640) << m[2];
    EXPECT_EQ(size.height, 480) << m[2];
  }
  // The clear left by the frame before, the backdrop, the rocks, the sign, the ball and the
  // babe in the order Stackel gives them, and the HUD's three texts.
  EXPECT_EQ(calls, (std::vector<std::string>{"BltColorFill", "Blt", "Blt", "Blt", "Blt", "Blt", "DrawText",
                                             "DrawText", "DrawText"}));
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(capture))
    files += entry.path().extension() == ".png" ? 1 : 0;
  EXPECT_EQ(files, listed);
}

TEST(Capture, AMalformedOrLateFlipOrAFolderNamedTwiceIsAUsageError) {
  const std::vector<std::vector<std::string>> refused = {
      {"--capture", "1300"},
      {"--capture", "x:dir"},
      {"--capture", "0:dir"},
      {"--capture", "5:"},
      {"--capture", "-1:dir"},
      {"--frames", "1300", "--capture", "1301:dir"},
      {"--capture", "5:a", "--capture", "6:b"},
      {"--trace", "out/t", "--capture", "5:./out//t"},
  };
  for (std::vector<std::string> args : refused) {
    args.insert(args.begin(), "--headless");
    std::string joined;
    for (const auto& arg : args) joined += arg + " ";
    EXPECT_THROW(ParseOptions(args), UsageError) << joined;
  }
  EXPECT_THROW(ParseOptions({"--capture", "5:dir"}), UsageError) << "without --headless";
  // A flip out of range is told in one set of words, whichever number it is.
  for (const char* flip : {"0", "-1", "2147483648"}) {
    try {
      ParseOptions({"--headless", "--capture", std::string(flip) + ":dir"});
      ADD_FAILURE() << flip;
    } catch (const UsageError& error) {
      EXPECT_EQ(std::string(error.what()),
                "--capture takes a whole number from 1 to 2147483647, not '" + std::string(flip) + "'");
    }
  }
  const Options o = ParseOptions({"--headless", "--frames", "1300", "--capture", "1300:a:b"});
  ASSERT_TRUE(o.capture.has_value());
  EXPECT_EQ(o.capture->flip, 1300);
  EXPECT_EQ(o.capture->dir, "a:b");
}

// A frame of three calls: a fill of all of it, a keyed blit and an opaque one.
struct SmallFrame {
  Image sprite{4, 4, 0x00FF00};
  FrameRecord record;
  Image frame{32, 24};
  SmallFrame() {
    sprite.At(1, 1) = 0xFF0000;
    record.blits.push_back({"sprite.bmp", &sprite, {2, 2, 6, 6}, {0, 0, 4, 4}, true, Pixel{0x00FF00}});
    record.blits.push_back({"sprite.bmp", &sprite, {10, 10, 18, 18}, {0, 0, 4, 4}, true, std::nullopt});
    DrawCall fill;
    fill.kind = DrawCall::Kind::Fill;
    fill.rect = {0, 0, 32, 24};
    fill.color = 0x402010;
    record.calls.push_back(fill);
    for (std::size_t i = 0; i < 2; ++i) {
      DrawCall blit;
      blit.blit = i;
      record.calls.push_back(blit);
    }
    TextRenderer text;
    frame = FrameReplay(record, 32, 24, text).After(3);
  }
};

TEST(StepView, ItsKeysMoveThroughTheCallsAndStopAtBothEnds) {
  SmallFrame small;
  TextRenderer text;
  views::StepView step;
  Image picture;
  using views::Key;
  EXPECT_FALSE(step.OnKey(views::ActionOf(Key::Period)))
      << "the stepping keys belong to the program while the view is off";
  EXPECT_FALSE(step.GoTo(1));
  struct Press {
    Key key;
    std::size_t shown;
  };
  const Press presses[] = {
      {Key::C, 0},    {Key::Period, 1}, {Key::Period, 2}, {Key::Period, 2}, {Key::Right, 2}, {Key::Comma, 1},
      {Key::Left, 0}, {Key::Comma, 0},  {Key::End, 2},    {Key::Home, 0},   {Key::End, 2},   {Key::C, 0},
  };
  for (const Press& press : presses) {
    const std::string_view name = views::RowOf(press.key).name;
    EXPECT_TRUE(step.OnKey(views::ActionOf(press.key))) << name;
    if (!step.On()) break;
    step.Follow(small.record);
    step.Draw(picture, small.frame, small.record, text);
    EXPECT_EQ(step.Shown(3), press.shown) << "after key " << name;
    EXPECT_EQ(picture.width, 32);
  }
  EXPECT_FALSE(step.On());
  EXPECT_FALSE(step.OnKey(views::ActionOf(Key::End)));
}

TEST(StepView, GoesToTheCallThePageAsksForUpToTheLast) {
  SmallFrame small;
  TextRenderer text;
  views::StepView step;
  Image picture;
  step.OnKey(views::KeyAction::StepView);
  step.Follow(small.record);
  for (const auto& [asked, shown] : {std::pair<std::size_t, std::size_t>{1, 1}, {0, 0}, {2, 2}, {7, 2}}) {
    EXPECT_TRUE(step.GoTo(asked));
    step.Draw(picture, small.frame, small.record, text);
    EXPECT_EQ(step.Shown(3), shown) << "asked for call " << asked;
  }
}

TEST(StepView, ItsEditKeysActOnTheCallShownAndFollowItWhereItMoves) {
  const SmallFrame small;
  TextRenderer text;
  Image picture;
  views::StepView step;
  EXPECT_FALSE(step.OnClick(3, 3)) << "a click is the program's while the view is off";
  // The key that types `character`, or End and Home.
  auto typing = [](int character) { return views::KeyTyping(character); };
  struct Press {
    views::Key key;
    std::size_t shown;
    std::vector<std::string> edits;
  };
  const std::vector<Press> presses = {
      {typing('c'), 0, {}},
      {views::Key::End, 2, {}},
      {typing('['), 1, {"move:3:2"}},
      {typing('['), 0, {"move:3:2", "move:3:1"}},
      {typing('['), 0, {"move:3:2", "move:3:1"}},  // the first place: nowhere earlier
      {typing(']'), 1, {"move:3:2", "move:3:1", "move:3:2"}},
      {typing(']'), 2, {}},  // back where it was recorded: no edit
      {typing(']'), 2, {}},
      {typing('o'), 2, {"off:3"}},
      {typing('K'), 2, {"off:3", "nokey:3"}},
      {typing('O'), 2, {"nokey:3"}},
      {views::Key::Home, 0, {"nokey:3"}},
      {typing('['), 0, {"nokey:3"}},
      {typing(']'), 1, {"nokey:3", "move:1:2"}},
      {typing('u'), 1, {}},
  };
  for (const Press& press : presses) {
    const std::string_view name = views::RowOf(press.key).name;
    EXPECT_TRUE(step.OnKey(views::ActionOf(press.key))) << name;
    step.Follow(small.record);
    step.Draw(picture, small.frame, small.record, text);
    EXPECT_EQ(step.Shown(3), press.shown) << "after key " << name;
    std::vector<std::string> edits;
    for (const FrameEdit& edit : step.Edits()) edits.push_back(EditText(edit));
    EXPECT_EQ(edits, press.edits) << "after key " << name;
  }
  EXPECT_TRUE(step.OnClick(3, 3));
  EXPECT_TRUE(step.OnKey(views::KeyAction::LeaveOut));
  // Another frame: the edits end; and the view's end ends them too.
  step.NewFrame();
  EXPECT_TRUE(step.Edits().empty());
  EXPECT_TRUE(step.OnKey(views::KeyAction::LeaveOut));
  EXPECT_TRUE(step.OnKey(views::KeyAction::StepView));
  EXPECT_TRUE(step.Edits().empty());
}

TEST(StepView, CPausesTheViewsAndLeavesThemPausedWhenItGoes) {
  using views::ActionOf;
  using views::Key;
  views::FrameViews views;
  EXPECT_TRUE(views.OnKey(ActionOf(Key::C)));
  EXPECT_TRUE(views.Paused());
  EXPECT_TRUE(views.Stepping());
  EXPECT_TRUE(views.OnKey(ActionOf(Key::Period)));
  EXPECT_TRUE(views.OnKey(ActionOf(Key::C)));
  EXPECT_FALSE(views.Stepping());
  EXPECT_TRUE(views.Paused()) << "P resumes, as after any pause";
  EXPECT_FALSE(views.OnKey(ActionOf(Key::Right))) << "an arrow means nothing with the step view off";
}

// The trace of a run without the KeyPress records.
std::vector<std::string> TraceWithoutKeys(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (line.find("\"op\":\"KeyPress\"") == std::string::npos) lines.push_back(line);
  }
  return lines;
}

TEST(StepView, TheStepKeysChangeNothingInTheTraceButTheirOwnKeyPresses) {
  testing::TempDir dir;
  auto run = [&](const std::string& name, std::vector<std::string> keys,
                 std::vector<std::string> clicks = {}) {
    std::vector<std::string> args = {"--headless",
                                     "--seed",
                                     "7",
                                     "--frames",
                                     "1400",
                                     "--assets",
                                     STACKEL_BINARY_DIR,
                                     "--trace",
                                     dir.File(name),
                                     "--screenshot",
                                     "1301:" + dir.File(name + ".png")};
    for (const auto& key : keys) args.insert(args.end(), {"--key", key});
    for (const auto& click : clicks) args.insert(args.end(), {"--click", click});
    const testing::ChildResult result = testing::RunChild(STACKEL_EXECUTABLE, args, dir.File("stderr.txt"));
    EXPECT_EQ(result.status, 0) << result.stderrText;
    return TraceWithoutKeys(dir.File(name));
  };
  const std::vector<std::string> plain = run("plain.jsonl", {});
  // C at 1300 holds flip 1301, steps on, back, to the end, leaves and resumes.
  const std::vector<std::string> stepped =
      run("stepped.jsonl", {"1300:99", "1300:46", "1300:46", "1300:44", "1300:46", "1300:67", "1300:112"});
  EXPECT_EQ(stepped.size(), plain.size());
  EXPECT_TRUE(stepped == plain);
  // Edits of the held frame (the ball's call left out, its key off, moved back and forth, all
  // undone, moved again) and clicks that pick pixels, one on her bikini bottoms, which would
  // lower Stackel were it the program's: the view's alone.
  const std::vector<std::string> edited =
      run("edited.jsonl",
          {"1300:99", "1300:46", "1300:46", "1300:46", "1300:46", "1300:111", "1300:107", "1300:91",
           "1300:93", "1300:117", "1300:91", "1301:111", "1301:75", "1301:79", "1302:67", "1302:112"},
          {"1300:235,334", "1301:300,100", "1301:639,479"});
  EXPECT_EQ(edited.size(), plain.size());
  EXPECT_TRUE(edited == plain);
  std::ifstream shot(dir.File("stepped.jsonl.png"), std::ios::binary);
  EXPECT_TRUE(shot.good()) << "the held flip's picture is written";
}

}  // namespace
}  // namespace stackel
