// The views' colours, one name each: the panels under their words, the words, the highlight
// of headings and of the call's rectangles, the red of what a clip cut away, and the
// checkerboards that stand for a picture's key colour.
#pragma once

#include "platform/base/pixels.h"

namespace stackel::views {

constexpr Pixel kPanelColour = 0x101828;
constexpr Pixel kWordsColour = 0xFFFFFF;
// Headings, the call's number and its rectangles.
constexpr Pixel kHighlightColour = 0xFFE14D;
// The line of the program that made a call.
constexpr Pixel kSiteColour = 0x4DFFC3;
// Figures beside words in a small box.
constexpr Pixel kFiguresColour = 0xC0C0C0;
// What a clip cut away, and the screen's edges that cut it.
constexpr Pixel kCutColour = 0xFF3030;
// Where a blit that the screen's edges cut would have gone whole, outlined over the frame.
constexpr Pixel kUncutColour = 0xFF5050;
// A sprite the screen's edges leave whole.
constexpr Pixel kWholeColour = 0xB8F04A;
// The tag that says the clock is held or slowed.
constexpr Pixel kClockStateColour = 0xFF5050;

// A checkerboard of 4-pixel squares in two colours: `odd` where (x / 4 + y / 4) is odd.
struct Checkerboard {
  Pixel odd, even;
  constexpr Pixel At(int x, int y) const { return (((x >> 2) ^ (y >> 2)) & 1) != 0 ? odd : even; }
};
// A picture's key colour: on an inset of the picture in light greys, on an inset of the
// moving sprite in dark ones, and over the frame itself blended in magenta.
constexpr Checkerboard kInsetKeyCheck{0xC0C0C0, 0x808080};
constexpr Checkerboard kSpriteKeyCheck{0x303030, 0x505050};
constexpr Checkerboard kFrameKeyCheck{0xFF00FF, 0x400040};

}  // namespace stackel::views
