// The text renderer against the real fonts of the system: which faces the program's font
// names resolve to, what the drawn pixels look like (colour, transparent background, bold,
// underline, size), clipping at the image edges and the cache. What the HUD's texts cost is
// measured by the benchmark (bench/stackel_bench.cpp).
#include "platform/raster/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/base/failure.h"

namespace stackel {
namespace {

constexpr Pixel kBackground = 0x00304050;
constexpr Pixel kRed = 0x00FF0000;

struct Box {
  int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;  // inclusive
  int count = 0;
  int height() const { return count == 0 ? 0 : bottom - top + 1; }
};

// The extent and number of the pixels that differ from the background.
Box Changed(const Image& image) {
  Box box;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (image.At(x, y) == kBackground) continue;
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x);
      box.top = std::min(box.top, y);
      box.bottom = std::max(box.bottom, y);
      ++box.count;
    }
  }
  return box;
}

Image Drawn(TextRenderer& text, const std::string& s, const FontSpec& font, Pixel color = kRed,
            int width = 400, int height = 80, int x = 10, int y = 10) {
  Image image(width, height, kBackground);
  text.Draw(image, x, y, s, font, color);
  return image;
}

int Channel(Pixel p, int shift) { return static_cast<int>((p >> shift) & 0xFF); }

class TextTest : public ::testing::Test {
 protected:
  TextRenderer text_;
};

TEST_F(TextTest, ProgramFontNamesResolveToInstalledFaces) {
  struct Case {
    FontSpec font;
    const char* fileMustContain;  // empty: any installed face will do
  };
  const Case cases[] = {
      {{"Impact", 20, false, false, true}, "Narrow-Bold"},
      {{"Impact", 16, true, false, false}, "Narrow-Bold"},
      {{"Veranda", 10, true, false, false}, ""},
      {{"MS Sans Serif", 8, false, false, false}, ""},
      {{"No Such Face At All", 12, false, true, false}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.font.name);
    std::string file = text_.FaceFile(c.font);
    EXPECT_TRUE(std::filesystem::exists(file)) << file;
    EXPECT_NE(file.find(c.fileMustContain), std::string::npos) << file;
  }
}

TEST_F(TextTest, ArialResolvesToItsMetricCompatibleFace) {
  if (text_.FaceFile({"Liberation Sans", 8}).find("Liberation") == std::string::npos) {
    GTEST_SKIP() << "Liberation Sans is not installed";
  }
  EXPECT_NE(text_.FaceFile({"Arial", 8, true}).find("LiberationSans-Bold"), std::string::npos);
  EXPECT_NE(text_.FaceFile({"Arial", 8}).find("LiberationSans-Regular"), std::string::npos);
}

// Every changed pixel lies on the line from the background to the text colour, with the
// same coverage in all three channels, and the solid inside of the strokes is the colour.
TEST_F(TextTest, TextBlendsItsColourOverAnUntouchedBackground) {
  Image image = Drawn(text_, "Stackel = 3", {"Veranda", 20, true});
  Box box = Changed(image);
  ASSERT_GT(box.count, 0);
  EXPECT_GE(box.left, 10);
  EXPECT_GE(box.top, 10);
  EXPECT_LT(box.right, 250);  // the rest of the row is background

  int solid = 0;
  for (Pixel p : image.pixels) {
    if (p == kBackground) continue;
    if (p == kRed) ++solid;
    // Coverage in 0..1 implied by each channel moving from the background towards red.
    double fromRed = (Channel(p, 16) - 0x30) / double(0xFF - 0x30);
    double fromGreen = (0x40 - Channel(p, 8)) / double(0x40);
    double fromBlue = (0x50 - Channel(p, 0)) / double(0x50);
    ASSERT_GE(fromRed, 0.0);
    ASSERT_LE(fromRed, 1.0);
    ASSERT_NEAR(fromGreen, fromRed, 0.03) << std::hex << p;
    ASSERT_NEAR(fromBlue, fromRed, 0.03) << std::hex << p;
  }
  EXPECT_GT(solid, 20);
}

