// The glyph source of the web and Windows builds: the same font files as the desktop's faces,
// carried with the page or the program into FontFolder(), rasterized with stb_truetype. There
// is no fontconfig there, so the names the program asks for map onto those files by a table
// that makes the desktop's choices; strings are laid out as SDL2_ttf lays them out (whole-pixel
// advances with kerning, the baseline at the rounded-up ascent, the underline from the face's
// own position and thickness), so only the glyphs' anti-aliasing differs from the desktop's.
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/failure.h"
#include "platform/base/system_files.h"
#include "platform/raster/font_check.h"
#include "platform/raster/glyph_source.h"

namespace stackel {
namespace {

constexpr double kPixelsPerPoint = 96.0 / 72.0;

// The faces the desktop finds for the program's names: a name, and the files of its regular
// and bold faces. Names not listed get the desktop's default face when bold (the only way
// the program asks for them) and Liberation Sans otherwise, so that the page need not carry
// DejaVu Sans in two weights. The page carries the faces subset to printable ASCII, the
// Liberation ones renamed Stackel Sans as their licence asks of a modified version
// (web/build/subset-fonts.py); it carries no regular face, which the program never draws (every
// text is bold by the time one asks for Arial), so asking for one fails as a missing font.
struct FaceFiles {
  const char* name;
  const char* regular;
  const char* bold;
};
constexpr FaceFiles kFaces[] = {
    // Impact stands as one heavy, narrow weight (see the desktop's substitute table).
    {"Impact", "StackelSansNarrow-Bold.ttf", "StackelSansNarrow-Bold.ttf"},
    {"Arial", "StackelSans-Regular.ttf", "StackelSans-Bold.ttf"},
    {"Liberation Sans", "StackelSans-Regular.ttf", "StackelSans-Bold.ttf"},
};
constexpr FaceFiles kDefaultFace = {"", "StackelSans-Regular.ttf", "DejaVuSans-Bold.ttf"};

struct OpenFace {
  std::vector<unsigned char> data;
  stbtt_fontinfo info{};
  int ascent = 0, descent = 0;                        // font units
  int underlinePosition = 0, underlineThickness = 0;  // font units, from the post table
};

std::int16_t ReadInt16(const unsigned char* at) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>((at[0] << 8) | at[1]));
}

// The bytes of the open file fd, read whole; empty if they cannot be read (a folder, a read
// error, a file cut short meanwhile). A file larger than any font the program uses is refused
// before it is read. Read through the system's calls rather than a stream, which would bring
// the locales of the C++ library into the web build's module for this one file.
std::vector<unsigned char> WholeFile(int fd, const std::string& file) {
  const std::optional<os::FileInfo> info = os::InfoOf(fd);
  const std::uint64_t size = info && info->kind == os::FileInfo::Kind::Plain ? info->size : 0;
  if (size > kMaxFontFileBytes) {
    throw Failure("text: cannot open " + file + ": " + std::to_string(size) + " bytes, more than the " +
                  std::to_string(kMaxFontFileBytes) + " bytes of the largest font the program reads");
  }
  std::vector<unsigned char> data(static_cast<std::size_t>(size));
  for (std::size_t at = 0; at < data.size();) {
    const long long got = os::ReadSome(fd, data.data() + at, data.size() - at);
    if (got <= 0) return {};
    at += static_cast<std::size_t>(got);
  }
  return data;
}

// Decodes UTF-8 into code points; a malformed byte stands for itself.
std::vector<int> CodePoints(const std::string& text) {
  std::vector<int> points;
  for (std::size_t i = 0; i < text.size();) {
    auto lead = static_cast<unsigned char>(text[i]);
    int length = lead < 0x80           ? 1
                 : (lead >> 5) == 0x6  ? 2
                 : (lead >> 4) == 0xE  ? 3
                 : (lead >> 3) == 0x1E ? 4
                                       : 0;
    if (length <= 1 || i + static_cast<std::size_t>(length) > text.size()) {
      points.push_back(lead);
      ++i;
      continue;
    }
    int point = lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    points.push_back(point);
    i += static_cast<std::size_t>(length);
  }
  return points;
}

// The glyph of a character, one of the face's (GlyphWithin).
int GlyphOf(const OpenFace& face, int code) {
  return GlyphWithin(stbtt_FindGlyphIndex(&face.info, code), face.info.numGlyphs);
}

