// The step view: the back buffer after one call, with the call's rectangles, an inset of its
// source picture and the call's words and line over it.
#include "platform/views/step_view.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "platform/views/call_text.h"
#include "platform/views/frame_calls.h"
#include "platform/views/frame_edits.h"
#include "platform/views/frame_replay.h"
#include "platform/views/overlay.h"

namespace stackel::views {
namespace {

constexpr int kLineHeight = 13;
// About as many characters of the label font as fit across the panel.
constexpr std::size_t kCharactersPerLine = 92;
constexpr int kInsetSide = 120;
constexpr Pixel kKeysColour = 0xA8C8FF;
constexpr Pixel kEditedColour = 0xFF9F40;
constexpr Pixel kFinalColour = kHighlightColour;
constexpr int kHistoryWidth = 352;
constexpr int kLoupeRadius = 5;  // the neighbourhood: 11 x 11 pixels
constexpr int kLoupeZoom = 7;
constexpr const char* kEditKeys =
    "O: leave out   K: colour key   [ or ]: move earlier or later   U: undo edits   click: a pixel's history";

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

// What a call is, in a few words for the pixel history's rows.
std::string CallBrief(const FrameRecord& record, std::size_t index) {
  const DrawCall& call = record.calls[index];
  switch (call.kind) {
    case DrawCall::Kind::Blit:
      return "Blt " + record.blits[call.blit].source;
    case DrawCall::Kind::Fill:
      return "BltColorFill";
    case DrawCall::Kind::Text:
      return "DrawText \"" + (call.text.size() > 8 ? call.text.substr(0, 6) + "..." : call.text) + "\"";
  }
  return "";
}

// The places the program gave for an inset, then the four corners clear of the bar.
std::vector<PixelRect> InsetPlaces(const FrameRecord& record, const Image& frame, const PixelRect& panel,
                                   bool panelOnTop) {
  std::vector<PixelRect> places = record.scene.insetPlaces;
  const int below = panelOnTop ? panel.bottom : 0, above = panelOnTop ? frame.height : panel.top;
  for (const int top : {below + 4, above - kInsetSide - 24}) {
    for (const int left : {8, frame.width - kInsetSide - 12}) {
      places.push_back({left, top, left + kInsetSide + 4, top + kInsetSide + 20});
    }
  }
  return places;
}

// The call's line and, where a helper made the call, the program's line that called it: by
// its number alone when it is in the helper's file.
std::string SiteWithCaller(const CallSite& site) {
  std::string words = SiteText(site);
  if (!site.HasFrom()) return words;
  const bool sameFile = std::string_view(site.fromFile) == site.file;
  words += "   called from ";
  words +=
      sameFile ? "line " + std::to_string(site.fromLine) : SiteText({site.fromFile, site.fromLine, "", 0});
  return words + ": " + std::string(SourceLineText(site.fromFile, site.fromLine));
}

// The first of the places that overlaps none of the rectangles to keep clear, the most
// important first.
PixelRect ClearPlace(const std::vector<PixelRect>& places, const std::vector<PixelRect>& keepClear) {
  // When no place is clear of them all, the last of them are given up first.
  for (auto end = keepClear.end(); end != keepClear.begin(); --end) {
    for (const PixelRect& place : places) {
      if (std::none_of(keepClear.begin(), end, [&](const PixelRect& r) { return place.Overlaps(r); })) {
        return place;
      }
    }
  }
  return places.front();
}

// The history of one pixel through the (edited) frame's calls, in a panel of `box`: a row a
// call with the pixel's colour before and after and what the call did there, the call that
// gave its final colour marked, and the pixel's neighbourhood magnified.
void DrawHistory(Image& picture, const Image& frame, const EditedFrame& edited, const FrameRecord& record,
                 int px, int py, const PixelRect& box, TextRenderer& text) {
  const PixelHistories histories(edited, frame.width, frame.height, text);
  const std::vector<PixelStep> steps = histories.At(px, py);
  const std::size_t final = FinalWriter(steps);
  FillBlend(picture, box, kPanelColour, 225);
  int y = box.top + 4;
  const int x = box.left + 6;
  std::string title = "Pixel (" + std::to_string(px) + ", " + std::to_string(py) + ")  now " +
                      ColourText(histories.Final().At(px, py));
  if (final < steps.size()) title += ", from call " + std::to_string(steps[final].call + 1);
  Label(picture, text, x, y, title, kHighlightColour);
  Label(picture, text, x, y += kLineHeight, "call, as drawn", kKeysColour);
  Label(picture, text, x + 158, y, "before", kKeysColour);
  Label(picture, text, x + 226, y, "after", kKeysColour);
  Label(picture, text, x + 290, y, "what", kKeysColour);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const PixelStep& step = steps[i];
    y += kLineHeight;
    const Pixel colour = i == final ? kFinalColour : kWordsColour;
    if (i == final)
      FillBlend(picture, {box.left + 2, y - 1, box.right - 2, y + kLineHeight - 1}, 0x806000, 160);
    Label(picture, text, x, y, std::to_string(step.call + 1) + " " + CallBrief(record, step.call), colour);
    FillSolid(picture, {x + 148, y + 2, x + 155, y + 10}, step.before);
    Label(picture, text, x + 158, y, ColourText(step.before), colour);
    FillSolid(picture, {x + 216, y + 2, x + 223, y + 10}, step.after);
    Label(picture, text, x + 226, y, ColourText(step.after), colour);
    Label(picture, text, x + 290, y, OutcomeName(step.outcome), colour);
  }
  // The neighbourhood of the pixel, each pixel a square, the pixel itself outlined.
  const int side = (2 * kLoupeRadius + 1) * kLoupeZoom;
  const int left = x, top = y + kLineHeight + 4;
  const Image& now = histories.Final();
  for (int dy = -kLoupeRadius; dy <= kLoupeRadius; ++dy) {
    for (int dx = -kLoupeRadius; dx <= kLoupeRadius; ++dx) {
      const int sx = px + dx, sy = py + dy;
      const bool in = sx >= 0 && sy >= 0 && sx < now.width && sy < now.height;
      const int cx = left + (dx + kLoupeRadius) * kLoupeZoom, cy = top + (dy + kLoupeRadius) * kLoupeZoom;
      FillSolid(picture, {cx, cy, cx + kLoupeZoom, cy + kLoupeZoom}, in ? now.At(sx, sy) : kPanelColour);
    }
  }
  const int cx = left + kLoupeRadius * kLoupeZoom, cy = top + kLoupeRadius * kLoupeZoom;
  Outline(picture, {cx - 1, cy - 1, cx + kLoupeZoom + 1, cy + kLoupeZoom + 1}, kHighlightColour, 1);
  Outline(picture, {left - 1, top - 1, left + side + 1, top + side + 1}, kWordsColour, 1);
  Label(picture, text, left + side + 8, top, "written: the call drew it", kWordsColour);
  Label(picture, text, left + side + 8, top + kLineHeight, "key: its source pixel was", kWordsColour);
  Label(picture, text, left + side + 8, top + 2 * kLineHeight, "  the key colour, left out", kWordsColour);
  Label(picture, text, left + side + 8, top + 3 * kLineHeight, "outside: not covered", kWordsColour);
  Label(picture, text, left + side + 8, top + 4 * kLineHeight, "marked: gave the colour it has",
        kFinalColour);
  Label(picture, text, left + side + 8, top + 5 * kLineHeight, "click: another pixel", kKeysColour);
}

// The height of the history's panel for a frame of `count` calls.
int HistoryHeight(std::size_t count) {
  return 8 + kLineHeight * static_cast<int>(count + 2) + 8 + (2 * kLoupeRadius + 1) * kLoupeZoom + 4;
}

}  // namespace

