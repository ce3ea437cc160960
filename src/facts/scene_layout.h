// The scene's facts that the program shares with the pictures it loads and with the tests:
// the screen, where each picture stands on it and its size, where a view's inset may go, how
// many frames the loading screen lasts, how many ball frames and babe poses there are, and
// the colour that every picture leaves out.
#pragma once

#include <cstdint>

#include "platform/base/pixel_rect.h"
#include "platform/base/pixels.h"

namespace stackel {

// A picture's place on the 640 x 480 screen, given by its top-left corner and its size.
constexpr PixelRect kScreenPlace = PixelRect::Sized(0, 0, 640, 480);
// The ball starts top left; its frames are drawn scaled by BallSize.
constexpr PixelRect kBallPlace = PixelRect::Sized(0, 0, 100, 100);
constexpr PixelRect kBabePlace = PixelRect::Sized(110, 140, 250, 340);  // ends exactly at the screen's bottom
constexpr PixelRect kSignPlace = PixelRect::Sized(0, 200, 160, 260);
constexpr PixelRect kRocksPlace = PixelRect::Sized(474, 123, 166, 314);  // ends exactly at the screen's right
constexpr PixelRect kBackdropPlace = kScreenPlace;
// The title screens' picture.
constexpr PixelRect kTitlePicturePlace = PixelRect::Sized(170, 80, 300, 340);
// Where a view of the frame may put an inset without hiding the scene, best first: on the open
// sand between the babe and the rocks, else, while the ball is there, on the sea above it.
constexpr PixelRect kInsetOnTheSand =
    PixelRect::Sized(kBabePlace.right + 4, 286, kRocksPlace.left - kBabePlace.right - 4, 152);
constexpr PixelRect kInsetOnTheSea =
    PixelRect::Sized(kInsetOnTheSand.left, 170, kInsetOnTheSand.Width(), 152);

// The loading screen's frames, shown before the scene's bitmaps are loaded.
constexpr std::int64_t kSplashFrames = 1200;

// The ball's frames run 0..14, the babe's poses 0..21.
constexpr int kLastBallFrame = 14;
constexpr int kLastBabePose = 21;

// Pure green, the transparent colour of every picture: packed r + 256 g + 65536 b as the
// program gives its colour keys, and as the pixel it leaves out.
constexpr std::int32_t kKeyColor = 65280;
constexpr Pixel kKeyPixel = PixelFromColor(kKeyColor);

}  // namespace stackel
