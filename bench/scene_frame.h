// The frame every benchmark composes: the scene's pictures (the generated assets, or the same
// pictures with about half of their pixels turned to the key colour at random) and the blits
// of one frame from back to front, worked out from the scene's own geometry.
#pragma once

#include <string>
#include <vector>

#include "core/form1.h"
#include "facts/scene_layout.h"
#include "platform/base/pixels.h"
#include "platform/raster/blit.h"
#include "render/screen_text.h"

namespace stackel::bench {

constexpr Pixel kKey = kKeyPixel;

enum class Pictures { Real, Scattered };

// The ball at a typical place of its flight: whole on the screen, shrunk to 80 x 80, behind
// the babe.
constexpr Number kBallLeft = 300;
constexpr Number kBallTop = 200;
constexpr float kBallSize = 0.8f;
constexpr std::int64_t kBallDepth = 1;

// One blit of the frame: a picture, where it lands and which part of it is taken.
struct FrameBlit {
  const Image* picture;
  PixelRect destination;
  PixelRect source;
  bool Stretched() const {
    return destination.right - destination.left != source.right - source.left ||
           destination.bottom - destination.top != source.bottom - source.top;
  }
};

struct SceneFrame {
  Image backdrop, rocks, sign, babe, ball;
  std::vector<FrameBlit> blits;  // back to front
  FrameBlit ballBlit{};          // the ball's, also among the blits
  SceneFrame() = default;
  SceneFrame(const SceneFrame&) = delete;  // the blits point into the pictures
  SceneFrame& operator=(const SceneFrame&) = delete;
};

// The frame with the given pictures, loaded once; fails when the assets are not generated.
const SceneFrame& Frame(Pictures which);

// Places the ball as above on the scene's state.
void PlaceBall(Form1& form);

// The generated file of that name in the build directory.
std::string AssetFile(const std::string& name);

// Turns about half of the pixels of a picture into the key colour, at random with a fixed
// seed, so that keyed and unkeyed pixels alternate unpredictably.
void ScatterKey(Image& picture, unsigned seed);

// The bytes the frame must move at least: every blit's destination area and the clear.
std::size_t FrameBytes(const SceneFrame& frame);

}  // namespace stackel::bench