bool StepView::OnKey(KeyAction action) {
  if (action == KeyAction::StepView) {
    on_ = !on_;
    call_ = 0;
    edits_.clear();
    pixel_.reset();
    drawnSince_ = false;
    return true;
  }
  if (!on_) return false;
  switch (action) {
    case KeyAction::LeaveOut:
      Edit(FrameEdit::Kind::Off);
      return true;
    case KeyAction::NoKey:
      Edit(FrameEdit::Kind::NoKey);
      return true;
    case KeyAction::Earlier:
      Edit(FrameEdit::Kind::Move, -1);
      return true;
    case KeyAction::Later:
      Edit(FrameEdit::Kind::Move, 1);
      return true;
    case KeyAction::UndoEdits:
      edits_.clear();
      return true;
    case KeyAction::NextCall:
      if (call_ + 1 < count_ || count_ == 0) ++call_;
      return true;
    case KeyAction::PreviousCall:
      if (count_ > 0) call_ = std::min(call_, count_ - 1);
      if (call_ > 0 && call_ != kLast) --call_;
      return true;
    case KeyAction::FirstCall:
      call_ = 0;
      return true;
    case KeyAction::LastCall:
      call_ = count_ > 0 ? count_ - 1 : kLast;
      return true;
    default:
      return false;
  }
}

