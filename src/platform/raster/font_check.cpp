// Every read below follows one that stb_truetype makes (stbtt_InitFont, stbtt_FindGlyphIndex,
// stbtt_GetGlyphHMetrics, stbtt_GetGlyphShape, the kern and GPOS pair lookups), with the
// bounds it leaves out. The first failing bound ends the check with its reason.
#include "platform/raster/font_check.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

namespace stackel {
namespace {

struct Damage {
  std::string why;
};

// A table's bytes; every read is checked against them.
class Table {
 public:
  Table(std::string_view tag, std::span<const unsigned char> bytes) : tag_(tag), bytes_(bytes) {}

  std::uint64_t size() const { return bytes_.size(); }
  // The table holds bytes [at, at + count).
  void Need(std::uint64_t at, std::uint64_t count) const {
    if (at > bytes_.size() || count > bytes_.size() - at) {
      throw Damage{"the " + std::string(tag_) + " table is cut short (" + std::to_string(bytes_.size()) +
                   " bytes, where byte " + std::to_string(at + count) + " is read)"};
    }
  }
  unsigned U8(std::uint64_t at) const {
    Need(at, 1);
    return bytes_[at];
  }
  unsigned U16(std::uint64_t at) const {
    Need(at, 2);
    return (static_cast<unsigned>(bytes_[at]) << 8) | bytes_[at + 1];
  }
  int S16(std::uint64_t at) const { return static_cast<std::int16_t>(static_cast<std::uint16_t>(U16(at))); }
  std::uint32_t U32(std::uint64_t at) const {
    return (static_cast<std::uint32_t>(U16(at)) << 16) | static_cast<std::uint32_t>(U16(at + 2));
  }
  [[noreturn]] void Damaged(const std::string& what) const {
    throw Damage{"the " + std::string(tag_) + " table is damaged: " + what};
  }

 private:
  std::string_view tag_;
  std::span<const unsigned char> bytes_;
};

// The TrueType outline formats; stb_truetype reads these (and CFF, which the program's faces
// are not).
bool IsTrueType(std::uint32_t version) { return version == 0x00010000 || version == 0x74727565; /* 'true' */ }

class Font {
 public:
  explicit Font(std::span<const unsigned char> file) : file_(file), whole_("offset", file) {
    if (file.size() < 12 || !IsTrueType(whole_.U32(0))) throw Damage{"not a TrueType font file"};
    const unsigned tables = whole_.U16(4);
    if (12 + 16ULL * tables > file.size()) throw Damage{"its table directory runs past the file's end"};
    directory_ = tables;
  }

  // The first table with the tag, as stb_truetype finds it (a table may be empty).
  std::optional<std::span<const unsigned char>> Find(std::string_view tag) const {
    for (unsigned i = 0; i < directory_; ++i) {
      const std::uint64_t record = 12 + 16ULL * i;
      if (std::string_view(reinterpret_cast<const char*>(file_.data() + record), 4) != tag) continue;
      const std::uint64_t offset = whole_.U32(record + 8), length = whole_.U32(record + 12);
      if (offset + length > file_.size()) {
        throw Damage{"the " + std::string(tag) + " table runs past the file's end (bytes " +
                     std::to_string(offset) + " to " + std::to_string(offset + length) + " of " +
                     std::to_string(file_.size()) + ")"};
      }
      // stb_truetype takes offset 0 for a missing table.
      if (offset == 0) throw Damage{"the " + std::string(tag) + " table stands at the file's start"};
      return file_.subspan(offset, length);
    }
    return std::nullopt;
  }
  std::span<const unsigned char> Required(std::string_view tag) const {
    std::optional<std::span<const unsigned char>> table = Find(tag);
    if (!table) throw Damage{"it has no " + std::string(tag) + " table"};
    return *table;
  }

