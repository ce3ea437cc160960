// The learner's views: the ball's depth read back from the frame's blit order, the ball's
// rectangle before the clip, the presentation's clock under pause, step and slow motion, and
// whole headless runs showing that the views leave the program's trace and sound alone; the
// frame and its sounds in words (the page's description of its picture and its captions).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/backends/headless/headless_backend.h"
#include "platform/engine/directx.h"
#include "platform/engine/runtime.h"
#include "platform/views/frame_layers.h"
#include "platform/views/frame_views.h"
#include "platform/views/frame_words.h"
#include "platform/views/keys.h"
#include "platform/views/overlay.h"
#include "platform/views/plane_rasterizer.h"
#include "platform/views/presentation_clock.h"
#include "support/temp_dir.h"
#include "support/trace_reader.h"

namespace stackel {
namespace {

using testing::ReadTrace;
using testing::TraceRecord;
using views::FrameViews;
using views::PresentationClock;

// What the key that types `character` does.
views::KeyAction Typing(int character) { return views::ActionOf(views::KeyTyping(character)); }

BlitRecord BlitOf(const std::string& source, bool movingSprite = false) {
  return BlitRecord{source, nullptr, {}, {}, true, {}, movingSprite};
}

// The blits of a frame, the one at `sprite` from a surface the program marked as its moving
// sprite.
FrameRecord FrameOf(const std::vector<std::string>& sources, std::optional<std::size_t> sprite) {
  FrameRecord record;
  for (std::size_t i = 0; i < sources.size(); ++i) record.blits.push_back(BlitOf(sources[i], sprite == i));
  return record;
}

TEST(FrameLayers, TheMovingSpritesPlaceInTheBlitOrderGivesStackel) {
  struct Case {
    std::vector<std::string> blits;
    std::optional<std::size_t> sprite;
    std::optional<int> stackel;
  };
  const Case cases[] = {
      {{"background.bmp", "ball3.bmp", "rocks.bmp", "sign.bmp", "babe0.bmp"}, 1, 3},
      {{"background.bmp", "rocks.bmp", "ball0.bmp", "sign.bmp", "babe0.bmp"}, 2, 2},
      {{"background.bmp", "rocks.bmp", "sign.bmp", "ball14.bmp", "babe21.bmp"}, 3, 1},
      {{"background.bmp", "rocks.bmp", "sign.bmp", "babe7.bmp", "ball1.bmp"}, 4, 0},
      // A Stackel outside 0..3 draws no ball; the title screens draw one picture.
      {{"background.bmp", "rocks.bmp", "sign.bmp", "babe7.bmp"}, std::nullopt, std::nullopt},
      {{"splash.bmp"}, std::nullopt, std::nullopt},
      // The mark tells the sprite, not the name.
      {{"background.bmp", "ball3.bmp", "rocks.bmp"}, std::nullopt, std::nullopt},
      {{"background.bmp", "ball3.bmp", "rocks.bmp"}, 2, 0},
  };
  for (const Case& c : cases) {
    const views::LayerOrder order = views::ReadLayers(FrameOf(c.blits, c.sprite));
    EXPECT_EQ(order.sprite, c.sprite) << c.blits.size() << " blits";
    EXPECT_EQ(order.stackel, c.stackel) << c.blits.size() << " blits";
    EXPECT_EQ(order.layers.size(), c.blits.size() - (c.sprite ? 1 : 0));
  }
}

TEST(FrameWords, SayWhatTheFrameShows) {
  struct Case {
    std::vector<std::string> blits;
    std::optional<std::size_t> sprite;
    std::vector<std::string> texts;
    std::string words;
  };
  const Case cases[] = {
      {{"background.bmp", "ball3.bmp", "rocks.bmp", "sign.bmp", "babe0.bmp"},
       1,
       {"Stackel =  3"},
       "The beach scene: the ball at Stackel 3, behind the rocks, the sign and the babe."},
      {{"background.bmp", "rocks.bmp", "ball0.bmp", "sign.bmp", "babe12.bmp"},
       2,
       {},
       "The beach scene: the ball at Stackel 2, behind the sign and the babe."},
      {{"background.bmp", "rocks.bmp", "sign.bmp", "ball14.bmp", "babe21.bmp"},
       3,
       {},
       "The beach scene: the ball at Stackel 1, behind the babe."},
      {{"background.bmp", "rocks.bmp", "sign.bmp", "babe7.bmp", "ball1.bmp"},
       4,
       {},
       "The beach scene: the ball at Stackel 0, in front of all."},
      {{"background.bmp", "rocks.bmp", "sign.bmp", "babe7.bmp"},
       std::nullopt,
       {},
       "The beach scene without the ball: Stackel is outside 0 to 3."},
      // A title screen is read out whole; a text's own mark and its trailing spaces are kept
      // out of the sentence's end.
      {{"splash.bmp"},
       std::nullopt,
       {"Now Loading", "At Our Bikini Beach.", "Samples ", "It ;]", ""},
       "A title screen: Now Loading. At Our Bikini Beach. Samples. It ;]"},
      {{}, std::nullopt, {}, "A black screen."},
  };
  for (const Case& c : cases) {
    FrameRecord record = FrameOf(c.blits, c.sprite);
    for (const std::string& text : c.texts) {
      DrawCall call;
      call.kind = DrawCall::Kind::Text;
      call.text = text;
      record.calls.push_back(call);
    }
    EXPECT_EQ(views::DescribeFrame(record), c.words);
    EXPECT_EQ(views::ShowsTitleScreen(record), c.blits.size() <= 1) << c.words;
  }
}

TEST(FrameWords, CaptionEachSoundWithThePanOfTheBounces) {
  struct Case {
    std::string buffer;
    std::int32_t pan;
    std::string caption;
  };
  const Case cases[] = {
      {"sound0.wav", 0, "music"},
      {"sound1.wav", -2500, "bounce, left"},
      {"sound4.wav", 2500, "bounce, right"},
      {"sound2.wav", 0, "bounce, centre"},
      {"sound5.wav", 2500, "catch"},
      {"sound6.wav", 0, "whoop"},
      {"sound7.wav", 0, ""},
      {"splash.bmp", 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(views::SoundCaption(c.buffer, c.pan), c.caption) << c.buffer;
}

// A sound buffer tells the backend when it starts, with the pan it was last given; asked to
// play while it plays, it does not start again.
TEST(SoundStarts, AreToldToTheBackendOnceAStartWithTheirPan) {
  struct Heard : HeadlessBackend {
    using HeadlessBackend::HeadlessBackend;
    std::vector<std::pair<std::string, std::int32_t>> starts;
    void SoundStarted(const std::string& buffer, std::int32_t pan) override {
      starts.emplace_back(buffer, pan);
    }
  };
  Options options;
  options.headless = true;
  Heard backend(options);
  Runtime runtime(backend, options);
  PcmSound tone;
  tone.sampleRate = 22050;
  tone.channels = 1;
  tone.samples.assign(2205, 100);
  DirectSoundBuffer bounce(runtime, "sound1.wav", runtime.mixer().Add(tone));
  bounce.SetPan(-2500);
  bounce.Play(DSBPLAY_DEFAULT);
  bounce.Play(DSBPLAY_DEFAULT);  // still playing
  runtime.WithSound([](Mixer& mixer) {
    std::vector<std::int16_t> block(2 * 8820);
    mixer.Mix(block.data(), 8820);  // past its end
  });
  bounce.SetPan(2500);
  bounce.Play(DSBPLAY_DEFAULT);
  const std::vector<std::pair<std::string, std::int32_t>> expected = {{"sound1.wav", -2500},
                                                                      {"sound1.wav", 2500}};
  EXPECT_EQ(backend.starts, expected);
}

TEST(XRayInset, TakesThePlaceTheProgramGaveThatTheSpriteLeavesFree) {
  // A grey screen and a red sprite; the inset's panel darkens whatever place it fills.
  const Image screen(640, 480, 0x808080), sprite(100, 100, 0xFF0000);
  const PixelRect first{20, 300, 130, 452}, second{500, 300, 610, 452};
  struct Case {
    const char* what;
    PixelRect spriteAt;
    std::vector<PixelRect> places;
    std::optional<PixelRect> inset;
  };
  const Case cases[] = {
      {"both free", {300, 100, 400, 200}, {first, second}, first},
      {"the sprite over the first", {40, 320, 140, 420}, {first, second}, second},
      {"the sprite over both: the last", {100, 280, 540, 380}, {first, second}, second},
      {"no place given", {300, 100, 400, 200}, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    FrameRecord record;
    record.blits.push_back({"backdrop", &screen, {0, 0, 640, 480}, {0, 0, 640, 480}, true, {}, false});
    record.blits.push_back({"thing", &sprite, c.spriteAt, {0, 0, 100, 100}, true, {}, true});
    record.scene.insetPlaces = c.places;
    FrameViews views(views::View::XRay);
    const Image& shown = views.Compose(screen, record);
    for (const PixelRect& place : {first, second}) {
      // A corner of the place, clear of the inset's texts and of the sprite.
      const bool filled = shown.At(place.right - 3, place.bottom - 3) != 0x808080;
      const bool wanted = c.inset && c.inset->left == place.left;
      EXPECT_EQ(filled, wanted) << c.what << ", the place at " << place.left;
    }
  }
}

TEST(FrameLayers, TheBallBeforeTheClipGetsBackWhatTheEdgesCut) {
  // The ball's bitmap is 100 x 100, drawn 80 x 80; what the clip cut it took off both the
  // screen and the bitmap.
  const Image bitmap(100, 100);
  struct Case {
    const char* what;
    PixelRect destination, source, whole;
  };
  const Case cases[] = {
      {"whole", {300, 200, 380, 280}, {0, 0, 100, 100}, {300, 200, 380, 280}},
      {"left", {0, 200, 68, 280}, {12, 0, 100, 100}, {-12, 200, 68, 280}},
      {"top", {300, 0, 380, 50}, {0, 30, 100, 100}, {300, -30, 380, 50}},
      {"right", {600, 200, 640, 280}, {0, 0, 60, 100}, {600, 200, 680, 280}},
      {"bottom", {300, 414, 380, 480}, {0, 0, 100, 86}, {300, 414, 380, 494}},
  };
  for (const Case& c : cases) {
    const BlitRecord ball{"ball0.bmp", &bitmap, c.destination, c.source, true, {}};
    const PixelRect whole = views::Unclipped(ball);
    EXPECT_EQ((std::vector<int>{whole.left, whole.top, whole.right, whole.bottom}),
              (std::vector<int>{c.whole.left, c.whole.top, c.whole.right, c.whole.bottom}))
        << c.what;
  }
}

TEST(PresentationClockTest, PauseHoldsAStepMovesOneFrameSlowMotionRunsAQuarter) {
  PresentationClock clock(1'000'000);
  EXPECT_EQ(clock.ProgramUs(1'500'000), 1'500'000);  // unpaused it is the real clock
  clock.SetRate(0, 1'500'000);                       // paused
  EXPECT_EQ(clock.ProgramUs(9'000'000), 1'500'000);
  clock.Advance(16'666);  // one frame stepped
  EXPECT_EQ(clock.ProgramUs(9'000'000), 1'516'666);
  clock.SetRate(1, 9'000'000);  // resumed: no jump, then real speed again
  EXPECT_EQ(clock.ProgramUs(9'000'000), 1'516'666);
  EXPECT_EQ(clock.ProgramUs(9'100'000), 1'616'666);
  clock.SetRate(4, 9'100'000);  // slow motion
  EXPECT_EQ(clock.ProgramUs(9'500'000), 1'716'666);
  clock.SetRate(4, 9'500'000);  // asking again for the same rate changes nothing
  EXPECT_EQ(clock.ProgramUs(9'900'000), 1'816'666);
}

TEST(FrameViewsKeys, TogglesPausesAndStepsOneFlipPerKey) {
  FrameViews views;
  const Image frame(4, 4, 0x123456);
  const FrameRecord none;
  EXPECT_EQ(&views.Compose(frame, none), &frame);  // nothing on: the frame itself is shown
  EXPECT_FALSE(views.OnKey(Typing(' ')));
  EXPECT_FALSE(views.OnKey(Typing('q')));

  EXPECT_TRUE(views.OnKey(Typing('N')));  // a step asked for while running is not kept
  EXPECT_TRUE(views.OnKey(Typing('p')));
  EXPECT_TRUE(views.Paused());
  EXPECT_EQ(views.ClockDivisor(), 0);
  EXPECT_FALSE(views.TakeStep());
  views.OnKey(Typing('n'));
  views.OnKey(Typing('n'));
  EXPECT_TRUE(views.TakeStep());
  EXPECT_TRUE(views.TakeStep());
  EXPECT_FALSE(views.TakeStep());
  views.OnKey(Typing('n'));
  views.OnKey(Typing('P'));  // resuming forgets the steps not taken
  EXPECT_FALSE(views.Paused());
  EXPECT_FALSE(views.TakeStep());

  views.OnKey(Typing('s'));
  EXPECT_EQ(views.ClockDivisor(), 4);
  views.OnKey(Typing('S'));
  EXPECT_EQ(views.ClockDivisor(), 1);

  views.OnKey(Typing('X'));
  EXPECT_EQ(views.view(), views::View::XRay);
  views.OnKey(Typing('e'));  // one view at a time
  EXPECT_EQ(views.view(), views::View::Exploded);
  views.OnKey(Typing('E'));
  EXPECT_EQ(views.view(), views::View::None);
}

// Every text an overlay writes stays inside its box and inside the screen: over a plain grey
// screen, what a panel changes lies within it, and its border is whole.
constexpr Pixel kGrey = 0x808080;

// The smallest rectangle holding every pixel of the colour within `within`.
PixelRect BoxOf(const Image& picture, Pixel colour, PixelRect within) {
  PixelRect box{within.right, within.bottom, within.left, within.top};
  for (int y = within.top; y < within.bottom; ++y) {
    for (int x = within.left; x < within.right; ++x) {
      if (picture.At(x, y) != colour) continue;
      box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
             std::max(box.bottom, y + 1)};
    }
  }
  return box;
}

// The pixels within `area` that are no longer grey.
int Changed(const Image& picture, PixelRect area) {
  int changed = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) changed += picture.At(x, y) != kGrey ? 1 : 0;
  }
  return changed;
}

TEST(OverlayTexts, StayInsideTheirPanelsAndTheScreen) {
  const Image screen(640, 480, kGrey), sprite(100, 100, 0xFF0000);
  const Pixel panelFill = views::Blend(kGrey, 0x101828, 200);
  const PixelRect whole{0, 0, 640, 480};
  {
    SCOPED_TRACE("the help panel");
    FrameViews views;
    views.OnKey(Typing('h'));
    const Image& shown = views.Compose(screen, FrameRecord{});
    const PixelRect inside = BoxOf(shown, panelFill, whole);
    const PixelRect panel{inside.left - 1, inside.top - 1, inside.right + 1, inside.bottom + 1};
    EXPECT_EQ(Changed(shown, whole), Changed(shown, panel)) << "a text ran out of the panel";
    for (int x = panel.left; x < panel.right; ++x) {
      EXPECT_EQ(shown.At(x, panel.top), 0xFFE14Du) << "top border at " << x;
      EXPECT_EQ(shown.At(x, panel.bottom - 1), 0xFFE14Du) << "bottom border at " << x;
    }
    for (int y = panel.top; y < panel.bottom; ++y) {
      EXPECT_EQ(shown.At(panel.left, y), 0xFFE14Du) << "left border at " << y;
      EXPECT_EQ(shown.At(panel.right - 1, y), 0xFFE14Du) << "right border at " << y;
    }
  }
  {
    SCOPED_TRACE("the x-ray's legend and its inset");
    // A keyed backdrop and a sprite cut by the bottom right corner, whose figures are long.
    const PixelRect inset{20, 300, 130, 452};
    FrameRecord record;
    record.blits.push_back({"background.bmp", &screen, whole, whole, true, Pixel{0x00FF00}, false});
    record.blits.push_back({"a-sprite-of-a-long-name.bmp",
                            &sprite,
                            {551, 391, 640, 480},
                            {0, 0, 89, 89},
                            true,
                            Pixel{0x00FF00},
                            true});
    record.scene.insetPlaces = {inset};
    FrameViews views(views::View::XRay);
    const Image& shown = views.Compose(screen, record);
    const PixelRect legend = BoxOf(shown, panelFill, {320, 0, 640, 240});
    ASSERT_LT(legend.left, legend.right) << "no legend";
    EXPECT_LE(legend.right, 640 - 2) << "the legend touches the screen's edge";
    // Right of the legend, up to the backdrop's outline along the screen's edge, and right of
    // the inset, nothing is drawn.
    EXPECT_EQ(Changed(shown, {legend.right, legend.top, 639, legend.bottom}), 0)
        << "a text ran out of the legend";
    EXPECT_EQ(Changed(shown, {inset.right, inset.top, inset.right + 40, inset.bottom}), 0)
        << "a text ran out of the inset";
  }
  {
    SCOPED_TRACE("a title screen's one picture");
    // Not a backdrop: its number goes with it, not over the footer at the screen's bottom.
    FrameRecord record;
    record.blits.push_back({"splash.bmp", &sprite, {170, 80, 470, 420}, {0, 0, 100, 100}, true, {}, false});
    FrameViews views(views::View::XRay);
    const Image& shown = views.Compose(screen, record);
    EXPECT_EQ(Changed(shown, {0, 420, 640, 480}), 0);
    EXPECT_GT(Changed(shown, {170, 80, 300, 100}), 0) << "no number at the picture";
  }
}

// ---------------------------------------------------------------- the planes' rasterizers

// The web build paints the exploded view's planes with its own sampler; pixman paints them
// everywhere else. On a picture with hard colour edges and a transparent hole, through the
// transforms the view uses and a few harder ones, the two must agree to a level or two of
// each channel; a wrong half-pixel, a transform read the wrong way round or a hole drawn
// opaque differs by far more.
struct RasterizerCase {
  const char* what;
  views::Affine place;
};

int WorstChannel(const Image& a, const Image& b, std::size_t* differing) {
  int worst = 0;
  *differing = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    int here = 0;
    for (int shift : {16, 8, 0}) {
      here = std::max(here, std::abs(static_cast<int>((a.pixels[i] >> shift) & 0xFF) -
                                     static_cast<int>((b.pixels[i] >> shift) & 0xFF)));
    }
    worst = std::max(worst, here);
    *differing += here > 0 ? 1 : 0;
  }
  return worst;
}

Image Backdrop() {
  Image target(96, 72);
  for (int y = 0; y < target.height; ++y) {
    for (int x = 0; x < target.width; ++x)
      target.At(x, y) = static_cast<Pixel>((x * 2) << 16 | (y * 3) << 8 | 0x40);
  }
  return target;
}

const RasterizerCase kRasterizerCases[] = {
    {"whole pixels", {1, 0, 0, 1, 9, 7}},
    {"the view's oblique plane", {0.46 * 3, 0, 0.18 * 3, 0.32 * 3, 20.25, 11.5}},
    {"enlarged by a fraction", {2.6, 0, 0, 1.7, 3.3, 4.8}},
    {"shrunk", {0.45, 0, 0, 0.6, 40.5, 30.1}},
    {"turned and mirrored", {0, -1.5, 1.2, 0, 30, 60}},
};

TEST(PlaneRasterizers, TheSamplerLaysAPictureThroughATransformAsPixmanDoes) {
  // 24 x 16: four blocks of colour, a column of single pixels, a transparent hole.
  constexpr int kW = 24, kH = 16, kStride = 30;
  std::vector<std::uint32_t> argb(static_cast<std::size_t>(kStride) * kH, 0xFF00FF00u);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const std::uint32_t block[] = {0xFFFF2020u, 0xFF20FF20u, 0xFF2020FFu, 0xFFFFFFFFu};
      std::uint32_t& p = argb[static_cast<std::size_t>(y) * kStride + x];
      p = block[(x >= kW / 2 ? 1 : 0) + (y >= kH / 2 ? 2 : 0)];
      if (x == 3 && y % 2 == 0) p = 0xFF000000u;
      if (x >= 14 && x < 20 && y >= 4 && y < 12) p = 0;  // the key colour's hole
    }
  }
  const views::ArgbPicture source{argb.data(), kW, kH, kStride};
  auto pixman = views::MakePlaneRasterizer(), sampler = views::MakeSampledPlaneRasterizer();
  for (const RasterizerCase& c : kRasterizerCases) {
    Image byPixman = Backdrop(), bySampler = Backdrop();
    const PixelRect box{0, 0, byPixman.width, byPixman.height - 8};  // the bottom rows stay
    pixman->Paint(byPixman, source, c.place, box);
    sampler->Paint(bySampler, source, c.place, box);
    std::size_t differing = 0;
    EXPECT_LE(WorstChannel(byPixman, bySampler, &differing), 2)
        << c.what << ", " << differing << " pixels differ";
    EXPECT_NE(byPixman.pixels, Backdrop().pixels) << c.what;  // something was painted
    for (int y = box.bottom; y < byPixman.height; ++y) {
      for (int x = 0; x < byPixman.width; ++x) ASSERT_EQ(bySampler.At(x, y), Backdrop().At(x, y)) << c.what;
    }
  }
}

