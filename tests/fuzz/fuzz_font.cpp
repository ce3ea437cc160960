// Feeds arbitrary bytes to the font check and, when it passes them, to stb_truetype as the
// web and Windows builds' glyph source uses it (every printable character's glyph, metrics,
// kerning beside the next and bitmap): nothing stb_truetype reads of a font that passed may
// lie outside its bytes, which are copied into a buffer of exactly their size.
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/raster/font_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<unsigned char> font(data, data + size);
  if (!stackel::FontDamage(font).empty()) return 0;
  stbtt_fontinfo info{};
  if (stbtt_InitFont(&info, font.data(), 0) == 0) return 0;
  const float scale = stbtt_ScaleForMappingEmToPixels(&info, 16);
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  int previous = 0;
  for (int code = 0x20; code <= 0x7E; ++code) {
    // As the glyph source takes it.
    const int glyph = stackel::GlyphWithin(stbtt_FindGlyphIndex(&info, code), info.numGlyphs);
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&info, glyph, &advance, &bearing);
    stbtt_GetGlyphKernAdvance(&info, previous, glyph);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&info, glyph, scale, scale, &x0, &y0, &x1, &y1);
    const int w = x1 - x0, h = y1 - y0;
    if (w > 0 && h > 0 && w <= 512 && h <= 512) {
      std::vector<unsigned char> bitmap(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
      stbtt_MakeGlyphBitmap(&info, bitmap.data(), w, h, w, scale, scale, glyph);
    }
    previous = glyph;
  }
  return 0;
}
