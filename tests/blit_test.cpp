// The blitter: keyed copies across the vector widths, the stretch formula pixel by pixel,
// rectangles that must draw nothing, fills and scaling.
#include "platform/raster/blit.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

#include "platform/base/failure.h"

namespace stackel {
namespace {

constexpr Pixel kKey = 0x00FF00;
constexpr Pixel kGuard = 0xABCDEF;

// Distinct colours, with every third pixel (and a few more) in the key colour.
Image Pattern(int width, int height) {
  Image img(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      bool keyed = (x + 2 * y) % 3 == 0 || (x * 7 + y) % 11 == 0;
      img.At(x, y) = keyed ? kKey : static_cast<Pixel>(0x010000 * x + 0x000100 * y + 0x11);
    }
  }
  return img;
}

// What a blit must leave at destination pixel (x, y), by the nearest-pixel rule.
Pixel Expected(const Image& before, const Image& src, const PixelRect& d, const PixelRect& s,
               std::optional<Pixel> key, int x, int y) {
  if (x < d.left || x >= d.right || y < d.top || y >= d.bottom) return before.At(x, y);
  std::int64_t sw = s.right - s.left, sh = s.bottom - s.top;
  std::int64_t w = d.right - d.left, h = d.bottom - d.top;
  Pixel p = src.At(static_cast<int>(s.left + (x - d.left) * sw / w),
                   static_cast<int>(s.top + (y - d.top) * sh / h));
  return key && p == *key ? before.At(x, y) : p;
}

// Blits, with the source's opaque runs where given (made for key), and checks every pixel.
void ExpectBlit(Image dst, const PixelRect& d, const Image& src, const PixelRect& s, std::optional<Pixel> key,
                const OpaqueRuns* runs = nullptr) {
  const Image before = dst;
  ASSERT_TRUE(runs != nullptr ? Blit(dst, d, src, s, *runs) : Blit(dst, d, src, s, key));
  for (int y = 0; y < dst.height; ++y) {
    for (int x = 0; x < dst.width; ++x) {
      ASSERT_EQ(dst.At(x, y), Expected(before, src, d, s, key, x, y)) << "at " << x << "," << y;
    }
  }
}

// Same-size copies over widths that end in each part of the vector loops.
TEST(Blit, SameSizeCopiesKeepDestinationUnderTheKey) {
  for (int width : {1, 3, 7, 8, 15, 16, 17, 37, 640}) {
    SCOPED_TRACE(width);
    Image src = Pattern(width + 3, 6);
    Image dst(width + 5, 9, kGuard);
    PixelRect s{3, 1, width + 3, 6};
    PixelRect d{2, 3, width + 2, 8};
    ExpectBlit(dst, d, src, s, kKey);
    ExpectBlit(dst, d, src, s, std::nullopt);
  }
}

TEST(Blit, StretchTakesTheNearestSourcePixel) {
  struct Case {
    const char* name;
    PixelRect src;
    PixelRect dst;
  };
  const Case cases[] = {
      {"ShrinkBall", {0, 0, 100, 100}, {3, 5, 83, 85}},
      {"ShrinkCutBall", {27, 0, 100, 93}, {0, 10, 78, 90}},
      {"Grow", {1, 2, 6, 5}, {0, 0, 17, 11}},
      {"OddRatios", {2, 1, 9, 6}, {4, 4, 7, 17}},
      {"RowsOnly", {0, 0, 10, 4}, {5, 1, 15, 10}},
      {"ColumnsOnly", {0, 3, 10, 7}, {1, 2, 24, 6}},
      {"OnePixelSpread", {4, 4, 5, 5}, {0, 0, 9, 7}},
      // Eight destination pixels span 17 source columns, more than the vector path loads.
      {"ShrinkBelowHalf", {0, 0, 100, 100}, {2, 3, 45, 40}},
  };
  const Image src = Pattern(100, 100);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image dst(90, 90, kGuard);
    ExpectBlit(dst, c.dst, src, c.src, kKey);
    ExpectBlit(dst, c.dst, src, c.src, std::nullopt);
  }
}

// A sprite's rows in four kinds: opaque, all key, opaque with key at the left edge and a key
// gap that moves from row to row (so runs start and end at every offset), and scattered key.
Image Sprite(int width, int height) {
  Image img = Pattern(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool gap = x < 2 || (x >= 5 + y % 13 && x < 20 + y % 7);
      const int kind = y % 4;
      if (kind == 3) continue;
      img.At(x, y) = kind == 1 || (kind == 2 && gap) ? kKey : static_cast<Pixel>(0x010101 * (x + y));
    }
  }
  return img;
}

