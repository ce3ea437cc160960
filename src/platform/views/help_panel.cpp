// The panel that names the views' keys, and the tag that says the clock is held or slowed.
#include <algorithm>
#include <iterator>

#include "platform/views/overlay.h"
#include "platform/views/views_drawing.h"

namespace stackel::views {
namespace {

constexpr const char* kHelpLines[] = {
    "X  x-ray: blits, clip, layers, key colour",
    "E  exploded view of the layers",
    "P  pause / resume",
    "N  one frame (paused); on through the history",
    "B  back a flip through the history (paused)",
    "S  slow motion, a quarter speed",
    "V  the scene's state, what changed marked",
    "C  step through the frame's calls",
    "   . , or arrows: call by call",
    "H  this help",
};

constexpr const char kHelpHeading[] = "Keys of the views";

}  // namespace

void DrawHelp(Image& picture, TextRenderer& text) {
  // As wide as its longest line, with the margin inside its border on either side.
  constexpr int kLeft = 8, kTop = 56, kMargin = 8, kLineHeight = 14;
  constexpr int kLines = static_cast<int>(std::size(kHelpLines));
  int widest = LabelWidth(text, kHelpHeading);
  for (const char* line : kHelpLines) widest = std::max(widest, LabelWidth(text, line));
  PixelRect panel{kLeft, kTop, kLeft + kMargin + widest + kMargin, kTop + 24 + kLines * kLineHeight};
  FillBlend(picture, panel, kPanelColour, 200);
  Outline(picture, panel, kHighlightColour, 1);
  Label(picture, text, kLeft + kMargin, kTop + 5, kHelpHeading, kHighlightColour);
  for (int i = 0; i < kLines; ++i) {
    Label(picture, text, kLeft + kMargin, kTop + 21 + i * kLineHeight, kHelpLines[i], kWordsColour);
  }
}

void DrawClockState(Image& picture, TextRenderer& text, bool paused, bool slow) {
  if (!paused && !slow) return;
  const char* words = paused ? "PAUSED  (N: one frame, P: go on)" : "SLOW MOTION  x 1/4";
  constexpr int kLeft = 200, kTop = 444, kMargin = 6;
  FillBlend(picture,
            {kLeft, kTop, kLeft + kMargin + std::max(LabelWidth(text, words), 220) + kMargin, kTop + 16},
            0x000000, 160);
  Label(picture, text, kLeft + kMargin, kTop + 1, words, kClockStateColour);
}

}  // namespace stackel::views