bool StepView::GoTo(std::size_t call) {
  if (!on_) return false;
  call_ = call;
  if (count_ > 0) call_ = std::min(call_, count_ - 1);
  return true;
}

bool StepView::OnClick(int x, int y) {
  if (!on_) return false;
  if (x >= 0 && y >= 0) pixel_ = std::make_pair(x, y);
  return true;
}

void StepView::NewFrame() {
  // Edits made before the view has drawn any frame are of the frame it draws first.
  if (drawnSince_) {
    edits_.clear();
    pixel_.reset();
  }
  drawnSince_ = false;
}

void StepView::Edit(FrameEdit::Kind kind, int by) {
  if (count_ == 0 || order_.size() != count_) return;
  const std::size_t place = Shown(count_);
  const std::size_t call = order_[place] + 1;
  if (kind != FrameEdit::Kind::Move) {
    // Off and NoKey are switches of the call: the same edit again takes it back.
    const auto same = std::find_if(edits_.begin(), edits_.end(),
                                   [&](const FrameEdit& e) { return e.kind == kind && e.call == call; });
    if (same != edits_.end()) {
      edits_.erase(same);
    } else {
      edits_.push_back({kind, call, 1});
    }
    return;
  }
  if ((by < 0 && place == 0) || (by > 0 && place + 1 >= count_)) return;
  const std::size_t to = by < 0 ? place - 1 : place + 1;
  edits_.push_back({kind, call, to + 1});
  call_ = to;
  // Moves that put every call back where it was recorded are no edit at all.
  std::vector<std::size_t> order = order_;
  std::swap(order[place], order[to]);
  order_ = order;
  bool recorded = true;
  for (std::size_t i = 0; i < order.size(); ++i) recorded = recorded && order[i] == i;
  if (recorded) std::erase_if(edits_, [](const FrameEdit& e) { return e.kind == FrameEdit::Kind::Move; });
}

std::size_t StepView::Shown(std::size_t count) const { return count == 0 ? 0 : std::min(call_, count - 1); }

void StepView::Follow(const FrameRecord& record) {
  count_ = record.calls.size();
  call_ = Shown(count_);
  drawnSince_ = true;
  try {
    order_ = ApplyEdits(record, edits_).recorded;
  } catch (const UsageFailure&) {
    // Edits of another frame's calls: none of them holds here.
    edits_.clear();
    order_ = ApplyEdits(record, edits_).recorded;
  }
}

