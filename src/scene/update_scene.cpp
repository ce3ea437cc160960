// UpdateScene, one pass of the scene per frame: it drives the ball (ball_flight.cpp) and, on
// the scene clock's beat, the babe (babe_routines.cpp), in this order.
#include "core/form1.h"

namespace stackel {

void Form1::UpdateScene() {
  SpinStep();                              // the ball's frame, on the ball clock
  if (AdvanceB == kSet) SceneClockStep();  // the babe: fidget, excursion, catch
  MoveStep();                              // the ball moves one step
  BounceTests();                           // and bounces at the limits
  if (ChangeDirection) DirectionChange();  // a bounce draws a new step and plays its sound
}

}  // namespace stackel
