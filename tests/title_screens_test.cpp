// The loading and goodbye screens, seen through the trace of headless runs on a small asset
// directory written at test time: their frame counts, their layout, the font they inherit,
// the looping music, the space bar held back until the scene, and a missing picture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "facts/scene_layout.h"
#include "support/fixture_assets.h"
#include "support/program_fixture.h"
#include "support/trace_reader.h"

namespace stackel {
namespace {

namespace fs = std::filesystem;
using testing::HeadlessProgram;
using testing::IndexOf;
using testing::ReadTrace;
using testing::SplitAfter;
using testing::TraceRecord;
using Rect4 = std::array<std::int64_t, 4>;

constexpr int kSplashFlips = 1200;
constexpr int kExitFramesEnd = 2000;

// Every file the program reads, plain pictures and short silences, with or without the title
// picture.
class AssetDir {
 public:
  explicit AssetDir(bool withSplash) {
    testing::WriteFixtureAssets(dir_.path);
    if (!withSplash) fs::remove(dir_.path / "splash.bmp");
  }
  std::string path() const { return dir_.path.string(); }

 private:
  testing::TempDir dir_;
};

// A traced headless program reading the given asset directory.
struct TracedProgram {
  explicit TracedProgram(const AssetDir& assets, std::vector<ScriptedKey> keys = {})
      : tracePath(folder.path / "trace.jsonl") {
    Options options;
    options.tracePath = tracePath.string();
    options.assetDir = assets.path();
    options.seed = 1;
    options.keys = std::move(keys);
    program = std::make_unique<HeadlessProgram>(options);
  }
  // The trace of a program that has ended (its End record closed the file).
  std::vector<TraceRecord> Records() const { return ReadTrace(tracePath.string()); }

  testing::TempDir folder;
  fs::path tracePath;
  std::unique_ptr<HeadlessProgram> program;
};

int FlipsBetween(const std::vector<TraceRecord>& records, std::size_t from, std::size_t to) {
  return testing::CountOp(records, "Flip", from, to);
}

// One whole run: the loading screen, the scene, a space bar queued during the loading screen,
// the goodbye screen and the end. Run once and read by the tests below.
class WholeRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    assets_ = new AssetDir(true);
    TracedProgram run(*assets_, {ScriptedKey{5, 32}});
    status_ = run.program->Run();
    records_ = new std::vector<TraceRecord>(run.Records());
  }
  static void TearDownTestSuite() {
    delete records_;
    delete assets_;
  }
  static const std::vector<TraceRecord>& records() { return *records_; }
  // The position of the first load of the scene's pictures, just after the loading screen.
  static std::size_t SceneLoad() { return IndexOf(records(), "CreateSurfaceFromFile", "file", "ball0.bmp"); }

  static inline AssetDir* assets_ = nullptr;
  static inline int status_ = -1;
  static inline std::vector<TraceRecord>* records_ = nullptr;
};

TEST_F(WholeRun, LoadingScreenShowsExactly1200FramesBeforeTheSceneLoads) {
  ASSERT_LT(SceneLoad(), records().size());
  EXPECT_EQ(FlipsBetween(records(), 0, SceneLoad()), kSplashFlips);
  // The picture is let go of between the last loading frame and the scene's pictures.
  const std::size_t released = IndexOf(records(), "Release", "object", "splash.bmp");
  EXPECT_LT(released, SceneLoad());
  EXPECT_EQ(FlipsBetween(records(), released, SceneLoad()), 0);
  EXPECT_EQ(IndexOf(records(), "DoEvents"), IndexOf(records(), "DoEvents", "", "", SceneLoad()));
}

TEST_F(WholeRun, SpaceDuringTheLoadingScreenStartsTheGoodbyeAfterTheFirstSceneFrame) {
  const std::size_t key = IndexOf(records(), "KeyPress");
  ASSERT_LT(key, records().size());
  EXPECT_EQ(records()[key].Int("code"), 32);
  EXPECT_EQ(FlipsBetween(records(), 0, key), kSplashFlips + 1);
  EXPECT_EQ(records()[key - 1].op(), "DoEvents");
  EXPECT_EQ(IndexOf(records(), "DoEvents"), key - 1);
}

