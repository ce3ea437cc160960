// RenderScene on a hand-built scene: the clipping of the ball against the screen, the order
// of the layers by Stackel, the HUD texts under the one shared font object, the blink of the
// layer indicator, the pixels that end up on the screen, and the failures that end the run.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "facts/scene_layout.h"
#include "render/credits.h"
#include "support/traced_scene.h"

namespace stackel {
namespace {

using testing::PlacedRect;
using testing::RecordsWithOp;
using testing::TracedScene;
using testing::TraceRecord;
using testing::WholeRect;
using Rect4 = std::array<std::int64_t, 4>;

// DDBLT_WAIT is 16777216 and DDBLT_KEYSRC is 32768. The tests compare the whole sum, so a blit
// that drops the colour key or adds another flag fails.
constexpr std::int64_t kKeyedWaitFlags = 16809984;  // DDBLT_KEYSRC | DDBLT_WAIT

// Refills the pixels at their present count, so the image keeps its dimensions.
void Paint(Image& image, Pixel color) { image.pixels.assign(image.pixels.size(), color); }
// right and bottom are exclusive: 0, 0, 20, 20 fills x and y from 0 to 19. The bounds are not
// clipped here, so the caller has to keep them inside the image.
void PaintBlock(Image& image, int left, int top, int right, int bottom, Pixel color) {
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) image.At(x, y) = color;
  }
}

struct ClipCase {
  const char* name;
  Number left, top;
  // Factor on the 100 x 100 ball bitmap. It is a 32-bit float on purpose, since the 0.725f case
  // depends on the product being formed in that width.
  float ballSize;
  // Both are left, top, right, bottom. In cut_at_left the ball is 100 * 0.8 = 80 wide, so its
  // right edge is -10 + 80 = 70; the 10 pixels off the screen move the destination's left to 0 and
  // the source's left to 10, not to 10 / 0.8 = 12.5. At left -150 the source's left stops at 100,
  // while the destination runs backwards from 0 to -50.
  Rect4 destination, source;
};

// What a cut takes off is measured on the scaled picture and taken off the unscaled bitmap.
const ClipCase kClipCases[] = {
    {"cut_at_left", -10, 200, 0.8f, {0, 200, 70, 280}, {10, 0, 100, 100}},
    {"whole", 300, 200, 0.8f, {300, 200, 380, 280}, {0, 0, 100, 100}},
    {"cut_at_right", 600, 200, 0.8f, {600, 200, 640, 280}, {0, 0, 60, 100}},
    {"cut_at_top", 300, -10, 0.8f, {300, 0, 380, 70}, {0, 10, 100, 100}},
    {"cut_at_bottom", 300, 420, 0.8f, {300, 420, 380, 480}, {0, 0, 100, 80}},
    {"right_edge_on_640", 540, 200, 1.0f, {540, 200, 640, 300}, {0, 0, 100, 100}},
    {"right_edge_one_past", 541, 200, 1.0f, {541, 200, 640, 300}, {0, 0, 99, 100}},
    {"bottom_edge_on_480", 300, 380, 1.0f, {300, 380, 400, 480}, {0, 0, 100, 100}},
    {"bottom_edge_one_past", 300, 381, 1.0f, {300, 381, 400, 480}, {0, 0, 100, 99}},
    {"left_at_minus_width", -100, 200, 1.0f, {0, 200, 0, 300}, {100, 0, 100, 100}},
    {"left_beyond_minus_width", -150, 200, 1.0f, {0, 200, -50, 300}, {100, 0, 100, 100}},
    {"top_beyond_minus_height", 300, -150, 1.0f, {300, 0, 400, -50}, {0, 100, 100, 100}},
    // 0.725f * 100 is exactly 72.5 as a 32-bit float (72.5000024 in 64 bits), and 62.5 rounds
    // to the even 62.
    {"size_formed_as_float", 300, 200, 0.725f, {300, 200, 372, 272}, {0, 0, 100, 100}},
    {"size_ties_to_even", 300, 200, 0.625f, {300, 200, 362, 262}, {0, 0, 100, 100}},
};

