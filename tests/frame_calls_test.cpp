// The frame's drawing calls: the replay of a frame's calls ends on the frame itself, pixel for
// pixel, for every frame of a run, and gives the same picture for a call whether it is
// reached going forwards, backwards or by a jump; every call site names a line of the
// program that makes that call; --capture writes a picture for every call and a listing that
// quotes the lines, and refuses a malformed or late flip.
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
#include "platform/engine/frame_replay.h"
#include "platform/engine/program_sources.h"
#include "platform/engine/runtime.h"
#include "support/child_process.h"
#include "support/fixture_assets.h"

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
      R"re(^  \{"n": (\d+), "picture": "(\d+\.png)", "call": "(\w+)", .*"file": "([^"]+)", "line": (\d+), "code": "(.*)"\},?$)re");
  std::vector<std::string> calls;
  std::size_t listed = 0;
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (!std::regex_match(line, m, callLine)) continue;
    ++listed;
    EXPECT_EQ(std::stoul(m[1]), listed);
    EXPECT_EQ(m[2].str(), (listed < 10 ? "0" : "") + std::to_string(listed) + ".png");
    calls.push_back(m[3]);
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

TEST(Capture, AMalformedOrLateFlipIsAUsageError) {
  const std::vector<std::vector<std::string>> refused = {
      {"--capture", "1300"},
      {"--capture", "x:dir"},
      {"--capture", "0:dir"},
      {"--capture", "5:"},
      {"--capture", "-1:dir"},
      {"--frames", "1300", "--capture", "1301:dir"},
      {"--capture", "5:a", "--capture", "6:b"},
  };
  for (std::vector<std::string> args : refused) {
    args.insert(args.begin(), "--headless");
    std::string joined;
    for (const auto& arg : args) joined += arg + " ";
    EXPECT_THROW(ParseOptions(args), UsageError) << joined;
  }
  EXPECT_THROW(ParseOptions({"--capture", "5:dir"}), UsageError) << "without --headless";
  const Options o = ParseOptions({"--headless", "--frames", "1300", "--capture", "1300:a:b"});
  ASSERT_TRUE(o.capture.has_value());
  EXPECT_EQ(o.capture->flip, 1300);
  EXPECT_EQ(o.capture->dir, "a:b");
}

}  // namespace
}  // namespace stackel