// The first call of UpdateTimers has already taken a sample of one frame.
TEST_F(WholeRun, FirstSceneFrameShowsOneFramePerSecond) {
  std::size_t status = records().size();
  for (std::size_t i = SceneLoad(); i < records().size(); ++i) {
    if (records()[i].op() == "DrawText" && records()[i].Str("text").rfind("Screen Refresh Rate- ", 0) == 0) {
      status = i;
      break;
    }
  }
  ASSERT_LT(status, records().size());
  EXPECT_EQ(records()[status].Str("text").rfind("Screen Refresh Rate- 1 FPS.  ", 0), 0u);
}

// aFrame was reset after the loading screen, so the first scene frame shows a ball frame
// from 0..14, and the goodbye screen counts on from it to 2000.
TEST_F(WholeRun, GoodbyeScreenRunsFrom2000LessTheBallFrame) {
  std::size_t ballBlit = records().size();
  for (std::size_t i = SceneLoad(); i < records().size(); ++i) {
    if (records()[i].op() == "Blt" && records()[i].Str("src").rfind("ball", 0) == 0) {
      ballBlit = i;
      break;
    }
  }
  ASSERT_LT(ballBlit, records().size());
  const std::string source = records()[ballBlit].Str("src");
  const int ballFrame = std::stoi(source.substr(4));
  ASSERT_GE(ballFrame, 0);
  ASSERT_LE(ballFrame, 14);

  const std::size_t key = IndexOf(records(), "KeyPress");
  EXPECT_EQ(FlipsBetween(records(), key, records().size()), kExitFramesEnd - ballFrame);
  EXPECT_EQ(status_, 0);
  EXPECT_EQ(records().back().op(), "End");
  EXPECT_EQ(records().back().Int("code"), 0);
}

TEST_F(WholeRun, SceneBitmapsAreReleasedBeforeTheGoodbyePictureLoads) {
  const std::size_t key = IndexOf(records(), "KeyPress");
  const std::size_t load = IndexOf(records(), "CreateSurfaceFromFile", "file", "splash.bmp", key);
  ASSERT_LT(load, records().size());
  std::vector<std::string> released;
  for (std::size_t i = key; i < load; ++i) {
    if (records()[i].op() == "Release") released.push_back(records()[i].Str("object"));
  }
  EXPECT_EQ(released.size(), 15u + 22u + 3u);
  for (const std::string name : {"ball14.bmp", "babe21.bmp", "sign.bmp", "rocks.bmp", "background.bmp"}) {
    EXPECT_NE(std::find(released.begin(), released.end(), name), released.end()) << name;
  }
}

TEST_F(WholeRun, PictureIsLoadedAndDrawnAtTheTitlePlace) {
  const std::size_t load = IndexOf(records(), "CreateSurfaceFromFile", "file", "splash.bmp");
  ASSERT_LT(load + 1, records().size());
  EXPECT_EQ(records()[load].Int("w"), kTitlePicturePlace.Width());
  EXPECT_EQ(records()[load].Int("h"), kTitlePicturePlace.Height());
  EXPECT_EQ(records()[load].Int("flags"), 7);
  EXPECT_EQ(records()[load].Int("caps"), 64);
  const auto& key = records()[load + 1];
  EXPECT_EQ(key.op(), "SetColorKey");
  EXPECT_EQ(key.Int("flags"), 8);
  EXPECT_EQ(key.Int("low"), kKeyColor);
  EXPECT_EQ(key.Int("high"), kKeyColor);
}

// Rows 1, 2 and 11 set the font, rows 1, 2, 3 and 11 the colour; both screens alike.
TEST_F(WholeRun, EveryTitleFrameHasTheSameShape) {
  std::vector<std::string> shape = {"Blt",          "SetFont",  "SetForeColor", "DrawText", "SetFont",
                                    "SetForeColor", "DrawText", "SetForeColor", "DrawText"};
  shape.insert(shape.end(), 7, "DrawText");  // rows 4 to 10
  for (const char* op : {"SetFont", "SetForeColor", "DrawText", "Flip", "BltColorFill"}) {
    shape.push_back(op);
  }
  const std::vector<std::int64_t> colors = {255, 16776960, 255, 16776960};
  int titleFrames = 0;
  for (std::size_t i = 0; i < records().size(); ++i) {
    if (records()[i].op() != "Blt" || records()[i].Str("src") != "splash.bmp") continue;
    ++titleFrames;
    ASSERT_LE(i + shape.size(), records().size());
    std::vector<std::string> ops;
    std::vector<std::int64_t> seenColors;
    for (std::size_t k = i; k < i + shape.size(); ++k) {
      ops.push_back(records()[k].op());
      if (records()[k].op() == "SetForeColor") seenColors.push_back(records()[k].Int("color"));
    }
    ASSERT_EQ(ops, shape) << "title frame " << titleFrames;
    ASSERT_EQ(seenColors, colors) << "title frame " << titleFrames;
    ASSERT_EQ(records()[i].Rect("dst"), testing::PlacedRect(kTitlePicturePlace));
    ASSERT_EQ(records()[i].Rect("srect"), testing::WholeRect(kTitlePicturePlace));
    ASSERT_EQ(records()[i].Int("flags"), 16809984);
    ASSERT_EQ(records()[i + shape.size() - 1].Rect("rect"), testing::PlacedRect(kScreenPlace));
  }
  // Every flip but the one scene frame's belongs to a title frame.
  EXPECT_EQ(titleFrames, FlipsBetween(records(), 0, records().size()) - 1);
}

