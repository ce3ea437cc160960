// The scene's state as the program names it for the learner's state view: its members by
// group, each with its kind, and the roles the timeline plots and marks. Given once at set-up;
// the views read the values through it and know no member by its name.
#include "core/form1.h"

namespace stackel {

StateDescription Form1::DescribeState() const {
  using Role = StateMember::Role;
  StateDescription members;
  auto add = [&members](const char* group, std::string name, StateMember::Place place, bool flag = false,
                        Role role = Role::None) {
    members.push_back({std::move(name), group, std::move(place), flag, role});
  };
  auto flag = [&add](const char* group, std::string name, const Int16* place, Role role = Role::None) {
    add(group, std::move(name), place, true, role);
  };
  auto element = [](const char* name, int index) {
    return std::string(name) + "(" + std::to_string(index) + ")";
  };

  constexpr const char* kBall = "the ball";
  add(kBall, "aTop", &aTop);
  add(kBall, "aLeft", &aLeft);
  add(kBall, "aWide", &aWide);
  add(kBall, "aHigh", &aHigh);
  add(kBall, "aFrame", &aFrame);
  add(kBall, "BallSize", &BallSize, false, Role::Size);
  add(kBall, "BallStep", &BallStep);
  add(kBall, "VaryBallSpeed", &VaryBallSpeed);
  add(kBall, "RightBound", &RightBound);
  add(kBall, "BottomBound", &BottomBound);

  constexpr const char* kBabe = "the babe";
  add(kBabe, "bTop", &bTop);
  add(kBabe, "bLeft", &bLeft);
  add(kBabe, "bWide", &bWide);
  add(kBabe, "bHigh", &bHigh);
  add(kBabe, "bFrame", &bFrame);

  constexpr const char* kLayers = "the layers";
  add(kLayers, "Stackel", &Stackel, false, Role::Layer);
  add(kLayers, "cTop", &cTop);
  add(kLayers, "cLeft", &cLeft);
  add(kLayers, "cWide", &cWide);
  add(kLayers, "cHigh", &cHigh);
  add(kLayers, "dTop", &dTop);
  add(kLayers, "dLeft", &dLeft);
  add(kLayers, "dWide", &dWide);
  add(kLayers, "dHigh", &dHigh);
  add(kLayers, "eTop", &eTop);
  add(kLayers, "eLeft", &eLeft);
  add(kLayers, "eWide", &eWide);
  add(kLayers, "eHigh", &eHigh);

  constexpr const char* kClocks = "the clocks and counters";
  add(kClocks, "LastTickA", &LastTickA);
  add(kClocks, "VarySpeedA", &VarySpeedA);
  add(kClocks, "LastTickB", &LastTickB);
  add(kClocks, "VarySpeedB", &VarySpeedB);
  add(kClocks, "FrameCount", &FrameCount);
  for (int i = 0; i < 2; ++i) add(kClocks, element("FpsSample", i), &FpsSample(i));
  add(kClocks, "Cycle", &Cycle);
  add(kClocks, "ExcursionCount", &ExcursionCount);
  for (int i = 0; i < 2; ++i) add(kClocks, element("FlashCount", i), &FlashCount(i));
  add(kClocks, "LoopIndex", &LoopIndex);

  constexpr const char* kFlags = "the flags";
  add(kFlags, "zUp", &zUp, false, Role::Direction);
  add(kFlags, "zDown", &zDown, false, Role::Direction);
  add(kFlags, "zRight", &zRight, false, Role::Direction);
  add(kFlags, "zLeft", &zLeft, false, Role::Direction);
  add(kFlags, "ChangeDirection", &ChangeDirection);
  add(kFlags, "Fidget", &Fidget);
  add(kFlags, "AdvanceA", &AdvanceA);
  flag(kFlags, "AdvanceB", &AdvanceB);
  flag(kFlags, "Busy", &Busy);
  flag(kFlags, "Receding", &Receding);
  for (int i = 0; i < 2; ++i) flag(kFlags, element("Flash", i), &Flash(i));
  for (int i = 0; i < 2; ++i) flag(kFlags, element("BallSpin", i), &BallSpin(i));
  add(kFlags, "LoopUntilWeDrop", &LoopUntilWeDrop);
  // Busy is set by the fidget and the excursion too: the catch is the one that runs while she
  // is not fidgeting and the ball is not out in front.
  add(kFlags, "the catch", StateMember::Derived([this] { return Busy == kSet && Fidget && Stackel != 0; }),
      false, Role::Catch);
  return members;
}

}  // namespace stackel
