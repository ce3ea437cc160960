// The web build's glyph source (stb_truetype) built natively: a font file it cannot find is
// a Failure naming the file and the reason, before stb_truetype reads a byte of it. Its font
// folder (/fonts/) is the page's, absent on the machine running the tests.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/base/failure.h"
#include "platform/raster/glyph_source.h"

namespace stackel {
namespace {

TEST(StbGlyphs, AMissingFontFileIsAFailureNamingIt) {
  ASSERT_FALSE(std::filesystem::exists("/fonts")) << "the test needs a machine without /fonts/";
  std::unique_ptr<GlyphSource> glyphs = MakeGlyphSource();
  const FontSpec font{"Arial", 12, false, false, false};
  try {
    glyphs->Render("Stackel", font);
    FAIL() << "rendered without a font file";
  } catch (const Failure& failure) {
    EXPECT_EQ(std::string(failure.what()),
              "text: cannot open " + glyphs->FaceFile(font) + ": No such file or directory");
  }
}

}  // namespace
}  // namespace stackel