// Nothing sets Bold before the first credit line, and nothing ever turns it off again.
TEST_F(WholeRun, HeadingTakesTheNewFontsWeightOnlyInTheFirstFrame) {
  std::vector<bool> bold;
  for (const auto& r : records()) {
    if (r.op() == "SetFont") bold.push_back(r.Bool("Bold"));
  }
  ASSERT_GT(bold.size(), 2u);
  EXPECT_FALSE(bold[0]);
  EXPECT_EQ(std::count(bold.begin() + 1, bold.end(), false), 0);
}

TEST_F(WholeRun, MusicStartsLoopingOnceAndPlaysOnToTheEnd) {
  std::vector<std::size_t> plays;
  for (std::size_t i = 0; i < records().size(); ++i) {
    if (records()[i].op() == "Play" && records()[i].Str("buffer") == "sound0.wav") plays.push_back(i);
  }
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(records()[plays[0]].Int("flags"), 1);
  EXPECT_LT(plays[0], IndexOf(records(), "Flip"));
  std::size_t lastFlip = 0;
  for (std::size_t i = 0; i < records().size(); ++i) {
    if (records()[i].op() == "Flip") lastFlip = i;
  }
  EXPECT_GT(IndexOf(records(), "Release", "object", "sound0.wav"), lastFlip);
}

// The goodbye screen called on a scene set up by hand, with the ball at a given frame.
class GoodbyeLength : public ::testing::TestWithParam<int> {};

TEST_P(GoodbyeLength, Is2000LessTheBallFrame) {
  AssetDir assets(true);
  TracedProgram run(assets);
  run.program->SetUpScene();
  run.program->form->aFrame = GetParam();
  int status = -1;
  try {
    run.program->form->ExitScreen();
  } catch (const ProgramEnd& end) {
    status = end.code;
  }
  EXPECT_EQ(status, 0);
  const auto records = run.Records();
  EXPECT_EQ(FlipsBetween(records, 0, records.size()), kExitFramesEnd - GetParam());
  EXPECT_EQ(run.program->form->aFrame, 0);
}

INSTANTIATE_TEST_SUITE_P(BallFrames, GoodbyeLength, ::testing::Values(0, 14));

// Without the picture a title screen fails at its load: nothing more is shown, and the
// shutdown restores the display and ends with status 1.
TEST(MissingPicture, AtStartEndsBeforeTheScene) {
  AssetDir assets(false);
  TracedProgram run(assets);
  EXPECT_EQ(run.program->Run(), 1);
  const auto records = run.Records();
  EXPECT_EQ(FlipsBetween(records, 0, records.size()), 0);
  EXPECT_LT(IndexOf(records, "Failure"), IndexOf(records, "RestoreDisplayMode"));
  EXPECT_LT(IndexOf(records, "RestoreDisplayMode"), records.size());
  EXPECT_EQ(IndexOf(records, "CreateSurfaceFromFile", "file", "ball0.bmp"), records.size());
}

TEST(MissingPicture, AtExitEndsWithoutTheGoodbyeScreen) {
  AssetDir assets(false);
  TracedProgram run(assets);
  run.program->SetUpScene();
  int status = -1;
  try {
    run.program->form->ExitScreen();
  } catch (const ProgramEnd& end) {
    status = end.code;
  }
  EXPECT_EQ(status, 1);
  const auto records = run.Records();
  EXPECT_EQ(FlipsBetween(records, 0, records.size()), 0);
  EXPECT_LT(IndexOf(records, "RestoreDisplayMode"), records.size());
}

}  // namespace
}  // namespace stackel
