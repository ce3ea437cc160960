// The step view: the back buffer after one call, with the call's rectangles, an inset of its
// source picture and the call's words and line over it.
#include "platform/views/step_view.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/engine/call_text.h"
#include "platform/engine/frame_capture.h"
#include "platform/engine/frame_replay.h"
#include "platform/views/overlay.h"

namespace stackel::views {
namespace {

constexpr int kLineHeight = 13;
// About as many characters of the label font as fit across the panel.
constexpr std::size_t kCharactersPerLine = 92;
constexpr int kInsetSide = 120;

constexpr std::size_t kLast = std::numeric_limits<std::size_t>::max();

// Cuts text into lines of at most `width` characters at spaces where it can.
std::vector<std::string> Wrapped(const std::string& text, std::size_t width) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (text.size() - at > width) {
    std::size_t cut = text.rfind(' ', at + width);
    if (cut == std::string::npos || cut <= at) cut = at + width;
    lines.push_back(text.substr(at, cut - at));
    at = cut < text.size() && text[cut] == ' ' ? cut + 1 : cut;
  }
  lines.push_back(text.substr(at));
  return lines;
}

// The source picture of a blit, shrunk by the nearest pixel into a square of `side` at
// (left, top), its key colour under a grey checkerboard, with the source rectangle outlined.
void DrawInset(Image& picture, const BlitRecord& blit, int left, int top, int side, TextRenderer& text) {
  const Image& source = *blit.picture;
  const int longest = std::max({source.width, source.height, 1});
  const int scale = std::max(1, (longest + side - 1) / std::max(side, 1));
  const int wide = std::max(1, source.width / scale), high = std::max(1, source.height / scale);
  FillSolid(picture, {left - 2, top - 16, left + std::max(wide, side) + 2, top + high + 2}, kPanelColour);
  // Inset pixel x shows source column x * scale; what the call leaves out of the picture (a
  // clip's cut) is dimmed under red.
  const InsetGrid grid{{0, 0, wide * scale, high * scale}, wide, high};
  DrawPictureInset(picture, left, top, {&source, blit.key, grid, kInsetKeyCheck, grid, blit.sourceRect});
  const PixelRect& s = blit.sourceRect;
  Outline(picture,
          {left + s.left / scale, top + s.top / scale, left + (s.right + scale - 1) / scale,
           top + (s.bottom + scale - 1) / scale},
          kHighlightColour, 1);
  Label(picture, text, left, top - 14, blit.source, kWordsColour);
}

}  // namespace

bool StepView::OnKey(int code) {
  if (code == 'c' || code == 'C') {
    on_ = !on_;
    call_ = 0;
    return true;
  }
  if (!on_) return false;
  if (code <= kKeyFirstCall) {
    call_ = static_cast<std::size_t>(kKeyFirstCall - static_cast<std::int64_t>(code));
    if (count_ > 0) call_ = std::min(call_, count_ - 1);
    return true;
  }
  switch (code) {
    case '.':
    case kKeyRight:
      if (call_ + 1 < count_ || count_ == 0) ++call_;
      return true;
    case ',':
    case kKeyLeft:
      if (count_ > 0) call_ = std::min(call_, count_ - 1);
      if (call_ > 0 && call_ != kLast) --call_;
      return true;
    case kKeyHome:
      call_ = 0;
      return true;
    case kKeyEnd:
      call_ = count_ > 0 ? count_ - 1 : kLast;
      return true;
    default:
      return false;
  }
}

std::size_t StepView::Shown(std::size_t count) const { return count == 0 ? 0 : std::min(call_, count - 1); }

void StepView::Follow(std::size_t count) {
  count_ = count;
  call_ = Shown(count);
}

void StepView::Draw(Image& picture, const Image& frame, const FrameRecord& record, TextRenderer& text) const {
  FrameReplay replay(record, frame.width, frame.height, text);
  const std::size_t count = replay.CallCount();
  if (count == 0) {
    picture = frame;
    Label(picture, text, 8, frame.height - 20, "No drawing calls", kHighlightColour);
    return;
  }
  const std::size_t shown = Shown(count);
  const DrawCall& call = record.calls[shown];
  const PixelRect changed = call.kind == DrawCall::Kind::Text ? replay.Changed(shown) : PixelRect{};
  picture = replay.After(shown + 1);
  OutlineCall(picture, record, shown, changed);

  // Where the call drew decides where the words go: away from it, top or bottom.
  PixelRect place = changed;
  if (call.kind == DrawCall::Kind::Blit) place = record.blits[call.blit].destination;
  if (call.kind == DrawCall::Kind::Fill) place = call.rect;
  const bool panelOnTop =
      (place.top + place.bottom) / 2 > frame.height / 2 && place.bottom - place.top < frame.height;
  const std::vector<std::string> lines = Wrapped(CallWritten(record, shown), kCharactersPerLine);
  const int panelHeight = 8 + kLineHeight * static_cast<int>(lines.size() + 2);
  const int panelTop = panelOnTop ? 0 : frame.height - panelHeight;
  FillBlend(picture, {0, panelTop, frame.width, panelTop + panelHeight}, kPanelColour, 215);
  int y = panelTop + 4;
  Label(picture, text, 8, y,
        "Call " + std::to_string(shown + 1) + " of " + std::to_string(count) +
            "   paused    . or right: next   , or left: back   Home, End   C: leave",
        kHighlightColour);
  for (const std::string& line : lines) Label(picture, text, 8, y += kLineHeight, line, kWordsColour);
  Label(picture, text, 8, y + kLineHeight, SiteText(call.site), kSiteColour);

  if (call.kind == DrawCall::Kind::Blit && record.blits[call.blit].picture != nullptr) {
    const BlitRecord& blit = record.blits[call.blit];
    const PixelRect panel{0, panelTop, frame.width, panelTop + panelHeight};
    const std::vector<PixelRect>& places = record.scene.insetPlaces;
    const auto free = std::find_if(places.begin(), places.end(), [&](const PixelRect& p) {
      return !p.Overlaps(blit.destination) && !p.Overlaps(panel);
    });
    if (free != places.end()) {
      // A place the program gave for an inset, clear of the call and the panel.
      const int side = std::min(free->right - free->left - 4, free->bottom - free->top - 20);
      DrawInset(picture, blit, free->left + 2, free->top + 16, side, text);
    } else {
      // Else the upper corner farther from the destination, clear of the panel.
      const bool right = (blit.destination.left + blit.destination.right) / 2 < frame.width / 2;
      const int insetTop = panelOnTop ? panelHeight + 20 : 20;
      DrawInset(picture, blit, right ? frame.width - kInsetSide - 8 : 8, insetTop, kInsetSide, text);
    }
  }
}

}  // namespace stackel::views