 private:
  std::span<const unsigned char> file_;
  Table whole_;
  unsigned directory_ = 0;
};

// The character map stb_truetype picks: the last Unicode one.
void CheckCharacterMap(const Table& cmap) {
  const unsigned records = cmap.U16(2);
  cmap.Need(4, 8ULL * records);
  std::uint64_t chosen = 0;
  bool found = false;
  for (unsigned i = 0; i < records; ++i) {
    const std::uint64_t record = 4 + 8ULL * i;
    const unsigned platform = cmap.U16(record), encoding = cmap.U16(record + 2);
    if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10))) {
      chosen = cmap.U32(record + 4);
      found = true;
    }
  }
  if (!found) throw Damage{"it has no Unicode character map"};
  const unsigned format = cmap.U16(chosen);
  const std::uint64_t at = chosen;
  switch (format) {
    case 0: {
      const unsigned bytes = cmap.U16(at + 2);
      if (bytes > 6) cmap.Need(at + 6, bytes - 6);
      return;
    }
    case 6:
      cmap.Need(at + 10, 2ULL * cmap.U16(at + 8));
      return;
    case 4: {
      const unsigned segments = cmap.U16(at + 6) / 2;
      if (segments == 0) cmap.Damaged("a map of no segments");
      // The binary search steps by these; only the values they must have keep it inside.
      unsigned power = 1, log = 0;
      while (power * 2 <= segments) {
        power *= 2;
        ++log;
      }
      if (cmap.U16(at + 8) != 2 * power || cmap.U16(at + 10) != log ||
          cmap.U16(at + 12) != 2 * (segments - power)) {
        cmap.Damaged("its segments' search fields are wrong");
      }
      const std::uint64_t ends = at + 14, starts = ends + 2ULL * segments + 2;
      const std::uint64_t rangeOffsets = starts + 4ULL * segments;
      cmap.Need(ends, 8ULL * segments + 2);
      for (unsigned s = 0; s < segments; ++s) {
        const unsigned start = cmap.U16(starts + 2ULL * s), end = cmap.U16(ends + 2ULL * s);
        const unsigned offset = cmap.U16(rangeOffsets + 2ULL * s);
        if (offset == 0 || start > end) continue;
        // The glyphs of this segment's characters are read from here on.
        cmap.Need(rangeOffsets + 2ULL * s + offset, 2ULL * (end - start + 1));
      }
      return;
    }
    case 12:
    case 13:
      cmap.Need(at + 16, 12ULL * cmap.U32(at + 12));
      return;
    default:
      cmap.Damaged("a character map of format " + std::to_string(format) + ", which is not read");
  }
}

// Every glyph's outline or components, as stb_truetype walks them to draw it.
class Glyphs {
 public:
  Glyphs(const Table& loca, std::span<const unsigned char> glyf, unsigned count, bool longOffsets,
         unsigned unitsPerEm)
      : loca_(loca),
        glyfBytes_(glyf),
        glyf_("glyf", glyf),
        count_(count),
        longOffsets_(longOffsets),
        unitsPerEm_(unitsPerEm),
        state_(count, kUnknown),
        shapes_(count) {
    loca.Need(0, (count + 1ULL) * (longOffsets ? 4 : 2));
  }

  void CheckAll() {
    for (unsigned g = 0; g < count_; ++g) Check(g);
  }

 private:
  static constexpr int kUnknown = 0, kOpen = 1, kDone = 2;
  // Deeper nesting than this is no real face's: stb_truetype recurses once a level.
  static constexpr int kMaxDepth = 16;
  // A glyph's box is drawn whole: one wider or taller than this many ems is damage.
  static constexpr long kMaxEms = 16;

  std::uint64_t Offset(unsigned g) const {
    return longOffsets_ ? loca_.U32(4ULL * g) : 2ULL * loca_.U16(2ULL * g);
  }

  struct Shape {
    int depth = 0;      // how deep its components go, 0 for an outline
    double extent = 0;  // the largest coordinate its points take, either sign
  };

  // The glyph's shape, checked on the way.
  Shape Check(unsigned g) {
    const std::string name = "glyph " + std::to_string(g);
    if (state_[g] == kOpen) glyf_.Damaged(name + " is made of itself");
    if (state_[g] == kDone) return shapes_[g];
    state_[g] = kOpen;
    const std::uint64_t from = Offset(g), to = Offset(g + 1);
    Shape shape;
    if (from > to) loca_.Damaged(name + " ends before it begins");
    glyf_.Need(from, to - from);
    if (to > from) {
      const Table glyph("glyf", glyfBytes_.subspan(from, to - from));
      glyph.Need(0, 10);
      const long width = glyph.S16(6) - glyph.S16(2), height = glyph.S16(8) - glyph.S16(4);
      if (std::max(width, height) > kMaxEms * unitsPerEm_) glyph.Damaged(name + "'s box is too large");
      const int contours = glyph.S16(0);
      if (contours > 0) {
        shape.extent = CheckOutline(glyph, contours, name);
      } else if (contours < 0) {
        shape = CheckComponents(glyph, name);
      }
    }
    state_[g] = kDone;
    shapes_[g] = shape;
    return shape;
  }