// GoogleTest finds this overload through the argument's namespace and prints the name in place of
// the struct's raw bytes.
void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.name; }

class BallClipping : public ::testing::TestWithParam<ClipCase> {};

TEST_P(BallClipping, GivesTheBlitItsRectangles) {
  const ClipCase& c = GetParam();
  TracedScene scene;
  // With Stackel 0 the ball is drawn in front of everything. A value that draws no ball, such as
  // -1, would leave nothing to measure.
  scene.form().Stackel = 0;
  // The frame number selects the bitmap, so the ball's blit can be picked out below by its source,
  // ball3.bmp.
  scene.form().aFrame = 3;
  scene.form().aLeft = c.left;
  scene.form().aTop = c.top;
  scene.form().BallSize = c.ballSize;
  ASSERT_EQ(scene.Render(1), std::nullopt);

  std::vector<TraceRecord> ballBlits;
  for (const auto& blit : RecordsWithOp(scene.Records(), "Blt")) {
    if (blit.Str("src") == "ball3.bmp") ballBlits.push_back(blit);
  }
  // Has to be an ASSERT: the lines after it index the first element, which does not exist if the
  // ball was not drawn.
  ASSERT_EQ(ballBlits.size(), 1u);
  EXPECT_EQ(ballBlits[0].Rect("dst"), c.destination);
  EXPECT_EQ(ballBlits[0].Rect("srect"), c.source);
  EXPECT_EQ(ballBlits[0].Int("flags"), kKeyedWaitFlags);
}

// The case names become part of the test names, where GoogleTest takes only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, BallClipping, ::testing::ValuesIn(kClipCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

struct LayerCase {
  std::int64_t stackel;
  std::vector<std::string> blits;  // sources, back to front
};

void PrintTo(const LayerCase& c, std::ostream* os) { *os << "Stackel " << c.stackel; }

class LayerOrder : public ::testing::TestWithParam<LayerCase> {};

// Compares the complete list of blit sources, so an extra, missing or repeated layer fails as well
// as a wrong order.
TEST_P(LayerOrder, PutsTheBallBehindTheLayerStackelNames) {
  TracedScene scene;
  scene.form().Stackel = GetParam().stackel;
  // Two different frame numbers other than 0, so that mixing up the two counters or ignoring
  // either one shows in the file names.
  scene.form().aFrame = 7;
  scene.form().bFrame = 12;
  ASSERT_EQ(scene.Render(1), std::nullopt);

  std::vector<std::string> sources;
  for (const auto& blit : RecordsWithOp(scene.Records(), "Blt")) sources.push_back(blit.Str("src"));
  EXPECT_EQ(sources, GetParam().blits);
}

// From 0 to 3, Stackel equals the number of sprites in front of the ball: none, then the babe,
// then the sign too, then the rocks too. The background stays behind it in each case. The values
// just outside, -1 and 4, leave the ball out and draw the other four layers unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayerOrder,
    ::testing::Values(LayerCase{-1, {"background.bmp", "rocks.bmp", "sign.bmp", "babe12.bmp"}},
                      LayerCase{0, {"background.bmp", "rocks.bmp", "sign.bmp", "babe12.bmp", "ball7.bmp"}},
                      LayerCase{1, {"background.bmp", "rocks.bmp", "sign.bmp", "ball7.bmp", "babe12.bmp"}},
                      LayerCase{2, {"background.bmp", "rocks.bmp", "ball7.bmp", "sign.bmp", "babe12.bmp"}},
                      LayerCase{3, {"background.bmp", "ball7.bmp", "rocks.bmp", "sign.bmp", "babe12.bmp"}},
                      LayerCase{4, {"background.bmp", "rocks.bmp", "sign.bmp", "babe12.bmp"}}),
    [](const auto& testCase) {
      // A minus sign is not allowed in a test name, so -1 is spelled out as stackel_minus_1.
      return "stackel_" + std::string(testCase.param.stackel < 0 ? "minus_" : "") +
             std::to_string(std::abs(testCase.param.stackel));
    });

