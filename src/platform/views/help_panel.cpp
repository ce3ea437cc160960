// The panel that names the views' keys, and the tag that says the clock is held or slowed.
#include <iterator>

#include "platform/views/overlay.h"
#include "platform/views/views_drawing.h"

namespace stackel::views {
namespace {

constexpr const char* kHelpLines[] = {
    "X  x-ray: blits, clip, layers, key colour",
    "E  exploded view of the layers",
    "P  pause / resume",
    "N  one frame (paused)",
    "S  slow motion, a quarter speed",
    "H  this help",
};

}  // namespace

void DrawHelp(Image& picture, TextRenderer& text) {
  constexpr int kLeft = 8, kTop = 56, kWidth = 240, kLineHeight = 14;
  constexpr int kLines = static_cast<int>(std::size(kHelpLines));
  PixelRect panel{kLeft, kTop, kLeft + kWidth, kTop + 24 + kLines * kLineHeight};
  FillBlend(picture, panel, 0x101828, 200);
  Outline(picture, panel, 0xFFE14D, 1);
  Label(picture, text, kLeft + 8, kTop + 5, "Keys of the views", 0xFFE14D);
  for (int i = 0; i < kLines; ++i) {
    Label(picture, text, kLeft + 8, kTop + 21 + i * kLineHeight, kHelpLines[i], 0xFFFFFF);
  }
}

void DrawClockState(Image& picture, TextRenderer& text, bool paused, bool slow) {
  if (!paused && !slow) return;
  const char* words = paused ? "PAUSED  (N: one frame, P: go on)" : "SLOW MOTION  x 1/4";
  constexpr int kLeft = 200, kTop = 444;
  FillBlend(picture, {kLeft, kTop, kLeft + 232, kTop + 16}, 0x000000, 160);
  Label(picture, text, kLeft + 6, kTop + 1, words, 0xFF5050);
}

}  // namespace stackel::views
