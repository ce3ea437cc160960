// The learner's edits of a frame and the pixel history, over a frame of the scene (seed 1,
// flip 1260: the ball cut by the screen's bottom edge, behind the babe, a corner of it under
// the rocks' edge): an edit list that
// undoes itself gives the frame back, leaving out everything after the backdrop gives the
// backdrop, moving the ball before the rocks changes only the ball's rectangle, a keyed
// sprite drawn without its key shows the key colour only inside its rectangle; every pixel's
// history ends on the frame's pixel, and its outcomes follow the source pictures and the
// clips; --edit and --pixel write what they say and refuse what they cannot do.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/form1.h"
#include "facts/scene_layout.h"
#include "platform/backends/headless/headless_backend.h"
#include "platform/engine/runtime.h"
#include "platform/views/frame_edits.h"
#include "platform/views/frame_replay.h"
#include "support/child_process.h"
#include "support/png_reader.h"
#include "support/temp_dir.h"

namespace stackel {
namespace {

constexpr int kFlip = 1260;

// The frame of one flip with copies of the pictures its blits came from.
struct KeptFrame {
  Image frame;
  FrameRecord record;
  std::vector<std::unique_ptr<Image>> pictures;
};

class KeepingBackend : public HeadlessBackend {
 public:
  KeepingBackend(const Options& options, int flip, KeptFrame& kept)
      : HeadlessBackend(options), flip_(flip), kept_(kept) {}
  void Present(const Image& frame, int flipNumber, const FrameRecord& record) override {
    if (flipNumber == flip_) {
      kept_.frame = frame;
      kept_.record = record;
      std::map<const Image*, const Image*> copies;
      for (BlitRecord& blit : kept_.record.blits) {
        if (blit.picture == nullptr) continue;
        if (!copies.contains(blit.picture)) {
          kept_.pictures.push_back(std::make_unique<Image>(*blit.picture));
          copies[blit.picture] = kept_.pictures.back().get();
        }
        blit.picture = copies[blit.picture];
      }
    }
    HeadlessBackend::Present(frame, flipNumber, record);
  }