TEST(SceneSprites, TheFixedSpritesAndTheBackdropAreDrawnWhole) {
  TracedScene scene;
  // Leaves the ball out, so the frame consists of exactly the four blits listed below.
  scene.form().Stackel = -1;
  ASSERT_EQ(scene.Render(1), std::nullopt);
  struct Expected {
    std::string source;
    Rect4 destination, sourceRect;
  };
  // Each at its place on the screen, taken whole; the rocks end exactly at the screen's right
  // and the babe exactly at its bottom.
  const std::vector<Expected> expected = {
      {"background.bmp", PlacedRect(kBackdropPlace), WholeRect(kBackdropPlace)},
      {"rocks.bmp", PlacedRect(kRocksPlace), WholeRect(kRocksPlace)},
      {"sign.bmp", PlacedRect(kSignPlace), WholeRect(kSignPlace)},
      {"babe0.bmp", PlacedRect(kBabePlace), WholeRect(kBabePlace)},
  };
  // These two check the layout constants themselves, not the drawing: the edges may touch the
  // screen's limits but not pass them.
  EXPECT_EQ(kRocksPlace.right, kScreenPlace.Width());
  EXPECT_EQ(kBabePlace.bottom, kScreenPlace.Height());
  auto blits = RecordsWithOp(scene.Records(), "Blt");
  ASSERT_EQ(blits.size(), expected.size());
  for (std::size_t i = 0; i < blits.size(); ++i) {
    // Adds the sprite's name to each failure message from this pass of the loop.
    SCOPED_TRACE(expected[i].source);
    EXPECT_EQ(blits[i].Str("src"), expected[i].source);
    EXPECT_EQ(blits[i].Rect("dst"), expected[i].destination);
    EXPECT_EQ(blits[i].Rect("srect"), expected[i].sourceRect);
    EXPECT_EQ(blits[i].Int("flags"), kKeyedWaitFlags);
  }
}

TEST(SceneFrame, EndsWithFlipClearAndMessages) {
  TracedScene scene;
  ASSERT_EQ(scene.Render(1), std::nullopt);
  auto records = scene.Records();
  // The sizes are unsigned, so with fewer than three records the subtractions below would wrap
  // round to huge indexes.
  ASSERT_GE(records.size(), 3u);
  const auto& flip = records[records.size() - 3];
  const auto& clear = records[records.size() - 2];
  EXPECT_EQ(flip.op(), "Flip");
  EXPECT_EQ(flip.Int("flags"), 1);
  EXPECT_EQ(clear.op(), "BltColorFill");
  // The clear covers the whole screen in black, so nothing of this frame remains wherever the next
  // one leaves pixels undrawn.
  EXPECT_EQ(clear.Rect("rect"), PlacedRect(kScreenPlace));
  EXPECT_EQ(clear.Int("color"), 0);
  EXPECT_EQ(records.back().op(), "DoEvents");
}

// One text as three trace records give it: SetFont carries the name, size and styles, SetForeColor
// the colour, and DrawText the position and words.
struct HudExpectation {
  std::string name;
  double size;
  bool bold, italic, underline;
  std::int64_t color;
  std::int64_t x, y;
  std::string text;
};

