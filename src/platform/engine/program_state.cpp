// Reading and writing the values of the program's state as its description says.
#include "platform/engine/program_state.h"

#include <cstdio>
#include <type_traits>

#include "platform/formats/json_writer.h"

namespace stackel {

StateMember::Kind StateMember::kind() const {
  return std::visit(
      [this](const auto& p) {
        using T = std::remove_cv_t<std::remove_pointer_t<std::remove_cvref_t<decltype(p)>>>;
        if constexpr (std::is_same_v<T, Derived>) return Kind::kBool;
        if constexpr (std::is_same_v<T, Number>) return Kind::kNumber;
        if constexpr (std::is_same_v<T, Int16>) return flag ? Kind::kFlag16 : Kind::kInt16;
        if constexpr (std::is_same_v<T, Int32>) return Kind::kInt32;
        if constexpr (std::is_same_v<T, Byte>) return Kind::kByte;
        if constexpr (std::is_same_v<T, bool>) return Kind::kBool;
        return Kind::kFloat;
      },
      place);
}

double StateMember::Read() const {
  return std::visit(
      [](const auto& p) {
        using T = std::remove_cv_t<std::remove_pointer_t<std::remove_cvref_t<decltype(p)>>>;
        if constexpr (std::is_same_v<T, Derived>) return p() ? 1.0 : 0.0;
        // A number, a float or a truth value converts as it stands; a checked kind by its value.
        else if constexpr (std::is_same_v<T, Number> || std::is_same_v<T, bool> || std::is_same_v<T, float>) {
          return static_cast<double>(*p);
        } else {
          return static_cast<double>(p->value());
        }
      },
      place);
}

namespace {

std::string Whole(double value) { return std::to_string(static_cast<std::int64_t>(value)); }

// As the trace writes a float (9 significant digits), or as a learner reads one: the fewest
// digits that give the float back (0.8 rather than 0.800000012).
std::string FloatText(double value, int digits) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*g", digits, value);
  return text;
}

}  // namespace

std::string StateText(const StateMember& member, double value) {
  switch (member.kind()) {
    case StateMember::Kind::kFlag16:
      if (value == kSet) return "set";
      if (value == kClear) return "clear";
      return Whole(value);
    case StateMember::Kind::kBool:
      return value != 0 ? "true" : "false";
    case StateMember::Kind::kFloat:
      return FloatText(value, 7);
    default:
      return Whole(value);
  }
}

std::string StateJsonValue(const StateMember& member, double value) {
  switch (member.kind()) {
    case StateMember::Kind::kBool:
      return value != 0 ? "true" : "false";
    case StateMember::Kind::kFloat:
      return FloatText(value, 9);
    default:
      return Whole(value);
  }
}

std::string StateJson(const StateDescription& members, const std::vector<double>& values) {
  std::string json = "{";
  bool first = true;
  for (std::size_t i = 0; i < members.size() && i < values.size(); ++i) {
    if (members[i].Derives()) continue;
    json += first ? "\n  " : ",\n  ";
    first = false;
    AppendJsonString(json, members[i].name);
    json += ": ";
    json += StateJsonValue(members[i], values[i]);
  }
  return json + "\n}\n";
}

}  // namespace stackel