 private:
  int flip_;
  KeptFrame& kept_;
};

const KeptFrame& SceneFrame() {
  static const KeptFrame kept = [] {
    KeptFrame frame;
    Options options;
    options.headless = true;
    options.seed = 1;
    options.frames = kFlip;
    options.assetDir = STACKEL_BINARY_DIR;
    KeepingBackend backend(options, kFlip, frame);
    Runtime runtime(backend, options);
    Form1 form(runtime);
    runtime.SetWindow(&form);
    try {
      form.Form_Load();
    } catch (const ProgramEnd&) {
    }
    return frame;
  }();
  return kept;
}

// The recorded number (from 1) of the blit from the named picture.
std::size_t CallOf(const FrameRecord& record, const std::string& source) {
  for (std::size_t i = 0; i < record.calls.size(); ++i) {
    const DrawCall& call = record.calls[i];
    if (call.kind == DrawCall::Kind::Blit && record.blits[call.blit].source == source) return i + 1;
  }
  ADD_FAILURE() << "no blit of " << source;
  return 0;
}

const BlitRecord& BlitOf(const FrameRecord& record, const std::string& source) {
  return record.blits[record.calls[CallOf(record, source) - 1].blit];
}

Image Drawn(const FrameRecord& record, const std::vector<FrameEdit>& edits) {
  TextRenderer text;
  const EditedFrame edited = ApplyEdits(record, edits);
  return FrameReplay(edited.record, 640, 480, text).After(edited.record.calls.size());
}

bool Inside(const PixelRect& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

using Kind = FrameEdit::Kind;

TEST(FrameEdits, AListThatUndoesItselfGivesTheFramePixelForPixel) {
  const KeptFrame& scene = SceneFrame();
  ASSERT_EQ(scene.record.calls.size(), 9u);
  const std::size_t ball = CallOf(scene.record, "ball3.bmp"), sign = CallOf(scene.record, "sign.bmp");
  const std::vector<std::vector<FrameEdit>> undone = {
      {},
      {{Kind::Off, ball, 1}, {Kind::Off, ball, 1}},
      {{Kind::NoKey, sign, 1}, {Kind::NoKey, sign, 1}},
      {{Kind::Move, ball, 2}, {Kind::Move, ball, ball}},
      {{Kind::Move, 2, 9}, {Kind::Move, 9, 8}, {Kind::Move, 2, 2}},
      {{Kind::Move, ball, 3},
       {Kind::Off, 3, 1},
       {Kind::NoKey, ball, 1},
       {Kind::Off, 3, 1},
       {Kind::NoKey, ball, 1},
       {Kind::Move, ball, ball}},
  };
  for (const auto& edits : undone) {
    std::string named;
    for (const FrameEdit& edit : edits) named += EditText(edit) + " ";
    EXPECT_TRUE(Drawn(scene.record, edits).pixels == scene.frame.pixels) << named;
  }
}

TEST(FrameEdits, EveryCallAfterTheBackdropLeftOutGivesTheBackdrop) {
  const KeptFrame& scene = SceneFrame();
  const std::size_t backdrop = CallOf(scene.record, "background.bmp");
  std::vector<FrameEdit> edits;
  for (std::size_t k = backdrop + 1; k <= scene.record.calls.size(); ++k) edits.push_back({Kind::Off, k, 1});
  const Image drawn = Drawn(scene.record, edits);
  EXPECT_TRUE(drawn.pixels == BlitOf(scene.record, "background.bmp").picture->pixels);
}

TEST(FrameEdits, TheBallMovedBeforeTheRocksChangesOnlyItsRectangle) {
  const KeptFrame& scene = SceneFrame();
  const std::size_t ball = CallOf(scene.record, "ball3.bmp"), rocks = CallOf(scene.record, "rocks.bmp");
  // Stackel 3: the ball goes right after the backdrop, in the rocks' place.
  const Image drawn = Drawn(scene.record, {{Kind::Move, ball, rocks}});
  const PixelRect& place = BlitOf(scene.record, "ball3.bmp").destination;
  int changed = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (drawn.At(x, y) == scene.frame.At(x, y)) continue;
      ++changed;
      ASSERT_TRUE(Inside(place, x, y)) << x << ", " << y;
    }
  }
  EXPECT_GT(changed, 0) << "the sign, the rocks or the babe cover some of it now";
}

TEST(FrameEdits, AKeyedSpriteWithoutItsKeyShowsTheKeyOnlyInItsRectangle) {
  const KeptFrame& scene = SceneFrame();
  for (const std::string source : {"sign.bmp", "rocks.bmp", "ball3.bmp"}) {
    const BlitRecord& blit = BlitOf(scene.record, source);
    ASSERT_TRUE(blit.key.has_value()) << source;
    // Everything after it left out, so that nothing covers it.
    std::vector<FrameEdit> edits{{Kind::NoKey, CallOf(scene.record, source), 1}};
    for (std::size_t k = CallOf(scene.record, source) + 1; k <= scene.record.calls.size(); ++k) {
      edits.push_back({Kind::Off, k, 1});
    }
    const Image drawn = Drawn(scene.record, edits);
    int keyed = 0;
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) {
        if (drawn.At(x, y) != *blit.key) continue;
        ++keyed;
        ASSERT_TRUE(Inside(blit.destination, x, y)) << source << " at " << x << ", " << y;
      }
    }
    EXPECT_GT(keyed, 0) << source;
  }
}

TEST(PixelHistory, EveryPixelEndsOnTheFramesPixelWithAndWithoutEdits) {
  const KeptFrame& scene = SceneFrame();
  TextRenderer text;
  const std::size_t ball = CallOf(scene.record, "ball3.bmp");
  for (const auto& edits :
       std::vector<std::vector<FrameEdit>>{{}, {{Kind::Move, ball, 2}, {Kind::Off, 4, 1}}}) {
    const EditedFrame edited = ApplyEdits(scene.record, edits);
    const Image expected = Drawn(scene.record, edits);
    const PixelHistories histories(edited, 640, 480, text);
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) {
        const std::vector<PixelStep> steps = histories.At(x, y);
        ASSERT_EQ(steps.size(), scene.record.calls.size());
        ASSERT_EQ(steps.back().after, expected.At(x, y)) << x << ", " << y;
        // Each step starts where the one before ended, and only a written pixel may change.
        for (std::size_t i = 1; i < steps.size(); ++i) ASSERT_EQ(steps[i].before, steps[i - 1].after);
        for (const PixelStep& step : steps) {
          if (step.outcome != PixelStep::Outcome::Written) {
            ASSERT_EQ(step.before, step.after) << x << ", " << y;
          }
        }
        // The call marked final gave the pixel its colour.
        const std::size_t last = FinalWriter(steps);
        ASSERT_LT(last, steps.size()) << "the first call fills every pixel";
        ASSERT_EQ(steps[last].after, steps.back().after);
      }
    }
    EXPECT_EQ(histories.Final().pixels, expected.pixels);
  }
}