// Each text sets only some properties; the rest come from the texts before it, so Bold is
// on from the first credit line and the heading of the first frame keeps the new font's.
TEST(Hud, TextsTakeWhatTheyDoNotSetFromTheTextsBefore) {
  TracedScene scene;
  Form1& f = scene.form();
  f.Font().Italic = true;  // the heading turns it off for every text after it
  // Switches the blink on; without it the fourth text, the layer indicator, would not be drawn.
  f.Flash(0) = -1;
  f.Stackel = 3;
  // A negative rate shows how numbers are spaced: "-7" follows a single blank in the status line,
  // while the 3 in the indicator has two blanks before it.
  f.FpsSample(1) = -7;
  ASSERT_EQ(scene.Render(2), std::nullopt);

  const std::string status =
      "Screen Refresh Rate- -7 FPS.  Clicking Her Blue Bikini Bottoms Lowers 'Stackel' By 1. "
      "Pressing 'SpaceBar' Exits.";
  std::vector<HudExpectation> secondFrame = {
      {"Impact", 20, true, false, true, 255, 40, 5, "Welcome To The D-Draw7 'StackelDepth' Program"},
      {"Veranda", 10, true, false, false, 0, 100, 40, std::string(render::kCreditLine)},
      {"Arial", 8, true, false, false, 16776960, 13, 465, status},
      {"Impact", 16, true, false, false, 16777215, 500, 435, "Stackel =  3"},
  };
  // The frames differ in one property only. The first heading is drawn before the credit line has
  // set Bold, and the second one finds it still set from the frame before.
  std::vector<HudExpectation> firstFrame = secondFrame;
  firstFrame[0].bold = false;

  auto frames = scene.Frames();
  ASSERT_EQ(frames.size(), 2u);
  for (std::size_t frame = 0; frame < 2; ++frame) {
    const auto& expected = frame == 0 ? firstFrame : secondFrame;
    std::vector<TraceRecord> textRecords;
    // Keeps the three kinds of text record in their order and drops the blits and the end of the
    // frame, so the records fall into groups of three.
    for (const auto& r : frames[frame]) {
      if (r.op() == "SetFont" || r.op() == "SetForeColor" || r.op() == "DrawText") {
        textRecords.push_back(r);
      }
    }
    // Four texts make 12 records; text i has its font at 3 * i, its colour at 3 * i + 1 and its
    // words at 3 * i + 2.
    ASSERT_EQ(textRecords.size(), 3 * expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE("frame " + std::to_string(frame + 1) + ", text " + std::to_string(i + 1));
      const auto& font = textRecords[3 * i];
      const auto& color = textRecords[3 * i + 1];
      const auto& text = textRecords[3 * i + 2];
      ASSERT_EQ(font.op(), "SetFont");
      EXPECT_EQ(font.Str("Name"), expected[i].name);
      EXPECT_EQ(font.Num("Size"), expected[i].size);
      EXPECT_EQ(font.Bool("Bold"), expected[i].bold);
      EXPECT_EQ(font.Bool("Italic"), expected[i].italic);
      EXPECT_EQ(font.Bool("Underline"), expected[i].underline);
      ASSERT_EQ(color.op(), "SetForeColor");
      EXPECT_EQ(color.Int("color"), expected[i].color);
      ASSERT_EQ(text.op(), "DrawText");
      EXPECT_EQ(text.Int("x"), expected[i].x);
      EXPECT_EQ(text.Int("y"), expected[i].y);
      EXPECT_EQ(text.Str("text"), expected[i].text);
    }
  }
}

struct BlinkCase {
  const char* name;
  std::int64_t phase;       // Flash(1) at the start
  std::int64_t phaseCount;  // FlashCount(0) at the start
  int firstShown;           // the first frame with the indicator
  // from_hidden_phase starts with two of four hidden frames already counted, so frames 1 and 2
  // stay hidden. That rest uses up one of the sixteen blinks, and the fifteen left take 15 * 8 =
  // 120 frames, which makes 122 the last. A fresh run takes 16 * 8 = 128.
  int blocksShown;          // runs of four frames with it
  int lastFrame;            // the frame after which the blink is off
};

void PrintTo(const BlinkCase& c, std::ostream* os) { *os << c.name; }

class Blink : public ::testing::TestWithParam<BlinkCase> {};

