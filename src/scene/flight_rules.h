// The ball flight's rules that depend on one value alone: the two random steps of a
// direction change, the bounce sound chosen by the first, and the pan chosen by the ball's
// position. UpdateScene (ball_flight.cpp) applies them to Form1's state.
#pragma once

#include <cstdint>

#include "platform/engine/checked_values.h"

namespace stackel {

// The first draw's step: the draw times 10 as a 32-bit float, rounded half to even (0..10).
Number FirstDrawStep(float draw);

// The sound buffer (1 to 4) that a bounce plays for the first draw's step.
std::int64_t BounceSoundBuffer(Number firstDrawStep);

// The pan of the bounce sounds for the ball's left edge.
std::int32_t BouncePan(Number aLeft);

// The second draw's step: (draw + 0.4) x (VaryBallSpeed + 1) in double precision, rounded
// half to even.
Number SecondDrawStep(float draw, Int16 varyBallSpeed);

}  // namespace stackel