TEST(PlaneRasterizers, TheSamplerFillsAParallelogramAsPixmanDoes) {
  // Inside they agree exactly; along the edges the two smooth differently, so there only the
  // coverage's sum is held to pixman's.
  auto pixman = views::MakePlaneRasterizer(), sampler = views::MakeSampledPlaneRasterizer();
  for (const RasterizerCase& c : kRasterizerCases) {
    for (std::uint16_t alpha : {std::uint16_t{0x2000}, std::uint16_t{0xE000}}) {
      Image byPixman(96, 72, 0x102030), bySampler(96, 72, 0x102030);
      pixman->Fill(byPixman, c.place, 24, 16, 0xF0C080, alpha);
      sampler->Fill(bySampler, c.place, 24, 16, 0xF0C080, alpha);
      long pixmanSum = 0, samplerSum = 0;
      int worstInside = 0;
      for (int y = 0; y < 72; ++y) {
        for (int x = 0; x < 96; ++x) {
          const int p = static_cast<int>((byPixman.At(x, y) >> 16) & 0xFF) - 0x10;
          const int s = static_cast<int>((bySampler.At(x, y) >> 16) & 0xFF) - 0x10;
          pixmanSum += p;
          samplerSum += s;
          const bool inside = x > 0 && y > 0 && x < 95 && y < 71 && [&] {
            for (int dy = -1; dy <= 1; ++dy) {
              for (int dx = -1; dx <= 1; ++dx) {
                if (byPixman.At(x + dx, y + dy) != byPixman.At(x, y)) return false;
              }
            }
            return true;
          }();
          if (inside) worstInside = std::max(worstInside, std::abs(p - s));
        }
      }
      EXPECT_LE(worstInside, 0) << c.what << " at alpha " << alpha;
      EXPECT_GT(pixmanSum, 0) << c.what;
      EXPECT_NEAR(static_cast<double>(samplerSum), static_cast<double>(pixmanSum), 0.02 * pixmanSum + 8)
          << c.what << " at alpha " << alpha;
    }
  }
}

