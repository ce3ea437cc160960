// The rectangle's operations at their edges: right and bottom lie just outside, so rectangles
// that only touch share nothing, and the part two share is never inverted.
#include "platform/base/pixel_rect.h"

#include <gtest/gtest.h>

namespace stackel {
namespace {

// Runs each pair through a table, asking Overlaps in both directions because the answer must not
// depend on which rectangle is the receiver.
TEST(PixelRect, TwoRectanglesShareWhatBothHoldAndTouchingIsNotOverlapping) {
  struct Case {
    const char* what;
    PixelRect a, b;
    bool overlaps;
    PixelRect shared;
  };
  // For the far apart pair the larger left is 30 and the smaller right is 10, which would be 20
  // pixels inverted; the expected right is 30, so the result collapses at its own left and top.
  const Case cases[] = {
      {"crossing", {0, 0, 10, 10}, {5, 6, 20, 20}, true, {5, 6, 10, 10}},
      {"one inside the other", {0, 0, 640, 480}, {10, 20, 30, 40}, true, {10, 20, 30, 40}},
      {"touching on the right", {0, 0, 10, 10}, {10, 0, 20, 10}, false, {10, 0, 10, 10}},
      {"touching below", {0, 0, 10, 10}, {0, 10, 10, 20}, false, {0, 10, 10, 10}},
      {"far apart", {0, 0, 10, 10}, {30, 40, 50, 60}, false, {30, 40, 30, 40}},
      {"reaching past the picture", {-5, -7, 700, 500}, {0, 0, 640, 480}, true, {0, 0, 640, 480}},
      {"an empty one", {3, 3, 3, 9}, {0, 0, 10, 10}, false, {3, 3, 3, 9}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a.Overlaps(c.b), c.overlaps) << c.what;
    EXPECT_EQ(c.b.Overlaps(c.a), c.overlaps) << c.what;
    EXPECT_EQ(c.a.Intersect(c.b), c.shared) << c.what;
    // Ties the two methods together: the shared part is empty exactly when Overlaps says false,
    // even for a zero-width input lying inside the other.
    EXPECT_EQ(c.a.Intersect(c.b).Empty(), !c.overlaps) << c.what;
    EXPECT_GE(c.a.Intersect(c.b).Width(), 0) << c.what;
    EXPECT_GE(c.a.Intersect(c.b).Height(), 0) << c.what;
  }
}

TEST(PixelRect, ContainsItsTopLeftPixelButNotItsRightOrBottomEdge) {
  // Sized takes a corner, then width and height: 10 + 5 gives right 15, 20 + 4 gives bottom 24.
  constexpr PixelRect r = PixelRect::Sized(10, 20, 5, 4);
  static_assert(r == PixelRect{10, 20, 15, 24});
  EXPECT_TRUE(r.Contains(10, 20));
  EXPECT_TRUE(r.Contains(14, 23));
  EXPECT_FALSE(r.Contains(15, 20));
  EXPECT_FALSE(r.Contains(10, 24));
  EXPECT_FALSE(r.Contains(9, 21));
  EXPECT_FALSE(PixelRect{}.Contains(0, 0)) << "an empty rectangle holds no pixel";
  EXPECT_EQ(r.Offset(-10, 3), (PixelRect{0, 23, 5, 27}));
  EXPECT_EQ(r.Grown(2), (PixelRect{8, 18, 17, 26}));
  // Top and bottom meet at 22 while one column remains, so zero height alone must count as empty.
  EXPECT_TRUE(r.Grown(-2).Empty()) << "shrunk past its height";
}

}  // namespace
}  // namespace stackel