TEST(PixelHistory, ItsOutcomesFollowTheSourcePicturesAndTheClips) {
  const KeptFrame& scene = SceneFrame();
  TextRenderer text;
  struct Case {
    const char* what;
    int x, y;
    std::map<std::string, PixelStep::Outcome> outcomes;  // by source; every other blit: outside
  };
  using O = PixelStep::Outcome;
  const std::vector<Case> cases = {
      {"the sky: the backdrop alone", 300, 100, {{"background.bmp", O::Written}}},
      {"the sign's key green between its posts",
       80,
       440,
       {{"background.bmp", O::Written}, {"sign.bmp", O::Key}}},
      {"the sign's board", 20, 300, {{"background.bmp", O::Written}, {"sign.bmp", O::Written}}},
      {"inside the rocks' rectangle, off their edge",
       480,
       200,
       {{"background.bmp", O::Written}, {"rocks.bmp", O::Key}}},
      {"on the rocks' edge", 476, 300, {{"background.bmp", O::Written}, {"rocks.bmp", O::Written}}},
      {"the ball on the screen's last row, where the edge cuts it",
       496,
       479,
       {{"background.bmp", O::Written}, {"ball3.bmp", O::Written}}},
      {"just right of the ball", 536, 479, {{"background.bmp", O::Written}}},
  };
  const PixelHistories histories(ApplyEdits(scene.record, {}), 640, 480, text);
  for (const Case& c : cases) {
    const std::vector<PixelStep> steps = histories.At(c.x, c.y);
    ASSERT_EQ(steps.size(), scene.record.calls.size()) << c.what;
    for (const PixelStep& step : steps) {
      const DrawCall& call = scene.record.calls[step.call];
      if (call.kind != DrawCall::Kind::Blit) {
        // The clear fills every pixel; the HUD's texts ink none of these.
        EXPECT_EQ(step.outcome, call.kind == DrawCall::Kind::Fill ? O::Written : O::Outside) << c.what;
        continue;
      }
      const std::string& source = scene.record.blits[call.blit].source;
      const auto expected = c.outcomes.find(source);
      EXPECT_EQ(step.outcome, expected == c.outcomes.end() ? O::Outside : expected->second)
          << c.what << ": " << source;
    }
  }
  EXPECT_TRUE(histories.At(640, 0).empty());
  EXPECT_TRUE(histories.At(0, -1).empty());
  // A text writes the pixels its glyphs ink and no other: some pixel of the heading's box
  // is written by it, and one left of it is not.
  const std::size_t heading = 6;  // after the clear and the five layers
  ASSERT_EQ(scene.record.calls[heading].kind, DrawCall::Kind::Text);
  int inked = 0;
  for (int y = 5; y < 30; ++y) {
    for (int x = 40; x < 300; ++x) inked += histories.At(x, y)[heading].outcome == O::Written ? 1 : 0;
  }
  EXPECT_GT(inked, 100);
  EXPECT_EQ(histories.At(20, 10)[heading].outcome, O::Outside);
}

// The command line: --edit and --pixel with a capture, and the runs they refuse.
struct Outcome {
  int status;
  std::string stderrText;
};

Outcome Stackel(const testing::TempDir& dir, std::vector<std::string> args) {
  args.insert(args.begin(), {"--headless", "--seed", "1", "--assets", STACKEL_BINARY_DIR});
  const testing::ChildResult result = testing::RunChild(STACKEL_EXECUTABLE, args, dir.File("stderr.txt"));
  return {result.status, result.stderrText};
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(EditAndPixelOptions, WriteTheEditedFrameAndThePixelsHistory) {
  testing::TempDir dir;
  const std::string capture = dir.File("capture");
  const Outcome run =
      Stackel(dir, {"--frames", std::to_string(kFlip), "--capture", std::to_string(kFlip) + ":" + capture,
                    "--edit", "1260:move:5:3", "--pixel", "1260:496,479", "--pixel", "1260:80,440"});
  ASSERT_EQ(run.status, 0) << run.stderrText;
  // The ball's call drawn third: the third picture is the frame after it, and edited.png the
  // whole edited frame, as the replay draws them.
  const KeptFrame& scene = SceneFrame();
  const Image edited = Drawn(scene.record, {{Kind::Move, 5, 3}});
  const testing::Rgb png = testing::ReadPng(capture + "/edited.png");
  ASSERT_EQ(png.width, 640);
  int differ = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) differ += png.At(x, y) != edited.At(x, y) ? 1 : 0;
  }
  EXPECT_EQ(differ, 0);
  const std::string listing = ReadAll(capture + "/calls.json");
  EXPECT_NE(listing.find("\"edits\": [\"move:5:3\"]"), std::string::npos);
  EXPECT_NE(listing.find("{\"n\": 5, \"picture\": \"03.png\""), std::string::npos) << listing;
  EXPECT_EQ(
      ReadAll(capture + "/pixel-496-479.json"),
      "[\n"
      "  {\"call\": 1, \"before\": [0, 0, 0], \"after\": [0, 0, 0], \"outcome\": \"written\"},\n"
      "  {\"call\": 2, \"before\": [0, 0, 0], \"after\": [250, 224, 160], \"outcome\": \"written\"},\n"
      "  {\"call\": 5, \"before\": [250, 224, 160], \"after\": [118, 25, 25], \"outcome\": \"written\"},\n"
      "  {\"call\": 3, \"before\": [118, 25, 25], \"after\": [118, 25, 25], \"outcome\": \"outside\"},\n"
      "  {\"call\": 4, \"before\": [118, 25, 25], \"after\": [118, 25, 25], \"outcome\": \"outside\"},\n"
      "  {\"call\": 6, \"before\": [118, 25, 25], \"after\": [118, 25, 25], \"outcome\": \"outside\"},\n"
      "  {\"call\": 7, \"before\": [118, 25, 25], \"after\": [118, 25, 25], \"outcome\": \"outside\"},\n"
      "  {\"call\": 8, \"before\": [118, 25, 25], \"after\": [118, 25, 25], \"outcome\": \"outside\"},\n"
      "  {\"call\": 9, \"before\": [118, 25, 25], \"after\": [118, 25, 25], \"outcome\": \"outside\"}\n"
      "]\n");
  EXPECT_NE(ReadAll(capture + "/pixel-80-440.json")
                .find("\"call\": 4, \"before\": [242, 212, 146], \"after\": "
                      "[242, 212, 146], \"outcome\": \"key\""),
            std::string::npos);
}

