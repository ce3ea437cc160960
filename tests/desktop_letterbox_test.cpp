// Where the desktop puts the 640 x 480 picture in its window, and which picture pixel a click
// on the window lands on.
#include "platform/views/letterbox.h"

#include <gtest/gtest.h>

namespace stackel {
namespace {

constexpr int kW = 640, kH = 480;

TEST(DesktopLetterbox, FitsTheLargestWholeFactorCentred) {
  struct Place {
    int x, y, w, h;
  };
  struct Case {
    int outW, outH;
    Place expected;
  };
  const Case cases[] = {
      {640, 480, {0, 0, 640, 480}},         {800, 600, {80, 60, 640, 480}},  // room for 1.25: stays at 1
      {1280, 1024, {0, 32, 1280, 960}},                                      // bars above and below
      {1920, 1080, {320, 60, 1280, 960}},                                    // height limits the factor to 2
      {1920, 1440, {0, 0, 1920, 1440}},                                      // exactly 3
      {3840, 2160, {640, 120, 2560, 1920}},                                  // 4
      {320, 480, {0, 120, 320, 240}},  // smaller than the picture: scaled down whole
      {640, 100, {253, 0, 133, 100}},
  };
  for (const Case& c : cases) {
    const Place& e = c.expected;
    EXPECT_EQ(FitPicture(c.outW, c.outH, kW, kH), PixelRect::Sized(e.x, e.y, e.w, e.h))
        << c.outW << "x" << c.outH;
  }
  EXPECT_EQ(FitPicture(0, 0, kW, kH), PixelRect{});
}

TEST(DesktopLetterbox, MapsOutputPixelsToPicturePixelsAndDropsTheBars) {
  struct Case {
    int outW, outH, x, y;
    std::optional<PicturePoint> expected;
  };
  const Case cases[] = {
      {1280, 1024, 0, 32, PicturePoint{0, 0}},
      {1280, 1024, 1, 33, PicturePoint{0, 0}},  // both output pixels of a scaled pixel
      {1280, 1024, 2, 34, PicturePoint{1, 1}},
      {1280, 1024, 1279, 991, PicturePoint{639, 479}},
      {1280, 1024, 640, 31, std::nullopt},   // the bar above, just outside
      {1280, 1024, 640, 992, std::nullopt},  // the bar below
      {1920, 1080, 319, 500, std::nullopt},  // the bar left, one pixel from the picture
      {1920, 1080, 320, 60, PicturePoint{0, 0}},
      {1920, 1080, 1599, 1019, PicturePoint{639, 479}},
      {1920, 1080, 1600, 500, std::nullopt},
      {320, 480, 319, 359, PicturePoint{638, 478}},
  };
  for (const Case& c : cases) {
    PixelRect place = FitPicture(c.outW, c.outH, kW, kH);
    EXPECT_EQ(OutputToPicture(place, c.x, c.y, kW, kH), c.expected)
        << c.outW << "x" << c.outH << " at " << c.x << "," << c.y;
  }
}

}  // namespace
}  // namespace stackel