// ---------------------------------------------------------------- whole runs

// Flip 1300 is well into the scene for seed 1; two clicks on her bikini bottoms move the
// ball through the layers while the views are on.
constexpr int kFrames = 1760;
const char* const kClicks = " --click 1600:235,334 --click 1700:235,334";
const std::set<std::int64_t> kViewKeys = {'x', 'X', 'e', 'E', 'p', 'P', 'n', 'N', 's', 'S', 'h', 'H'};

std::string Key(int flip, char key) { return " --key " + std::to_string(flip) + ":" + std::to_string(+key); }

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool SameFile(const std::string& a, const std::string& b) {
  const std::string bytes = Bytes(a);
  return !bytes.empty() && bytes == Bytes(b);
}

struct HeadlessRun {
  testing::TempDir folder;
  std::string dir = folder.path.string();
  int status = -1;
  // A run of seed 1 to kFrames with the given clicks and keys, a trace, the sound and a
  // screenshot of each flip named.
  HeadlessRun(const std::string& input, const std::vector<int>& screenshots) {
    std::string command = std::string(STACKEL_EXECUTABLE) + " --headless --seed 1 --frames " +
                          std::to_string(kFrames) + " --trace " + dir + "/trace.jsonl --audio-out " + dir +
                          "/sound.wav" + input;
    for (int flip : screenshots) command += " --screenshot " + std::to_string(flip) + ":" + Shot(flip);
    status = std::system(command.c_str());
  }
  std::string Shot(int flip) const { return dir + "/" + std::to_string(flip) + ".png"; }
  // The trace without the KeyPress records of the views' keys.
  std::vector<std::string> TraceWithoutViewKeys(int& keyPresses) const {
    std::vector<std::string> lines;
    keyPresses = 0;
    for (const TraceRecord& r : ReadTrace(dir + "/trace.jsonl")) {
      if (r.op() == "KeyPress" && kViewKeys.count(r.Int("code")) != 0) {
        ++keyPresses;
        continue;
      }
      lines.push_back(r.line());
    }
    return lines;
  }
};