TEST_F(TextTest, BoldUnderlineAndSizeChangeTheCoveredPixels) {
  const std::string sample = "mnmnmn";  // no descenders, so an underline stands out
  const FontSpec plain{"Veranda", 10};
  FontSpec bold = plain;
  bold.bold = true;
  FontSpec underlined = plain;
  underlined.underline = true;
  FontSpec larger = plain;
  larger.size = 20;
  FontSpec almostTen = plain;
  almostTen.size = 10.4;
  FontSpec almostEleven = plain;
  almostEleven.size = 10.6;

  Box plainBox = Changed(Drawn(text_, sample, plain));
  Box boldBox = Changed(Drawn(text_, sample, bold));
  EXPECT_GT(boldBox.count, plainBox.count);

  Image underlinedImage = Drawn(text_, sample, underlined);
  Box underlinedBox = Changed(underlinedImage);
  EXPECT_GT(underlinedBox.bottom, plainBox.bottom);
  int lineCovered = 0;
  for (int x = plainBox.left; x <= plainBox.right; ++x) {
    lineCovered += underlinedImage.At(x, underlinedBox.bottom) != kBackground;
  }
  EXPECT_GE(lineCovered, (plainBox.right - plainBox.left + 1) * 9 / 10);

  EXPECT_GT(Changed(Drawn(text_, "H", larger)).height(), Changed(Drawn(text_, "H", plain)).height() * 3 / 2);
  // Sizes are whole points.
  EXPECT_EQ(Drawn(text_, sample, almostTen).pixels, Drawn(text_, sample, plain).pixels);
  EXPECT_NE(Drawn(text_, sample, almostEleven).pixels, Drawn(text_, sample, plain).pixels);
}

// A string drawn partly or wholly off the image gives exactly the visible part of the same
// string drawn whole: a write past the end of a row would show in the next row, and one
// above or below the image is caught by the sanitizer build. The underlined sample has long
// runs of full coverage, which are filled rather than blended.
TEST_F(TextTest, TextIsClippedToTheImage) {
  struct Sample {
    const char* text;
    FontSpec font;
  };
  const Sample samples[] = {
      {"Screen Refresh Rate- 60 FPS.  Clicking Lowers 'Stackel' By 1.", {"Arial", 8, true}},
      {"Welcome To The Program", {"Impact", 20, true, false, true}},
  };
  struct Placement {
    const char* what;
    int x, y;
  };
  const Placement placements[] = {
      {"off the left and the top", -30, -4}, {"past the right and the bottom", 13, 30},
      {"past both sides", -50, 5},           {"wholly above", 0, -100},
      {"wholly to the right", 200, 5},       {"far off", INT_MIN, INT_MAX},
  };
  constexpr int kWholeX = 20, kWholeY = 20;
  constexpr int kWidth = 150, kHeight = 40;
  for (const Sample& sample : samples) {
    SCOPED_TRACE(sample.text);
    Image whole = Drawn(text_, sample.text, sample.font, kRed, 600, 60, kWholeX, kWholeY);
    ASSERT_LT(Changed(whole).right, 599) << "the sample must fit the reference image";
    for (const Placement& p : placements) {
      SCOPED_TRACE(p.what);
      Image image(kWidth, kHeight, kBackground);
      text_.Draw(image, p.x, p.y, sample.text, sample.font, kRed);
      for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
          long long wx = static_cast<long long>(x) - p.x + kWholeX;
          long long wy = static_cast<long long>(y) - p.y + kWholeY;
          bool inside = wx >= 0 && wx < whole.width && wy >= 0 && wy < whole.height;
          Pixel expected = inside ? whole.At(static_cast<int>(wx), static_cast<int>(wy)) : kBackground;
          ASSERT_EQ(image.At(x, y), expected) << "at " << x << ", " << y;
        }
      }
    }
  }
}

TEST_F(TextTest, CachedDrawsGiveTheFirstDrawsPixels) {
  const FontSpec font{"Impact", 20, true, false, true};
  Image first = Drawn(text_, "Welcome", font);
  EXPECT_EQ(Drawn(text_, "Welcome", font).pixels, first.pixels);
  // The same string in another colour is a different bitmap, not the cached one.
  EXPECT_NE(Drawn(text_, "Welcome", font, 0x00FFFFFF).pixels, first.pixels);
  // After enough other strings to push it out of the cache, it renders the same again.
  for (int i = 0; i < 300; ++i) Drawn(text_, std::to_string(i), font, kRed, 80, 50);
  EXPECT_EQ(Drawn(text_, "Welcome", font).pixels, first.pixels);
  EXPECT_EQ(Changed(Drawn(text_, "", font)).count, 0);
}

// An empty font configuration has no faces at all: resolving a face is then a failure. The
// check runs in a fresh process so that fontconfig starts from that configuration.
TEST(TextWithoutFonts, ResolvingAFaceFails) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto config = std::filesystem::temp_directory_path() / "stackel_text_test_no_fonts.conf";
  if (std::FILE* f = std::fopen(config.c_str(), "w")) {
    std::fputs("<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n", f);
    std::fclose(f);
  }
  EXPECT_EXIT(
      {
        setenv("FONTCONFIG_FILE", config.c_str(), 1);
        TextRenderer text;
        try {
          text.FaceFile({"Arial", 8});
        } catch (const Failure&) {
          std::exit(0);
        }
        std::exit(1);
      },
      ::testing::ExitedWithCode(0), "");
  std::filesystem::remove(config);
}

}  // namespace
}  // namespace stackel
