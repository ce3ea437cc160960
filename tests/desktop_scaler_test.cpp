// The desktop's own scaling: every window pixel of the picture's place shows the picture pixel
// that a click there is mapped to, for whole factors and for a window smaller than the picture,
// and the rows of the place are shared out among the picture rows without gap or overlap.
#include "platform/backends/desktop/scaler.h"

#include <gtest/gtest.h>

namespace stackel {
namespace {

TEST(DesktopScaler, EveryPlacePixelShowsThePixelAClickThereLandsOn) {
  // 13 columns: the doubling loop takes four at a time, so one is left for its tail.
  constexpr int kW = 13, kH = 5;
  Image picture(kW, kH);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) picture.At(x, y) = static_cast<Pixel>(0x10000 * y + x + 1);
  }
  struct Case {
    int outW, outH;
  };
  const Case cases[] = {
      {13, 5},   // x1: copied as it is
      {26, 10},  // x2
      {39, 16},  // x3 with a bar below
      {52, 20},  // x4
      {9, 4},    // smaller than the picture: columns and rows dropped
      {11, 3},
  };
  for (const Case& c : cases) {
    PixelRect place = FitPicture(c.outW, c.outH, kW, kH);
    PictureScaler scaler(place, kW, kH);
    Image shown(place.Width(), place.Height());
    int nextRow = 0;
    for (int y = 0; y < kH; ++y) {
      int first = scaler.FirstRowOf(y), end = scaler.FirstRowOf(y + 1);
      ASSERT_EQ(first, nextRow) << c.outW << "x" << c.outH << " row " << y;
      for (int row = first; row < end; ++row) scaler.ExpandRow(picture.Row(y), shown.Row(row));
      nextRow = end;
    }
    ASSERT_EQ(nextRow, place.Height()) << c.outW << "x" << c.outH;
    for (int y = 0; y < place.Height(); ++y) {
      for (int x = 0; x < place.Width(); ++x) {
        auto point = OutputToPicture(place, place.left + x, place.top + y, kW, kH);
        ASSERT_TRUE(point.has_value());
        ASSERT_EQ(shown.At(x, y), picture.At(point->x, point->y))
            << c.outW << "x" << c.outH << " at " << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace stackel