void StepView::Draw(Image& picture, const Image& frame, const FrameRecord& record, TextRenderer& text,
                    const std::string& leaving) const {
  const std::size_t count = record.calls.size();
  const EditedFrame edited = ApplyEdits(record, edits_);
  if (count == 0) {
    picture = frame;
    Label(picture, text, 8, frame.height - 20, "No drawing calls", kHighlightColour);
    return;
  }
  const FrameRecord& drawn = edited.record;
  FrameReplay replay(drawn, frame.width, frame.height, text);
  const std::size_t shown = Shown(count);
  const std::size_t recordedCall = edited.recorded[shown];
  const DrawCall& call = drawn.calls[shown];
  const PixelRect changed = call.kind == DrawCall::Kind::Text ? replay.Changed(shown) : PixelRect{};
  picture = replay.After(shown + 1);
  OutlineCall(picture, drawn, shown, changed);

  // Where the call drew decides where the words go: away from it, top or bottom.
  PixelRect place = changed;
  if (call.kind == DrawCall::Kind::Blit) place = drawn.blits[call.blit].destination;
  if (call.kind == DrawCall::Kind::Fill) place = call.rect;
  const bool panelOnTop =
      (place.top + place.bottom) / 2 > frame.height / 2 && place.bottom - place.top < frame.height;
  std::string words = CallWritten(record, recordedCall);
  if (edited.off[shown]) words += "   (left out)";
  if (edited.unkeyed[shown]) words += "   (drawn without its colour key)";
  std::string edits;
  for (const FrameEdit& edit : edits_) edits += (edits.empty() ? "" : ", ") + EditText(edit);
  // The bar: the call's number, its words, its lines, the keys, the edits, what waits.
  std::string number = "Call " + std::to_string(shown + 1) + " of " + std::to_string(count);
  if (recordedCall != shown) number += " (recorded " + std::to_string(recordedCall + 1) + ")";
  std::vector<std::pair<std::string, Pixel>> bar{
      {number + "   paused    . or right: next   , or left: back   Home, End   C: leave", kHighlightColour}};
  for (const std::string& line : Wrapped(words, kCharactersPerLine)) bar.emplace_back(line, kWordsColour);
  bar.emplace_back(SiteWithCaller(call.site), kSiteColour);
  bar.emplace_back(kEditKeys, kKeysColour);
  if (!edits.empty()) bar.emplace_back("Frame edited, in this view only: " + edits, kEditedColour);
  if (!leaving.empty()) bar.emplace_back(leaving, kKeysColour);
  const int panelHeight = 8 + kLineHeight * static_cast<int>(bar.size());
  const int panelTop = panelOnTop ? 0 : frame.height - panelHeight;
  const PixelRect panel{0, panelTop, frame.width, panelTop + panelHeight};
  FillBlend(picture, panel, kPanelColour, 215);
  for (std::size_t i = 0; i < bar.size(); ++i) {
    Label(picture, text, 8, panelTop + 4 + kLineHeight * static_cast<int>(i), bar[i].first, bar[i].second);
  }

  // The inset and the pixel's history stay clear of the bar, the call and the ball, and of
  // each other where they can.
  std::vector<PixelRect> keepClear{panel, place};
  for (const BlitRecord& blit : record.blits) {
    if (blit.movingSprite) keepClear.push_back(blit.destination);
  }
  const bool inset = call.kind == DrawCall::Kind::Blit && drawn.blits[call.blit].picture != nullptr;
  const PixelRect insetBox =
      inset ? ClearPlace(InsetPlaces(record, frame, panel, panelOnTop), keepClear) : PixelRect{};
  if (inset) {
    const int side = std::min(insetBox.right - insetBox.left - 4, insetBox.bottom - insetBox.top - 20);
    DrawInset(picture, drawn.blits[call.blit], insetBox.left + 2, insetBox.top + 16, side, text);
  }
  if (pixel_ && pixel_->first < frame.width && pixel_->second < frame.height) {
    const auto [px, py] = *pixel_;
    // The pixel marked on the picture; the history on the half away from it where it can be.
    const PixelRect mark{px - 3, py - 3, px + 4, py + 4};
    Outline(picture, mark, kHighlightColour, 1);
    const int height = std::min(HistoryHeight(count), frame.height - panelHeight - 8);
    const int away = px < frame.width / 2 ? frame.width - kHistoryWidth - 4 : 4;
    const int near = frame.width - kHistoryWidth - away;
    const int high = panelOnTop ? panelHeight + 4 : 4;
    const int low = panelOnTop ? frame.height - height - 4 : panelTop - height - 4;
    std::vector<PixelRect> boxes;
    for (const int left : {away, near}) {
      for (const int top : {high, low}) boxes.push_back({left, top, left + kHistoryWidth, top + height});
    }
    // Above all clear of the pixel asked about; a large call may have to be covered in part.
    std::vector<PixelRect> clearOf{panel, mark};
    clearOf.insert(clearOf.end(), keepClear.begin() + 2, keepClear.end());
    clearOf.push_back(insetBox);
    clearOf.push_back(place);
    DrawHistory(picture, frame, edited, record, px, py, ClearPlace(boxes, clearOf), text);
  }
}

}  // namespace stackel::views