TEST_P(Blink, ShowsFourFramesHidesFourAndStopsAfterSixteenBlinks) {
  const BlinkCase& c = GetParam();
  TracedScene scene;
  Form1& f = scene.form();
  f.Flash(0) = -1;
  f.Flash(1) = c.phase;
  f.FlashCount(0) = c.phaseCount;
  f.FlashCount(1) = 0;
  // Stops exactly at the last frame of the blink, so the checks that follow see the state right
  // after it has switched itself off and reset its counters.
  ASSERT_EQ(scene.Render(c.lastFrame), std::nullopt);
  EXPECT_EQ(f.Flash(0), 0);
  EXPECT_EQ(f.Flash(1), 0);
  EXPECT_EQ(f.FlashCount(0), 0);
  EXPECT_EQ(f.FlashCount(1), 0);
  // More than one full cycle of eight frames, so a blink that started again would be seen.
  const int extraFrames = 10;
  ASSERT_EQ(scene.Render(extraFrames), std::nullopt);

  auto frames = scene.Frames();
  ASSERT_EQ(frames.size(), static_cast<std::size_t>(c.lastFrame + extraFrames));
  for (int frame = 1; frame <= c.lastFrame + extraFrames; ++frame) {
    bool drawn = false;
    for (const auto& r : frames[frame - 1]) {
      // Matches only at the start of the text, because the status line also mentions Stackel
      // further in.
      if (r.op() == "DrawText" && r.Str("text").rfind("Stackel =  ", 0) == 0) drawn = true;
    }
    const int sinceFirst = frame - c.firstShown;
    // The first test is needed because % keeps the sign: in frame 1 of from_hidden_phase
    // sinceFirst is -2, and -2 % 8 < 4 and -2 / 8 < 15 both hold. In the fresh run frame 124 gives
    // 123, so 123 % 8 = 3 and 123 / 8 = 15, the last frame shown; frame 129 gives 128 / 8 = 16 and
    // is hidden.
    const bool expected = sinceFirst >= 0 && sinceFirst % 8 < 4 && sinceFirst / 8 < c.blocksShown;
    EXPECT_EQ(drawn, expected) << "frame " << frame;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Blink,
                         ::testing::Values(BlinkCase{"fresh_run", 0, 0, 1, 16, 128},
                                           // a run restarted two frames into a hidden phase
                                           BlinkCase{"from_hidden_phase", -1, 2, 3, 15, 122}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

struct PixelCase {
  const char* name;
  std::int64_t stackel;
  Number ballLeft, ballTop;
  int probeX, probeY;
  Pixel expected;
};

constexpr Pixel kBackdropBlue = 0x0000FF;
constexpr Pixel kBabeRed = 0xFF0000;
// Not painted by the test, unlike the other four colours, so it has to match what the sign's
// surface holds when TracedScene has built the scene.
constexpr Pixel kSignGrey = 0x808080;
constexpr Pixel kRocksBrown = 0x996633;
constexpr Pixel kBallYellow = 0xFFFF00;

void PrintTo(const PixelCase& c, std::ostream* os) { *os << c.name; }

class ScenePixels : public ::testing::TestWithParam<PixelCase> {};

// Solid sprites, a ball with a keyed top-left corner (20 x 20) and a backdrop with a keyed
// block at 600..639 x 80..119, where the cleared black shows through.
TEST_P(ScenePixels, ShowTheLayersInStackelOrder) {
  const PixelCase& c = GetParam();
  TracedScene scene;
  Form1& f = scene.form();
  // The low and high ends of the range are equal, so exactly one colour is left out by a keyed
  // blit.
  const DDCOLORKEY key{kKeyColor, kKeyColor};
  Paint(f.BackdropSurface->Lock().pixels(), kBackdropBlue);
  PaintBlock(f.BackdropSurface->Lock().pixels(), 600, 80, 640, 120, kKeyPixel);
  f.BackdropSurface->SetColorKey(DDCKEY_SRCBLT, key);
  Paint(f.BabeSurfaces(0)->Lock().pixels(), kBabeRed);
  Paint(f.RocksSurface->Lock().pixels(), kRocksBrown);
  Paint(f.BallSurfaces(0)->Lock().pixels(), kBallYellow);
  PaintBlock(f.BallSurfaces(0)->Lock().pixels(), 0, 0, 20, 20, kKeyPixel);
  f.BallSurfaces(0)->SetColorKey(DDCKEY_SRCBLT, key);
  // Only the surfaces with index 0 were painted above, so both frame counters have to point at
  // them.
  f.aFrame = 0;
  f.bFrame = 0;
  // At full size a screen pixel maps straight to a bitmap pixel: with the ball at 150, 200 the
  // probe at 155, 205 reads bitmap pixel 5, 5 inside the keyed corner, and 200, 250 reads 50, 50
  // in the yellow.
  f.BallSize = 1.0f;
  f.Stackel = c.stackel;
  f.aLeft = c.ballLeft;
  f.aTop = c.ballTop;
  // The second frame is drawn over the black that the first one's clear left.
  ASSERT_EQ(scene.Render(2), std::nullopt);
  EXPECT_EQ(scene.shown().At(c.probeX, c.probeY), c.expected);
}

// Cases that share a ball position and a probe differ only in Stackel, so the layer order alone
// decides the colour. The last two probe inside the keyed block and just above it, with no ball
// drawn.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScenePixels,
    ::testing::Values(PixelCase{"ball_in_front_of_babe", 0, 150, 200, 200, 250, kBallYellow},
                      PixelCase{"ball_behind_babe", 1, 150, 200, 200, 250, kBabeRed},
                      PixelCase{"keyed_ball_corner_shows_babe", 0, 150, 200, 155, 205, kBabeRed},
                      PixelCase{"ball_in_front_of_rocks", 2, 500, 200, 550, 250, kBallYellow},
                      PixelCase{"ball_hidden_by_rocks", 3, 500, 200, 550, 250, kRocksBrown},
                      PixelCase{"ball_behind_sign", 2, 50, 300, 100, 350, kSignGrey},
                      PixelCase{"keyed_backdrop_leaves_black", -1, 300, 200, 620, 100, 0},
                      PixelCase{"plain_backdrop", -1, 300, 200, 620, 70, kBackdropBlue}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

struct FailureCase {
  const char* name;
  std::function<void(Form1&)> setUp;
  // Shows how far the frame got. With Stackel 0 the order is background, rocks, sign, babe, ball:
  // 3 means it failed at the babe, 4 at the ball, and 5 after the last blit.
  std::size_t blitsBeforeFailure;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class RenderFailure : public ::testing::TestWithParam<FailureCase> {};

// A failure ends the frame where it arises and shuts the program down with status 1.
TEST_P(RenderFailure, ShutsTheProgramDown) {
  TracedScene scene;
  scene.form().Stackel = 0;
  GetParam().setUp(scene.form());
  // Render gives back the exit status when the run ends, and nullopt when every frame was drawn.
  EXPECT_EQ(scene.Render(1), 1);
  auto records = scene.Records();
  EXPECT_EQ(RecordsWithOp(records, "Failure").size(), 1u);
  EXPECT_EQ(RecordsWithOp(records, "Blt").size(), GetParam().blitsBeforeFailure);
  // The flip comes at the end of a frame, so a frame that failed part way is not shown.
  EXPECT_TRUE(RecordsWithOp(records, "Flip").empty());
  EXPECT_EQ(RecordsWithOp(records, "RestoreDisplayMode").size(), 1u);
}

// 32700 itself still fits in 16 bits, whose signed limit is 32767; it is the bottom edge, top plus
// the ball's height, that passes it once the ball is more than 67 pixels high.
INSTANTIATE_TEST_SUITE_P(Cases, RenderFailure,
                         ::testing::Values(
                             // The rectangles are all worked out before the first blit.
                             FailureCase{"bottom_edge_past_16_bits", [](Form1& f) { f.aTop = 32700; }, 0},
                             FailureCase{"left_edge_past_32_bits",
                                         [](Form1& f) { f.aLeft = Number{1} << 33; }, 0},
                             FailureCase{"ball_frame_outside_surfaces", [](Form1& f) { f.aFrame = 15; }, 4},
                             FailureCase{"babe_frame_outside_surfaces", [](Form1& f) { f.bFrame = 22; }, 3},
                             FailureCase{"blink_count_past_a_byte",
                                         [](Form1& f) {
                                           // The blink has to be on, or the full counter would not
                                           // be advanced.
                                           f.Flash(0) = -1;
                                           // The largest value a byte holds, so the next count
                                           // fails. That happens with the texts, after all five
                                           // blits and before the flip.
                                           f.FlashCount(0) = 255;
                                         },
                                         5}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace stackel
