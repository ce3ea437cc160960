// The state view (key V): the scene's state at the flip shown, in the program's own names and
// groups as its description gives them, each value as its kind reads, and beside a value that
// changed since the flip before, the old one.
#include <string>

#include "platform/views/flip_history.h"
#include "platform/views/overlay.h"
#include "platform/views/views_drawing.h"

namespace stackel::views {
namespace {

constexpr int kTop = 8, kBottom = 404, kLineHeight = 12;
constexpr int kColumnLeft[] = {8, 328};
constexpr int kColumnWidth = 304;
constexpr int kValueAt = 118;  // from the column's left
constexpr Pixel kHeading = 0xFFE14D, kName = 0xC8D2E6, kValue = 0xFFFFFF, kChanged = 0xFF9040;

}  // namespace

void DrawStateView(Image& picture, TextRenderer& text, const FrameRecord& record, const HistoryPlace& place) {
  if (!record.scene.state) return;
  const StateDescription& members = *record.scene.state;
  const std::vector<double>& values = record.stateValues;
  const std::vector<double>* before = nullptr;
  if (place.history != nullptr) {
    const KeptFlip* previous = place.history->Find(place.shown - 1);
    if (previous != nullptr && previous->record.stateValues.size() == values.size()) {
      before = &previous->record.stateValues;
    }
  }
  for (int left : kColumnLeft)
    FillBlend(picture, {left - 4, kTop - 4, left + kColumnWidth, kBottom}, 0x101828, 185);
  int column = 0, y = kTop;
  const std::string* group = nullptr;
  for (std::size_t i = 0; i < members.size() && i < values.size(); ++i) {
    const StateMember& member = members[i];
    if (member.Derives()) continue;
    if (group == nullptr || *group != member.group) {
      // A group starts a column afresh when it would not fit whole in this one.
      std::size_t size = 0;
      for (std::size_t j = i; j < members.size() && members[j].group == member.group; ++j) {
        size += members[j].Derives() ? 0 : 1;
      }
      if (group != nullptr && y + static_cast<int>(size + 1) * kLineHeight > kBottom && column == 0) {
        column = 1;
        y = kTop;
      }
      group = &member.group;
      Label(picture, text, kColumnLeft[column], y, member.group, kHeading);
      y += kLineHeight;
    }
    const int x = kColumnLeft[column] + 8;
    Label(picture, text, x, y, member.name, kName, FigureFont());
    const bool changed = before != nullptr && (*before)[i] != values[i];
    const std::string now = StateText(member, values[i]);
    Label(picture, text, x + kValueAt, y, now, changed ? kChanged : kValue, FigureFont());
    if (changed) {
      const int after = x + kValueAt + LabelWidth(text, now, FigureFont()) + 6;
      Label(picture, text, after, y, "was " + StateText(member, (*before)[i]), kChanged, FigureFont());
    }
    y += kLineHeight;
  }
}

}  // namespace stackel::views