// Blits with the picture's opaque runs: the same pixels as the keyed blend, same-size and
// stretched, whole and cut, from any row kind; runs made for another picture are not used.
TEST(Blit, ByOpaqueRunsTheSamePixelsAsKeyedPerPixel) {
  struct Case {
    const char* name;
    PixelRect src;
    PixelRect dst;
    int dstWidth;
  };
  const Case cases[] = {
      {"Whole", {0, 0, 100, 100}, {4, 3, 104, 103}, 110},
      {"WholeOntoItsWidth", {0, 0, 100, 100}, {0, 0, 100, 100}, 100},
      {"Cut", {3, 1, 71, 98}, {0, 5, 68, 102}, 110},
      {"ShrinkBall", {0, 0, 100, 100}, {3, 5, 83, 85}, 110},
      {"ShrinkCutBall", {27, 0, 100, 93}, {0, 10, 78, 90}, 110},
      {"Grow", {1, 2, 26, 25}, {0, 0, 107, 61}, 110},
      {"ShrinkBelowHalf", {0, 0, 100, 100}, {2, 3, 45, 40}, 110},
  };
  const Image sprite = Sprite(100, 100);
  const OpaqueRuns runs(sprite, kKey);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectBlit(Image(c.dstWidth, 110, kGuard), c.dst, sprite, c.src, kKey, &runs);
  }
  SCOPED_TRACE("RunsOfAnotherPicture");
  const Image wider = Sprite(101, 100);
  ExpectBlit(Image(110, 110, kGuard), PixelRect{0, 0, 101, 100}, wider, PixelRect{0, 0, 101, 100}, kKey,
             &runs);
}

TEST(Blit, OverlappingCopyWithinOneImageReadsThePictureBeforeTheBlit) {
  Image img = Pattern(20, 10);
  const Image before = img;
  PixelRect s{0, 0, 15, 8};
  PixelRect d{3, 1, 18, 9};
  ASSERT_TRUE(Blit(img, d, img, s, kKey));
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      ASSERT_EQ(img.At(x, y), Expected(before, before, d, s, kKey, x, y)) << x << "," << y;
    }
  }
}

// Rectangles checked against a 10x8 image; each must make Blit and Fill do nothing.
struct BadRect {
  const char* name;
  PixelRect rect;
};
const BadRect kBadRects[] = {
    {"Empty", {3, 3, 3, 6}},
    {"EmptyRows", {3, 3, 6, 3}},
    {"InvertedColumns", {6, 2, 3, 5}},
    {"InvertedRows", {2, 6, 5, 3}},
    {"LeftOutside", {-1, 2, 5, 5}},
    {"TopOutside", {2, -1, 5, 5}},
    {"RightOutside", {2, 2, 11, 5}},
    {"BottomOutside", {2, 2, 5, 9}},
    {"FarOutside", {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}},
    {"WhollyOutside", {640, 480, 740, 580}},
};

TEST(Blit, BadRectanglesDrawNothing) {
  const Image src = Pattern(10, 8);
  const PixelRect whole{0, 0, 10, 8};
  for (const BadRect& bad : kBadRects) {
    SCOPED_TRACE(bad.name);
    Image dst(10, 8, kGuard);
    EXPECT_FALSE(Blit(dst, bad.rect, src, whole, kKey));
    EXPECT_FALSE(Blit(dst, whole, src, bad.rect, kKey));
    EXPECT_FALSE(Blit(dst, bad.rect, src, whole, std::nullopt));
    EXPECT_FALSE(Fill(dst, bad.rect, 0x123456));
    EXPECT_EQ(dst.pixels, std::vector<Pixel>(80, kGuard));
  }
}

TEST(Blit, ImageWhosePixelsAreShortDrawsNothing) {
  Image src = Pattern(10, 8);
  Image dst(10, 8, kGuard);
  dst.pixels.resize(40);
  EXPECT_FALSE(Blit(dst, PixelRect{0, 0, 10, 8}, src, PixelRect{0, 0, 10, 8}, std::nullopt));
  EXPECT_FALSE(Fill(dst, PixelRect{0, 6, 10, 8}, 0));
  EXPECT_EQ(dst.pixels, std::vector<Pixel>(40, kGuard));
}

TEST(Fill, FillsExactlyTheRectangle) {
  for (PixelRect rect : {PixelRect{2, 1, 7, 5}, PixelRect{0, 2, 10, 6}, PixelRect{0, 0, 10, 8}}) {
    Image dst(10, 8, kGuard);
    ASSERT_TRUE(Fill(dst, rect, 0x123456));
    for (int y = 0; y < dst.height; ++y) {
      for (int x = 0; x < dst.width; ++x) {
        bool inside = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
        ASSERT_EQ(dst.At(x, y), inside ? 0x123456u : kGuard) << x << "," << y;
      }
    }
  }
}

TEST(ScaleNearest, CopiesPixelsSoTheKeyStaysExact) {
  const Image src = Pattern(100, 100);
  for (auto [width, height] : {std::pair{80, 80}, std::pair{37, 121}, std::pair{100, 100}}) {
    Image scaled = ScaleNearest(src, width, height);
    ASSERT_EQ(scaled.width, width);
    ASSERT_EQ(scaled.height, height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        ASSERT_EQ(scaled.At(x, y), src.At(x * 100 / width, y * 100 / height)) << x << "," << y;
      }
    }
  }
  EXPECT_TRUE(ScaleNearest(src, 0, 5).pixels.empty());
  EXPECT_THROW(ScaleNearest(src, -1, 5), Failure);
}

}  // namespace
}  // namespace stackel
