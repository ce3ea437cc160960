// The check a font file passes before stb_truetype reads it. stb_truetype trusts every offset
// and count in the file: a table that lies past the file's end, a count larger than its table
// or a composite glyph made of itself makes it read outside the file, write outside its own
// arrays or recurse without end. The check walks every table and record that stb_truetype
// reads, as it reads them, and says what is wrong with the first that would take it out of
// bounds.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace stackel {

// Fonts larger than this are refused before they are read (the program's faces are 30 to
// 700 kB; the largest faces in use are a few MB).
constexpr std::uint64_t kMaxFontFileBytes = 32ULL * 1024 * 1024;

// Empty when stb_truetype can read the TrueType font `file` within its bytes; otherwise what
// is wrong, for example "the cmap table runs past the file's end (bytes 200 to 1200 of 512)".
std::string FontDamage(std::span<const unsigned char> file);

// The glyph that stb_truetype's character map gives, kept to the face's `glyphs`: a damaged map
// may name one past them, or a negative one from a 32-bit group, whose metrics stb_truetype
// would read outside their table. The missing-character glyph, 0, stands for it.
constexpr int GlyphWithin(int glyph, int glyphs) { return glyph >= 0 && glyph < glyphs ? glyph : 0; }

}  // namespace stackel
