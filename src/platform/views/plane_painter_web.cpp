// The web build has no pixman: its planes are painted by the sampler.
#include "platform/views/plane_painter.h"

namespace stackel::views {

std::unique_ptr<PlanePainter> MakePlanePainter() { return MakeSampledPlanePainter(); }

}  // namespace stackel::views
