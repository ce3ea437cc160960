// The panel that names the views' keys, and the tag that says the clock is held or slowed.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/views/keys.h"
#include "platform/views/overlay.h"
#include "platform/views/views_drawing.h"

namespace stackel::views {
namespace {

constexpr const char kHelpHeading[] = "Keys of the views";

}  // namespace

// From the table: the views' keys in its order.
std::vector<std::string> HelpLines() {
  std::vector<std::string> lines;
  for (const KeyRow& row : Keys()) {
    if (!OnHelpPanel(row.action)) continue;
    std::string head(row.name);
    head += "  ";
    std::string_view does = row.does;
    for (std::size_t end = does.find('\n');; end = does.find('\n')) {
      lines.push_back(head + std::string(does.substr(0, end)));
      if (end == std::string_view::npos) break;
      does.remove_prefix(end + 1);
      head.assign(head.size(), ' ');
    }
  }
  return lines;
}

void DrawHelp(Image& picture, TextRenderer& text) {
  // As wide as its longest line, with the margin inside its border on either side.
  constexpr int kLeft = 8, kTop = 56, kMargin = 8, kLineHeight = 14;
  static const std::vector<std::string> lines = HelpLines();
  const int kLines = static_cast<int>(lines.size());
  int widest = LabelWidth(text, kHelpHeading);
  for (const std::string& line : lines) widest = std::max(widest, LabelWidth(text, line));
  PixelRect panel{kLeft, kTop, kLeft + kMargin + widest + kMargin, kTop + 24 + kLines * kLineHeight};
  FillBlend(picture, panel, kPanelColour, 200);
  Outline(picture, panel, kHighlightColour, 1);
  Label(picture, text, kLeft + kMargin, kTop + 5, kHelpHeading, kHighlightColour);
  for (int i = 0; i < kLines; ++i) {
    Label(picture, text, kLeft + kMargin, kTop + 21 + i * kLineHeight, lines[static_cast<std::size_t>(i)],
          kWordsColour);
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
