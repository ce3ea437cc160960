// Loading the benchmark frame's pictures and working out its blits from the scene state that
// the program itself assigns.
#include "scene_frame.h"

#include <memory>
#include <random>

#include "platform/formats/bmp.h"
#include "support/program_fixture.h"

namespace stackel::bench {
namespace {

// Turns a position and a size into edges, with right and bottom one past the last pixel: the ball
// at 300, 200 and 80 x 80 pixels becomes {300, 200, 380, 280}. A right edge equal to the screen's
// width therefore still fits.
PixelRect Placed(Number left, Number top, Number wide, Number high) {
  PixelRect rect{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                 static_cast<std::int32_t>(left + wide), static_cast<std::int32_t>(top + high)};
  // Every sprite of the frame lies whole on the screen, so no clipping is needed here.
  if (rect.left < 0 || rect.top < 0 || rect.right > render::kScreenWidth ||
      rect.bottom > render::kScreenHeight) {
    throw Failure("the benchmark frame's sprites must lie whole on the screen");
  }
  return rect;
}

PixelRect Whole(const Image& picture) { return PixelRect{0, 0, picture.width, picture.height}; }

// The frame is built on the heap because its blits point at its own pictures, so it must keep one
// address for life. The headless program is needed only here: the blits take numbers from it, no
// pointers.
std::unique_ptr<SceneFrame> LoadFrame(Pictures which) {
  testing::HeadlessProgram program;
  program.SetUpScene();
  Form1& f = *program.form;
  // Must come before the ball's blit is worked out below, which reads the position and size set
  // here.
  PlaceBall(f);

  auto frame = std::make_unique<SceneFrame>();
  frame->backdrop = LoadBmpFile(AssetFile("background.bmp"));
  frame->rocks = LoadBmpFile(AssetFile("rocks.bmp"));
  frame->sign = LoadBmpFile(AssetFile("sign.bmp"));
  frame->babe = LoadBmpFile(AssetFile("babe" + std::to_string(f.bFrame.value()) + ".bmp"));
  frame->ball = LoadBmpFile(AssetFile("ball" + std::to_string(f.aFrame.value()) + ".bmp"));
  if (which == Pictures::Scattered) {
    // Seeds 1 to 5, one for each picture, so no two share a random sequence and each run scatters
    // alike.
    unsigned seed = 1;
    for (Image* picture : {&frame->backdrop, &frame->rocks, &frame->sign, &frame->babe, &frame->ball}) {
      ScatterKey(*picture, seed++);
    }
  }

  // The scaled size is rounded to whole pixels before the edges are formed: 0.8 of 100 gives 80.
  const auto ballWide = static_cast<Number>(RoundHalfEven(f.BallSize * static_cast<float>(f.aWide)));
  const auto ballHigh = static_cast<Number>(RoundHalfEven(f.BallSize * static_cast<float>(f.aHigh)));
  const FrameBlit backdrop{&frame->backdrop, Placed(f.eLeft, f.eTop, f.eWide, f.eHigh.value()),
                           Whole(frame->backdrop)};
  const FrameBlit rocks{&frame->rocks, Placed(f.dLeft, f.dTop, f.dWide, f.dHigh.value()),
                        Whole(frame->rocks)};
  const FrameBlit sign{&frame->sign, Placed(f.cLeft, f.cTop, f.cWide, f.cHigh.value()), Whole(frame->sign)};
  const FrameBlit babe{&frame->babe, Placed(f.bLeft, f.bTop, f.bWide, f.bHigh), Whole(frame->babe)};
  const FrameBlit ball{&frame->ball, Placed(f.aLeft, f.aTop, ballWide, ballHigh), Whole(frame->ball)};
  // The ball behind the babe and in front of the sign, as kBallDepth says.
  frame->blits = {backdrop, rocks, sign, ball, babe};
  // A copy for BallBlit. The order of the list matters too: FrameBlitAlone picks its blits by
  // index, 3 being the ball and 4 the babe.
  frame->ballBlit = ball;
  return frame;
}

}  // namespace

// The first call loads both frames, whichever is asked for, so call it before timing starts. If
// loading throws, the next call tries again.
const SceneFrame& Frame(Pictures which) {
  static const std::unique_ptr<SceneFrame> real = LoadFrame(Pictures::Real);
  static const std::unique_ptr<SceneFrame> scattered = LoadFrame(Pictures::Scattered);
  return which == Pictures::Real ? *real : *scattered;
}

void PlaceBall(Form1& form) {
  form.aLeft = kBallLeft;
  form.aTop = kBallTop;
  form.BallSize = kBallSize;
  form.Stackel = kBallDepth;
}

std::string AssetFile(const std::string& name) { return std::string(STACKEL_ASSET_DIR) + "/" + name; }

// Draws once for each pixel, in storage order. Pixels that already hold the key keep it, so such a
// picture ends with more than half keyed.
void ScatterKey(Image& picture, unsigned seed) {
  std::mt19937 random(seed);
  std::bernoulli_distribution half(0.5);
  for (Pixel& p : picture.pixels) {
    if (half(random)) p = kKey;
  }
}

// Starts from the screen's pixels for the clear, then adds each destination in full. Overlaps
// count again, as each blit writes them anew; the ball adds 6400 pixels.
std::size_t FrameBytes(const SceneFrame& frame) {
  std::size_t pixels = static_cast<std::size_t>(render::kScreenWidth) * render::kScreenHeight;
  for (const FrameBlit& blit : frame.blits) {
    pixels += static_cast<std::size_t>(blit.destination.right - blit.destination.left) *
              (blit.destination.bottom - blit.destination.top);
  }
  return pixels * sizeof(Pixel);
}

}  // namespace stackel::bench