TEST(ViewsRun, TheTraceAndTheSoundAreTheSameWithTheViewsToggledAndPaused) {
  // X-ray on; a pause during which the exploded view, help and two steps come; slow motion
  // on and off; X-ray off by its capital; the space bar's neighbours are left alone.
  const std::string keys = Key(1300, 'x') + Key(1400, 'p') + Key(1400, 'e') + Key(1400, 'n') +
                           Key(1400, 'h') + Key(1400, 'n') + Key(1400, 'H') + Key(1400, 'p') +
                           Key(1450, 's') + Key(1550, 'S') + Key(1650, 'e') + Key(1650, 'X') + Key(1651, 'X');
  const HeadlessRun viewed(kClicks + keys, {1500, 1700});
  const HeadlessRun plain(kClicks, {1500, 1700});
  ASSERT_EQ(viewed.status, 0);
  ASSERT_EQ(plain.status, 0);

  int viewKeys = 0, none = 0;
  const auto viewedTrace = viewed.TraceWithoutViewKeys(viewKeys);
  const auto plainTrace = plain.TraceWithoutViewKeys(none);
  EXPECT_EQ(viewKeys, 13);  // every key still reached KeyPress
  EXPECT_EQ(none, 0);
  ASSERT_EQ(viewedTrace.size(), plainTrace.size());
  for (std::size_t i = 0; i < plainTrace.size(); ++i) {
    ASSERT_EQ(viewedTrace[i], plainTrace[i]) << "record " << i;
  }
  EXPECT_TRUE(SameFile(viewed.dir + "/sound.wav", plain.dir + "/sound.wav"));
  // At flip 1500 the x-ray was on; by 1700 every view was off again and the picture is the
  // program's own.
  EXPECT_FALSE(SameFile(viewed.Shot(1500), plain.Shot(1500)));
  EXPECT_TRUE(SameFile(viewed.Shot(1700), plain.Shot(1700)));
}