class StbGlyphs : public GlyphSource {
 public:
  Coverage Render(const std::string& text, const FontSpec& font) override {
    const OpenFace& face = Face(FaceFile(font));
    const int points = WholePoints(font.size);
    // A hinted TrueType face is scaled to a whole number of pixels per em.
    const float pixelsPerEm = std::round(static_cast<float>(points * kPixelsPerPoint));
    const float scale = stbtt_ScaleForMappingEmToPixels(&face.info, pixelsPerEm);
    if (text.empty()) return {};

    const int ascent = static_cast<int>(std::ceil(static_cast<float>(face.ascent) * scale));
    const int descent = static_cast<int>(std::ceil(static_cast<float>(face.descent) * scale));
    const std::vector<int> codes = CodePoints(text);
    // Pen positions in whole pixels, as a hinted layout gives them.
    std::vector<int> pens;
    int pen = 0;
    int previous = 0;
    for (int code : codes) {
      const int glyph = GlyphOf(face, code);
      if (previous != 0) {
        pen += static_cast<int>(
            std::lround(static_cast<float>(stbtt_GetGlyphKernAdvance(&face.info, previous, glyph)) * scale));
      }
      pens.push_back(pen);
      int advance = 0, bearing = 0;
      stbtt_GetGlyphHMetrics(&face.info, glyph, &advance, &bearing);
      pen += static_cast<int>(std::lround(static_cast<float>(advance) * scale));
      previous = glyph;
    }

    Coverage c;
    c.width = std::max(pen, 1);
    c.height = ascent - descent;
    int underlineTop = 0, underlineRows = 0;
    if (font.underline) {
      underlineTop =
          ascent - static_cast<int>(std::floor(static_cast<float>(face.underlinePosition) * scale)) - 1;
      underlineRows =
          std::max(1, static_cast<int>(std::floor(static_cast<float>(face.underlineThickness) * scale)));
      c.height = std::max(c.height, underlineTop + underlineRows);
    }
    c.alpha.assign(static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height), 0);

    for (std::size_t i = 0; i < codes.size(); ++i) {
      const int glyph = GlyphOf(face, codes[i]);
      int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      stbtt_GetGlyphBitmapBox(&face.info, glyph, scale, scale, &x0, &y0, &x1, &y1);
      const int w = x1 - x0, h = y1 - y0;
      if (w <= 0 || h <= 0) continue;
      std::vector<unsigned char> bitmap(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
      stbtt_MakeGlyphBitmap(&face.info, bitmap.data(), w, h, w, scale, scale, glyph);
      // Overlapping glyphs keep the larger coverage; pixels outside the string's box are cut.
      for (int y = 0; y < h; ++y) {
        const int row = ascent + y0 + y;
        if (row < 0 || row >= c.height) continue;
        for (int x = 0; x < w; ++x) {
          const int column = pens[i] + x0 + x;
          if (column < 0 || column >= c.width) continue;
          std::uint8_t& out = c.alpha[static_cast<std::size_t>(row) * static_cast<std::size_t>(c.width) +
                                      static_cast<std::size_t>(column)];
          out = std::max(out, bitmap[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                     static_cast<std::size_t>(x)]);
        }
      }
    }
    for (int row = std::max(underlineTop, 0); row < underlineTop + underlineRows; ++row) {
      std::fill_n(c.alpha.begin() + static_cast<std::ptrdiff_t>(row) * c.width, c.width, std::uint8_t{255});
    }
    // A face of one weight (its bold is its regular file) is emboldened by the renderer, as
    // on the desktop.
    c.layOnBold = font.bold && FacesOf(font).regular == std::string_view(FacesOf(font).bold);
    return c;
  }

  std::string FaceFile(const FontSpec& font) override {
    const FaceFiles& files = FacesOf(font);
    return FontFolder() + (font.bold ? files.bold : files.regular);
  }

 private:
  static const FaceFiles& FacesOf(const FontSpec& font) {
    for (const FaceFiles& f : kFaces) {
      if (font.name == f.name) return f;
    }
    return kDefaultFace;
  }

  const OpenFace& Face(const std::string& file) {
    auto found = faces_.find(file);
    if (found != faces_.end()) return found->second;
    OpenFace face;
    const int fd = os::OpenForReading(file);
    if (fd < 0) throw Failure("text: cannot open " + file + ": " + std::strerror(errno));
    try {
      face.data = WholeFile(fd, file);
    } catch (...) {
      os::CloseFile(fd);
      throw;
    }
    os::CloseFile(fd);
    // stb_truetype reads the file's offsets and counts unchecked: a file whose tables do not
    // hold what they say is refused before stb_truetype is given it.
    const std::string damage = FontDamage(face.data);
    if (!damage.empty()) throw Failure("text: cannot open " + file + ": " + damage);
    constexpr int kOffset = 0;  // a font file, not a collection (FontDamage holds it)
    if (stbtt_InitFont(&face.info, face.data.data(), kOffset) == 0) {
      throw Failure("text: cannot open " + file + ": not a font file");
    }
    int lineGap = 0;
    stbtt_GetFontVMetrics(&face.info, &face.ascent, &face.descent, &lineGap);
    const stbtt_uint32 post = stbtt__find_table(face.data.data(), kOffset, "post");
    constexpr stbtt_uint32 kPostTableSize = 12;
    if (post != 0 && post + kPostTableSize <= face.data.size()) {
      face.underlinePosition = ReadInt16(face.data.data() + post + 8);
      face.underlineThickness = ReadInt16(face.data.data() + post + 10);
    }
    return faces_.emplace(file, std::move(face)).first->second;
  }

  std::map<std::string, OpenFace> faces_;
};

}  // namespace

std::unique_ptr<GlyphSource> MakeGlyphSource() { return std::make_unique<StbGlyphs>(); }

}  // namespace stackel
