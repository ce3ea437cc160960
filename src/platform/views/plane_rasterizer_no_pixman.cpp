// The web and Windows builds have no pixman: their planes are painted by the sampler.
#include "platform/views/plane_rasterizer.h"

namespace stackel::views {

std::unique_ptr<PlaneRasterizer> MakePlaneRasterizer() { return MakeSampledPlaneRasterizer(); }

}  // namespace stackel::views