  // The largest coordinate of the outline's points.
  static double CheckOutline(const Table& glyph, int contours, const std::string& name) {
    unsigned previous = 0;
    for (int c = 0; c < contours; ++c) {
      const unsigned end = glyph.U16(10 + 2ULL * static_cast<unsigned>(c));
      if (c > 0 && end <= previous) glyph.Damaged(name + "'s contours do not follow each other");
      previous = end;
    }
    const std::uint64_t points = previous + 1ULL;
    const std::uint64_t instructions = 10 + 2ULL * static_cast<unsigned>(contours);
    std::uint64_t at = instructions + 2 + glyph.U16(instructions);
    // The flags, with their repeats, then the coordinates they give, as 16-bit values.
    std::vector<unsigned> flags;
    flags.reserve(points);
    while (flags.size() < points) {
      const unsigned flag = glyph.U8(at++);
      std::uint64_t repeat = 1;
      if (flag & 8) repeat += glyph.U8(at++);
      for (std::uint64_t k = 0; k < repeat && flags.size() < points; ++k) flags.push_back(flag);
    }
    double extent = 0;
    for (const unsigned shortBit : {2U, 4U}) {
      const unsigned sameBit = shortBit * 8;  // 16 for x, 32 for y
      int value = 0;
      for (unsigned flag : flags) {
        if (flag & shortBit) {
          const int delta = static_cast<int>(glyph.U8(at++));
          value += (flag & sameBit) ? delta : -delta;
        } else if ((flag & sameBit) == 0) {
          value += glyph.S16(at);
          at += 2;
        }
        value = static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFF));
        extent = std::max(extent, static_cast<double>(std::abs(value)));
      }
    }
    // stb_truetype looks one point ahead of a contour that starts off the curve, which the
    // last point of all does not have.
    const unsigned lastStart =
        contours > 1 ? glyph.U16(10 + 2ULL * static_cast<unsigned>(contours - 2)) + 1 : 0;
    if (lastStart == previous && (flags.back() & 1) == 0)
      glyph.Damaged(name + " ends in a lone point off its curve");
    return extent;
  }

  Shape CheckComponents(const Table& glyph, const std::string& name) {
    Shape shape;
    std::uint64_t at = 10;
    for (bool more = true; more;) {
      const unsigned flags = glyph.U16(at), component = glyph.U16(at + 2);
      at += 4;
      // Components placed by matching points are not read (stb_truetype stops on them).
      if ((flags & 2) == 0) glyph.Damaged(name + " places a component by its points");
      double e = 0, f = 0;
      if (flags & 1) {
        e = glyph.S16(at);
        f = glyph.S16(at + 2);
        at += 4;
      } else {
        e = static_cast<std::int8_t>(glyph.U8(at));
        f = static_cast<std::int8_t>(glyph.U8(at + 1));
        at += 2;
      }
      double a = 1, b = 0, c = 0, d = 1;
      const auto Scale = [&](std::uint64_t there) { return glyph.S16(there) / 16384.0; };
      if (flags & 8) {
        a = d = Scale(at);
        at += 2;
      } else if (flags & 0x40) {
        a = Scale(at);
        d = Scale(at + 2);
        at += 4;
      } else if (flags & 0x80) {
        a = Scale(at);
        b = Scale(at + 2);
        c = Scale(at + 4);
        d = Scale(at + 6);
        at += 8;
      }
      glyph.Need(0, at);
      if (component < count_) {
        const Shape part = Check(component);
        shape.depth = std::max(shape.depth, part.depth + 1);
        if (shape.depth > kMaxDepth) glyph.Damaged(name + "'s components are nested too deep");
        // Where stb_truetype moves the part's points, as it scales them (into 16 bits).
        const double m = std::sqrt(a * a + b * b), n = std::sqrt(c * c + d * d);
        const double x = m * ((std::abs(a) + std::abs(c)) * part.extent + std::abs(e));
        const double y = n * ((std::abs(b) + std::abs(d)) * part.extent + std::abs(f));
        shape.extent = std::max({shape.extent, x, y});
        if (shape.extent > 32767) glyph.Damaged(name + "'s components reach past the coordinates' range");
      }
      more = (flags & 0x20) != 0;
    }
    return shape;
  }

  const Table& loca_;
  std::span<const unsigned char> glyfBytes_;
  Table glyf_;
  unsigned count_;
  bool longOffsets_;
  long unitsPerEm_;
  std::vector<int> state_;
  std::vector<Shape> shapes_;
};

void CheckKerning(const Table& kern) {
  if (kern.U16(2) < 1) return;
  if (kern.U16(8) != 1) return;
  kern.Need(18, 6ULL * kern.U16(10));
}

