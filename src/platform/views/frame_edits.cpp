// Edits of a frame's record and the history of a pixel through the frame's calls.
#include "platform/views/frame_edits.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <utility>

#include "platform/formats/json_writer.h"
#include "platform/views/frame_replay.h"

namespace stackel {
namespace {

// A call number of an edit, checked against the frame's calls.
std::size_t CheckedCall(std::size_t number, std::size_t count, const FrameEdit& edit) {
  // Calls and places count from 1 in an edit and from 0 in the vectors. A 0 is refused here, so
  // the subtraction cannot wrap.
  if (number >= 1 && number <= count) return number - 1;
  throw UsageFailure("--edit " + EditText(edit) + ": the frame has " + std::to_string(count) +
                     " calls, not " + std::to_string(number));
}

// The right and bottom edges are excluded, so an empty rectangle holds no pixel.
bool Inside(const PixelRect& rect, int x, int y) {
  return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

// What a blit did at (x, y): the blitter's own mapping of a destination pixel to its source
// pixel (blit.h), and the key it leaves out.
PixelStep::Outcome BlitOutcome(const BlitRecord& blit, int x, int y) {
  // A pixel inside also means that the destination is at least one pixel wide and high, so the
  // divisions below never divide by zero.
  if (!blit.drawn || blit.picture == nullptr || !Inside(blit.destination, x, y)) {
    return PixelStep::Outcome::Outside;
  }
  const PixelRect& to = blit.destination;
  const PixelRect& from = blit.sourceRect;
  // The offset into the destination is scaled to the source and rounded down: with a destination
  // from 100 to 200 and a source from 0 to 50, x = 151 gives 51 * 50 / 100 = 25. The product is
  // taken in 64 bits so that large rectangles do not overflow it.
  const std::int64_t sx =
      from.left + std::int64_t{x - to.left} * (from.right - from.left) / (to.right - to.left);
  const std::int64_t sy =
      from.top + std::int64_t{y - to.top} * (from.bottom - from.top) / (to.bottom - to.top);
  if (blit.key && blit.picture->At(static_cast<int>(sx), static_cast<int>(sy)) == *blit.key) {
    return PixelStep::Outcome::Key;
  }
  return PixelStep::Outcome::Written;
}

}  // namespace

std::string EditText(const FrameEdit& edit) {
  switch (edit.kind) {
    case FrameEdit::Kind::Off:
      return "off:" + std::to_string(edit.call);
    case FrameEdit::Kind::NoKey:
      return "nokey:" + std::to_string(edit.call);
    case FrameEdit::Kind::Move:
      return "move:" + std::to_string(edit.call) + ":" + std::to_string(edit.to);
  }
  return "";
}

std::size_t EditedFrame::PlaceOf(std::size_t call) const {
  // A call that is not in the list gives recorded.size().
  return static_cast<std::size_t>(std::find(recorded.begin(), recorded.end(), call) - recorded.begin());
}

EditedFrame ApplyEdits(const FrameRecord& record, const std::vector<FrameEdit>& edits) {
  const std::size_t count = record.calls.size();
  std::vector<std::size_t> order(count);
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Both are indexed by recorded call, not by place, so moves do not disturb them.
  std::vector<bool> off(count), unkeyed(count);
  for (const FrameEdit& edit : edits) {
    const std::size_t call = CheckedCall(edit.call, count, edit);
    switch (edit.kind) {
      case FrameEdit::Kind::Off:
        off[call] = !off[call];
        break;
      case FrameEdit::Kind::NoKey:
        unkeyed[call] = !unkeyed[call];
        break;
      case FrameEdit::Kind::Move: {
        const std::size_t to = CheckedCall(edit.to, count, edit);
        // The call is named by its recorded number even after earlier moves, while `to` is a place
        // in the order as it stands now. Erasing first leaves count - 1 entries, so the last place
        // is still a valid spot to insert at. With five calls, move:5:2 turns 0 1 2 3 4 into 0 1 2
        // 3 and then 0 4 1 2 3.
        order.erase(std::find(order.begin(), order.end(), call));
        order.insert(order.begin() + static_cast<std::ptrdiff_t>(to), call);
        break;
      }
    }
  }

  EditedFrame edited;
  // The recorded blits are all copied first, so that calls without edits keep valid indices;
  // edited copies are added behind them.
  edited.record.blits = record.blits;
  edited.record.scene = record.scene;
  edited.record.start = record.start;
  for (const std::size_t call : order) {
    DrawCall drawn = record.calls[call];
    // An edited blit draws from a record of its own, so the frame's stays as recorded.
    if (drawn.kind == DrawCall::Kind::Blit && (off[call] || unkeyed[call])) {
      BlitRecord blit = record.blits[drawn.blit];
      if (off[call]) blit.drawn = false;
      if (unkeyed[call]) blit.key.reset();
      edited.record.blits.push_back(blit);
      drawn.blit = edited.record.blits.size() - 1;
    }
    if (off[call] && drawn.kind == DrawCall::Kind::Fill) drawn.drawn = false;
    // A text is left out by emptying it, and PixelHistories then looks for no ink of it.
    if (off[call] && drawn.kind == DrawCall::Kind::Text) drawn.text.clear();
    edited.record.calls.push_back(drawn);
    edited.recorded.push_back(call);
    edited.off.push_back(off[call]);
    // The flag is kept for a fill or a text too, though it changes nothing in how they are drawn.
    edited.unkeyed.push_back(unkeyed[call]);
  }
  return edited;
}

const char* OutcomeName(PixelStep::Outcome outcome) {
  switch (outcome) {
    case PixelStep::Outcome::Written:
      return "written";
    case PixelStep::Outcome::Key:
      return "key";
    case PixelStep::Outcome::Outside:
      return "outside";
  }
  return "";
}

PixelHistories::PixelHistories(EditedFrame frame, int width, int height, TextRenderer& text)
    : frame_(std::move(frame)) {
  // Taken from the member, since the parameter has been moved from.
  const FrameRecord& record = frame_.record;
  FrameReplay replay(record, width, height, text);
  // There is one picture more than there are calls, so even a frame without calls has one for
  // Final() and At() to read.
  for (std::size_t i = 0; i <= record.calls.size(); ++i) after_.push_back(replay.After(i));
  // The pixels a text inks: drawn in white on black, every pixel its glyphs cover at all
  // comes out other than black.
  inked_.resize(record.calls.size());
  for (std::size_t i = 0; i < record.calls.size(); ++i) {
    const DrawCall& call = record.calls[i];
    if (call.kind != DrawCall::Kind::Text || call.text.empty()) continue;
    inked_[i] = Image(width, height);
    // White stands in for the call's own colour, since a black text would leave no trace on black.
    text.Draw(inked_[i], call.x, call.y, call.text, call.font, 0xFFFFFF);
  }
}

std::vector<PixelStep> PixelHistories::At(int x, int y) const {
  std::vector<PixelStep> steps;
  const Image& first = after_.front();
  if (x < 0 || y < 0 || x >= first.width || y >= first.height) return steps;
  const FrameRecord& record = frame_.record;
  for (std::size_t i = 0; i < record.calls.size(); ++i) {
    const DrawCall& call = record.calls[i];
    PixelStep step;
    step.call = frame_.recorded[i];
    // The colours come from the pictures on either side of the call. The outcome is worked out
    // apart from them, because a call may write the very colour that was already there.
    step.before = after_[i].At(x, y);
    step.after = after_[i + 1].At(x, y);
    switch (call.kind) {
      case DrawCall::Kind::Blit:
        step.outcome = BlitOutcome(record.blits[call.blit], x, y);
        break;
      case DrawCall::Kind::Fill:
        if (call.drawn && Inside(call.rect, x, y)) step.outcome = PixelStep::Outcome::Written;
        break;
      case DrawCall::Kind::Text:
        // Calls skipped in the constructor have an empty image here, which must be ruled out
        // before a pixel is read.
        if (!inked_[i].pixels.empty() && inked_[i].At(x, y) != 0) step.outcome = PixelStep::Outcome::Written;
        break;
    }
    steps.push_back(step);
  }
  return steps;
}

std::string PixelFileName(int x, int y) {
  return "pixel-" + std::to_string(x) + "-" + std::to_string(y) + ".json";
}

std::size_t FinalWriter(const std::vector<PixelStep>& steps) {
  // The test lowers i before the body runs, so i goes from size - 1 down to 0 without the unsigned
  // index wrapping; an empty list returns 0, its size.
  for (std::size_t i = steps.size(); i-- > 0;) {
    if (steps[i].outcome == PixelStep::Outcome::Written) return i;
  }
  return steps.size();
}

std::string PixelHistoryJson(const std::vector<PixelStep>& steps) {
  // Red is in the high byte: 0x1A2233 becomes [26, 34, 51].
  auto rgb = [](Pixel p) {
    std::string text = "[";
    text.append(std::to_string((p >> 16) & 0xFF)).append(", ");
    text.append(std::to_string((p >> 8) & 0xFF)).append(", ");
    return text.append(std::to_string(p & 0xFF)).append("]");
  };
  std::string json = "[\n";
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const PixelStep& step = steps[i];
    json += "  ";
    JsonObject entry(json, JsonObject::Layout::Spaced);
    // The number is the recorded one, so after a move the entries, which follow the drawn order,
    // need not count upwards.
    entry.Int("call", static_cast<std::int64_t>(step.call + 1)).Raw("before", rgb(step.before));
    // End() closes the object by hand, because `entry` lives until the end of the loop body and
    // the separator must come after the brace.
    entry.Raw("after", rgb(step.after)).Str("outcome", OutcomeName(step.outcome)).End();
    json += i + 1 < steps.size() ? ",\n" : "\n";
  }
  return json + "]\n";
}

}  // namespace stackel