TEST(EditAndPixelOptions, RefuseWhatTheyCannotDoWithStatusTwoAndNoFiles) {
  struct Refused {
    std::vector<std::string> args;
    const char* says;
  };
  const std::vector<Refused> refused = {
      {{"--edit", "1254:off"}, "--edit takes"},
      {{"--edit", "1254:move:5"}, "--edit takes"},
      {{"--edit", "1254:turn:5"}, "--edit takes"},
      {{"--edit", "1254:off:0"}, "from 1"},
      {{"--edit", "1254:nokey:x"}, "whole number"},
      {{"--pixel", "1254:640,0"}, "from 0 to 639"},
      {{"--pixel", "1254:0,480"}, "from 0 to 479"},
      {{"--pixel", "1254:-1,0"}, "from 0 to 639"},
      {{"--pixel", "1254:5"}, "--pixel takes"},
      {{"--pixel", "1253:1,1"}, "needs a --capture of flip 1253"},
      {{"--edit", "1200:off:1"}, "needs a --capture of flip 1200"},
      {{"--pixel", "1254:1,1", "--pixel", "1254:1,1"}, "name the same file"},
      {{"--screenshot", "1254:CAPTURE/edited.png", "--edit", "1254:off:1"}, "name the same file"},
  };
  for (const Refused& r : refused) {
    testing::TempDir dir;
    std::vector<std::string> args = {
        "--frames", "1260", "--capture", "1254:" + dir.File("capture"), "--trace", dir.File("trace.jsonl")};
    for (std::string arg : r.args) {
      if (const auto at = arg.find("CAPTURE"); at != std::string::npos)
        arg.replace(at, 7, dir.File("capture"));
      args.push_back(arg);
    }
    const Outcome run = Stackel(dir, args);
    EXPECT_EQ(run.status, 2) << r.args[1];
    EXPECT_NE(run.stderrText.find(r.says), std::string::npos) << run.stderrText;
    EXPECT_EQ(std::count(run.stderrText.begin(), run.stderrText.end(), '\n'), 1) << run.stderrText;
    EXPECT_FALSE(std::filesystem::exists(dir.File("capture"))) << r.args[1];
    EXPECT_FALSE(std::filesystem::exists(dir.File("trace.jsonl"))) << r.args[1];
  }
  // A call or a place past the frame's nine: refused at the flip, with the trace and the
  // screenshot before it whole and nothing of the capture left.
  for (const std::string edit : {"1254:off:10", "1254:move:5:10", "1254:nokey:99"}) {
    testing::TempDir dir;
    const Outcome run =
        Stackel(dir, {"--frames", "1260", "--capture", "1254:" + dir.File("capture"), "--edit", edit,
                      "--trace", dir.File("trace.jsonl"), "--screenshot", "1250:" + dir.File("1250.png")});
    EXPECT_EQ(run.status, 2) << edit;
    EXPECT_NE(run.stderrText.find("the frame has 9 calls"), std::string::npos) << run.stderrText;
    EXPECT_EQ(std::count(run.stderrText.begin(), run.stderrText.end(), '\n'), 1) << run.stderrText;
    EXPECT_FALSE(std::filesystem::exists(dir.File("capture"))) << edit;
    EXPECT_EQ(testing::ReadPng(dir.File("1250.png")).width, 640);
    const std::string trace = ReadAll(dir.File("trace.jsonl"));
    EXPECT_TRUE(trace.ends_with("{\"op\":\"End\",\"code\":2}\n")) << trace.substr(trace.size() - 200);
  }
}

}  // namespace
}  // namespace stackel