// A headless pause, step or slow motion changes only what is shown: whatever order the view
// keys come in, the program gets every key and click at its flip, reads the same clock and
// makes the same sound. Beside the views' keys each script clicks twice and ends the demo
// with the space bar at flip 1500, whose goodbye comes at 1500 however the views stand.
struct ScriptCase {
  const char* name;
  std::vector<std::pair<int, char>> keys;
};

std::vector<std::pair<int, char>> Many(int flip, char key, int count) {
  return std::vector<std::pair<int, char>>(static_cast<std::size_t>(count), {flip, key});
}

std::vector<std::pair<int, char>> Joined(std::vector<std::pair<int, char>> a,
                                         const std::vector<std::pair<int, char>>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const ScriptCase kScripts[] = {
    {"PauseStepsAndResume", {{1300, 'p'}, {1320, 'n'}, {1340, 'N'}, {1360, 'P'}}},
    {"APauseWithNoKeyAfterIt", {{1300, 'p'}}},
    {"ThousandsOfStepsAtOneFlip", Joined({{1300, 'p'}}, Many(1300, 'n', 3000))},
    {"ThousandsOfStepsThroughTheGoodbye", Joined({{1490, 'P'}}, Many(1495, 'N', 2000))},
    {"APauseAtTheLastFlip", {{kFrames - 1, 'p'}, {kFrames, 'p'}}},
    {"PauseTwiceAtOneFlip", {{1300, 'p'}, {1300, 'P'}, {1301, 'P'}, {1301, 'p'}}},
    {"EveryViewKeyInEitherCase",
     {{1200, 'x'},
      {1250, 'E'},
      {1260, 'h'},
      {1270, 'S'},
      {1280, 'p'},
      {1290, 'N'},
      {1300, 'X'},
      {1310, 'e'},
      {1320, 'H'},
      {1330, 's'},
      {1340, 'P'},
      {1341, 'n'},
      {1500, 'p'}}},
    {"SlowMotionAcrossTheClicksAndTheGoodbye", {{1340, 's'}, {1450, 'x'}, {1501, 'S'}, {1600, 's'}}},
    {"APauseOverTheClicksAndTheSpace", {{1340, 'P'}, {1399, 'e'}, {1401, 'n'}, {1500, 'h'}}},
};

void PrintTo(const ScriptCase& script, std::ostream* out) { *out << script.name; }

class PausedScript : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(PausedScript, ChangesNothingTheProgramReads) {
  const ScriptCase& script = GetParam();
  const std::string program = " --click 1350:235,334 --click 1400:235,334 --key 1500:32";
  std::string keys;
  for (const auto& [flip, key] : script.keys) keys += Key(flip, key);
  const HeadlessRun viewed(program + keys, {1301, 1450});
  const HeadlessRun plain(program, {1301, 1450});
  ASSERT_EQ(viewed.status, 0);
  ASSERT_EQ(plain.status, 0);
  int viewKeys = 0, none = 0;
  const auto viewedTrace = viewed.TraceWithoutViewKeys(viewKeys);
  const auto plainTrace = plain.TraceWithoutViewKeys(none);
  ASSERT_EQ(viewedTrace.size(), plainTrace.size()) << viewKeys << " view keys reached the program";
  for (std::size_t i = 0; i < plainTrace.size(); ++i) {
    ASSERT_EQ(viewedTrace[i], plainTrace[i]) << "record " << i;
  }
  EXPECT_TRUE(SameFile(viewed.dir + "/sound.wav", plain.dir + "/sound.wav"));
}

INSTANTIATE_TEST_SUITE_P(Scripts, PausedScript, ::testing::ValuesIn(kScripts),
                         [](const ::testing::TestParamInfo<ScriptCase>& param) {
                           return std::string(param.param.name);
                         });

TEST(ViewsRun, AHeadlessPauseHoldsThePictureOfItsFirstFlipAndAStepTheNext) {
  // Paused after flip 1400: every screenshot until the step shows flip 1401's frame with the
  // pause's tag, while the program goes on. N after 1420 shows 1421's frame and holds that
  // one; the x-ray turned on after 1430 is drawn over the held frame. Beside it a pause that
  // begins after 1420 holds the same frame, and a plain run shows frames that move.
  const std::string steps = Key(1400, 'p') + Key(1420, 'n') + Key(1430, 'x');
  const HeadlessRun stepped(kClicks + steps, {1401, 1415, 1421, 1425, 1440});
  const HeadlessRun later(kClicks + Key(1420, 'p') + Key(1430, 'x'), {1421, 1440});
  const HeadlessRun plain(kClicks, {1401, 1415});
  ASSERT_EQ(stepped.status, 0);
  ASSERT_EQ(later.status, 0);
  ASSERT_EQ(plain.status, 0);
  EXPECT_FALSE(SameFile(plain.Shot(1401), plain.Shot(1415)));    // the scene moves
  EXPECT_FALSE(SameFile(stepped.Shot(1401), plain.Shot(1401)));  // the pause's tag
  EXPECT_TRUE(SameFile(stepped.Shot(1401), stepped.Shot(1415)));
  EXPECT_FALSE(SameFile(stepped.Shot(1421), stepped.Shot(1415)));
  EXPECT_TRUE(SameFile(stepped.Shot(1421), later.Shot(1421)));
  EXPECT_TRUE(SameFile(stepped.Shot(1425), stepped.Shot(1421)));
  EXPECT_FALSE(SameFile(stepped.Shot(1440), stepped.Shot(1425)));
  EXPECT_TRUE(SameFile(stepped.Shot(1440), later.Shot(1440)));
  int keyPresses = 0, none = 0;
  EXPECT_TRUE(stepped.TraceWithoutViewKeys(keyPresses) == plain.TraceWithoutViewKeys(none));
  EXPECT_EQ(keyPresses, 3);
}

}  // namespace
}  // namespace stackel
