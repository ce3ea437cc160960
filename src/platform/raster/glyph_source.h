// Where the text renderer's coverage comes from: a glyph source finds the face of a font and
// rasterizes a string with it. The desktop and headless builds find faces through fontconfig
// and draw them with SDL2_ttf (glyphs_sdl_ttf.cpp); the web build draws the same font files,
// carried with its page, with stb_truetype (glyphs_stb.cpp). The build links one of the two.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/raster/text.h"

namespace stackel {

// A rendered string: width x height coverage values, row after row, 0 for untouched and 255
// for fully covered.
struct Coverage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> alpha;
  // Bold was asked of a face that has one weight only and cannot embolden itself (a
  // substitute standing in for such a face): the renderer lays the bold on the coverage.
  bool layOnBold = false;
};

class GlyphSource {
 public:
  virtual ~GlyphSource() = default;
  // The coverage of text in the font; an empty text gives empty coverage, but its face must
  // still be found and opened. Throws Failure when no face can be found or opened.
  virtual Coverage Render(const std::string& text, const FontSpec& font) = 0;
  // The file of the face that a font resolves to.
  virtual std::string FaceFile(const FontSpec& font) = 0;
};

std::unique_ptr<GlyphSource> MakeGlyphSource();

// Where the stb_truetype glyph source finds its font files, ending in a separator: the page's
// folder in the web build (font_folder_web.cpp), the folder "fonts" beside the program on
// Windows (font_folder_windows.cpp).
std::string FontFolder();

// A font's size in whole points; throws Failure for sizes that are not finite or too large.
int WholePoints(double size);

}  // namespace stackel