// The highest index a coverage table gives (-1 for a format that gives none).
long CoverageEnd(const Table& gpos, std::uint64_t at) {
  const unsigned format = gpos.U16(at), count = gpos.U16(at + 2);
  if (format == 1) {
    gpos.Need(at + 4, 2ULL * count);
    return static_cast<long>(count) - 1;
  }
  if (format != 2) return -1;
  gpos.Need(at + 4, 6ULL * count);
  long end = -1;
  for (unsigned r = 0; r < count; ++r) {
    const std::uint64_t range = at + 4 + 6ULL * r;
    const long first = gpos.U16(range), last = gpos.U16(range + 2), index = gpos.U16(range + 4);
    if (last >= first) end = std::max(end, index + last - first);
  }
  return end;
}

void CheckClasses(const Table& gpos, std::uint64_t at) {
  const unsigned format = gpos.U16(at);
  if (format == 1) gpos.Need(at + 6, 2ULL * gpos.U16(at + 4));
  if (format == 2) gpos.Need(at + 4, 6ULL * gpos.U16(at + 2));
}

// The pair adjustments, the only lookups stb_truetype reads.
void CheckPositioning(const Table& gpos) {
  if (gpos.U16(0) != 1 || gpos.U16(2) != 0) return;
  const std::uint64_t list = gpos.U16(8);
  const unsigned lookups = gpos.U16(list);
  for (unsigned i = 0; i < lookups; ++i) {
    const std::uint64_t lookup = list + gpos.U16(list + 2 + 2ULL * i);
    const unsigned type = gpos.U16(lookup), subtables = gpos.U16(lookup + 4);
    if (type != 2) continue;
    for (unsigned s = 0; s < subtables; ++s) {
      const std::uint64_t table = lookup + gpos.U16(lookup + 6 + 2ULL * s);
      const unsigned format = gpos.U16(table);
      const long covered = CoverageEnd(gpos, table + gpos.U16(table + 2));
      if (covered < 0 || (format != 1 && format != 2)) continue;
      if (gpos.U16(table + 4) != 4 || gpos.U16(table + 6) != 0) continue;
      if (format == 1) {
        // A pair set for every index the coverage gives, counted or not.
        const auto sets = std::max<long>(gpos.U16(table + 8), covered + 1);
        for (long k = 0; k < sets; ++k) {
          const std::uint64_t set = table + gpos.U16(table + 10 + 2ULL * static_cast<std::uint64_t>(k));
          gpos.Need(set + 2, 4ULL * gpos.U16(set));
        }
      } else {
        CheckClasses(gpos, table + gpos.U16(table + 8));
        CheckClasses(gpos, table + gpos.U16(table + 10));
        gpos.Need(table + 16, 2ULL * gpos.U16(table + 12) * gpos.U16(table + 14));
      }
    }
  }
}

}  // namespace

std::string FontDamage(std::span<const unsigned char> file) {
  try {
    const Font font(file);
    const Table head("head", font.Required("head"));
    const Table hhea("hhea", font.Required("hhea"));
    const Table maxp("maxp", font.Required("maxp"));
    const Table cmap("cmap", font.Required("cmap"));
    const Table hmtx("hmtx", font.Required("hmtx"));
    const std::span<const unsigned char> glyf = font.Required("glyf");
    const Table loca("loca", font.Required("loca"));
    const std::optional<std::span<const unsigned char>> kern = font.Find("kern"), gpos = font.Find("GPOS");
    const std::optional<std::span<const unsigned char>> post = font.Find("post");

    head.Need(0, 54);
    const unsigned unitsPerEm = head.U16(18), locaFormat = head.U16(50);
    if (unitsPerEm < 16 || unitsPerEm > 16384) head.Damaged(std::to_string(unitsPerEm) + " units per em");
    if (locaFormat > 1) head.Damaged("glyph offsets of format " + std::to_string(locaFormat));
    hhea.Need(0, 36);
    const unsigned glyphCount = maxp.U16(4), metrics = hhea.U16(34);
    if (glyphCount == 0) maxp.Damaged("no glyphs");
    if (metrics == 0 || metrics > glyphCount) hhea.Damaged(std::to_string(metrics) + " advance widths");
    hmtx.Need(0, 4ULL * metrics + 2ULL * (glyphCount - metrics));
    CheckCharacterMap(cmap);
    Glyphs(loca, glyf, glyphCount, locaFormat == 1, unitsPerEm).CheckAll();
    // stb_truetype reads the kerning table only when there is no GPOS table.
    if (gpos) {
      CheckPositioning(Table("GPOS", *gpos));
    } else if (kern) {
      CheckKerning(Table("kern", *kern));
    }
    if (post) Table("post", *post).Need(0, 12);
    return {};
  } catch (const Damage& damage) {
    return damage.why;
  }
}

}  // namespace stackel
