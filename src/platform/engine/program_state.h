// The program's own description of its state, for the learner's views alone: each member it
// names, the group it belongs to, its kind and where it lives. The program gives the list once
// at set-up; the runtime reads the values at every flip into the frame's record. Reading them
// changes nothing, and no view knows a member by its name: what a view singles out (the
// layer the moving sprite stands in, its size, its bounces and catches) the list says by role.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "platform/engine/checked_values.h"

namespace stackel {

struct StateMember {
  // How a value reads: a 16-bit flag as set or clear, a float as a float, and so on.
  enum class Kind { kNumber, kInt16, kFlag16, kInt32, kByte, kBool, kFloat };
  // What the timeline plots or marks.
  enum class Role {
    None,
    Layer,      // the moving sprite's slot in the order
    Size,       // the moving sprite's size
    Direction,  // a direction of flight: a change of any of them is a bounce
    Catch,      // set while the scene's catch runs
  };
  // What no one member says, worked out from several: true while it lasts. It is no member
  // of the program's, so the state view and state.json leave it out; the timeline reads it.
  using Derived = std::function<bool()>;
  using Place = std::variant<const Number*, const Int16*, const Int32*, const Byte*, const bool*,
                             const float*, Derived>;

  std::string name;   // the program's own, "Flash(0)" for an element
  std::string group;  // "the ball", "the flags", ...
  Place place;
  bool flag = false;  // a 16-bit flag (Int16 read as -1 set, 0 clear)
  Role role = Role::None;

  Kind kind() const;
  bool Derives() const { return std::holds_alternative<Derived>(place); }
  // The value as it stands now; every kind fits a double whole.
  double Read() const;
};

using StateDescription = std::vector<StateMember>;

// A value as a learner reads it: "set", "clear", "true", "0.7", "212".
std::string StateText(const StateMember& member, double value);
// A value as JSON: -1/0 for a flag, true/false, a float with 9 significant digits, a whole number.
std::string StateJsonValue(const StateMember& member, double value);
// One flat object {"name": value, ...} in the description's order.
std::string StateJson(const StateDescription& members, const std::vector<double>& values);

}  // namespace stackel
