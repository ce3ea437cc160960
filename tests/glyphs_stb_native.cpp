// The web and Windows builds' glyph source (stb_truetype) built natively, over a font folder of
// the test's own: a font file it cannot find, and one damaged in any of the ways below, is a
// Failure naming the file and the reason before stb_truetype reads past the file (it trusts
// every offset and count in it; run under the sanitizers, a read outside is a failure too).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/base/failure.h"
#include "platform/raster/font_check.h"
#include "platform/raster/glyph_source.h"
#include "support/temp_dir.h"

namespace stackel {
namespace {

std::string gFontFolder;

}  // namespace

// The folder the glyph source reads, the test's (the builds' own are the page's and the
// program's).
std::string FontFolder() { return gFontFolder; }

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// The face the glyph source takes for a bold font it has no table entry for.
const FontSpec kFont{"Verdana", 12, true, false, false};
const char* const kOriginal = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

Bytes ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t Get(const Bytes& b, std::size_t at, int size) {
  std::uint32_t v = 0;
  for (int i = 0; i < size; ++i) v = (v << 8) | b.at(at + static_cast<std::size_t>(i));
  return v;
}
void Put(Bytes& b, std::size_t at, int size, std::uint32_t v) {
  for (int i = size - 1; i >= 0; --i, v >>= 8)
    b.at(at + static_cast<std::size_t>(i)) = static_cast<unsigned char>(v);
}

// The table directory's record of a table.
std::size_t Record(const Bytes& font, const std::string& tag) {
  const std::uint32_t tables = Get(font, 4, 2);
  for (std::size_t r = 12; r < 12 + 16 * tables; r += 16) {
    if (std::string(font.begin() + static_cast<std::ptrdiff_t>(r),
                    font.begin() + static_cast<std::ptrdiff_t>(r) + 4) == tag) {
      return r;
    }
  }
  throw std::runtime_error("no " + tag + " table");
}
std::size_t TableAt(const Bytes& font, const std::string& tag) { return Get(font, Record(font, tag) + 8, 4); }

// A table's offset moved past the file's end.
std::function<void(Bytes&)> PastTheEnd(const std::string& tag) {
  return [tag](Bytes& font) {
    Put(font, Record(font, tag) + 8, 4, static_cast<std::uint32_t>(font.size() + 4096));
  };
}

// The first composite glyph of the face (DejaVu's fractions and accented letters are).
std::size_t FirstComposite(const Bytes& font) {
  const std::size_t loca = TableAt(font, "loca"), glyf = TableAt(font, "glyf");
  const bool longOffsets = Get(font, TableAt(font, "head") + 50, 2) == 1;
  const std::uint32_t glyphs = Get(font, TableAt(font, "maxp") + 4, 2);
  for (std::uint32_t g = 0; g < glyphs; ++g) {
    const std::size_t from = longOffsets ? Get(font, loca + 4 * g, 4) : 2 * Get(font, loca + 2 * g, 2);
    const std::size_t to = longOffsets ? Get(font, loca + 4 * g + 4, 4) : 2 * Get(font, loca + 2 * g + 2, 2);
    if (to > from && static_cast<std::int16_t>(Get(font, glyf + from, 2)) < 0) return g;
  }
  throw std::runtime_error("no composite glyph");
}
std::size_t GlyphAt(const Bytes& font, std::size_t g) {
  const bool longOffsets = Get(font, TableAt(font, "head") + 50, 2) == 1;
  const std::size_t loca = TableAt(font, "loca");
  return TableAt(font, "glyf") + (longOffsets ? Get(font, loca + 4 * g, 4) : 2 * Get(font, loca + 2 * g, 2));
}

// The character map that stb_truetype reads: the last Unicode record's (format 12 here).
std::size_t ChosenMap(const Bytes& font) {
  const std::size_t cmap = TableAt(font, "cmap");
  return cmap + Get(font, cmap + 4 + 8 * (Get(font, cmap + 2, 2) - 1) + 4, 4);
}

struct Damage {
  const char* name;
  std::function<void(Bytes&)> damage;
  const char* reason;  // what the failure's line says after the file's name
};

class DamagedFont : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedFont, IsAFailureNamingTheFileBeforeAnythingIsDrawn) {
  ASSERT_TRUE(fs::exists(kOriginal)) << "fonts-dejavu-core";
  testing::TempDir folder;
  gFontFolder = folder.path.string() + "/";
  std::unique_ptr<GlyphSource> glyphs = MakeGlyphSource();
  Bytes font = ReadAll(kOriginal);
  GetParam().damage(font);
  {
    std::ofstream out(glyphs->FaceFile(kFont), std::ios::binary);
    out.write(reinterpret_cast<const char*>(font.data()), static_cast<std::streamsize>(font.size()));
  }
  try {
    // A composite glyph among the characters, the space and the kerned pair "AV".
    glyphs->Render("Stackel AV \xc3\xa9\xc2\xbd", kFont);
    FAIL() << "drew with the damaged font";
  } catch (const Failure& failure) {
    EXPECT_EQ(std::string(failure.what()),
              "text: cannot open " + glyphs->FaceFile(kFont) + ": " + GetParam().reason);
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryKind, DamagedFont,
    ::testing::Values(
        Damage{"CmapPastTheEnd", PastTheEnd("cmap"),
               "the cmap table runs past the file's end (bytes 713016 to 719876 of 708920)"},
        Damage{"HeadPastTheEnd", PastTheEnd("head"),
               "the head table runs past the file's end (bytes 713016 to 713070 of 708920)"},
        Damage{"LocaPastTheEnd", PastTheEnd("loca"),
               "the loca table runs past the file's end (bytes 713016 to 737804 of 708920)"},
        Damage{"HmtxPastTheEnd", PastTheEnd("hmtx"),
               "the hmtx table runs past the file's end (bytes 713016 to 737798 of 708920)"},
        // A file cut short: its last tables lie past its end.
        Damage{"CutShort", [](Bytes& font) { font.resize(400000); },
               "the head table runs past the file's end (bytes 571144 to 571198 of 400000)"},
        // The table's own records and counts point outside it.
        Damage{"CharacterMapPastItsTable",
               [](Bytes& font) {
                 const std::size_t cmap = TableAt(font, "cmap");
                 Put(font, cmap + 4 + 8 * (Get(font, cmap + 2, 2) - 1) + 4, 4, 0x7fff0000);
               },
               "the cmap table is cut short (6860 bytes, where byte 2147418114 is read)"},
        Damage{"CharacterGroupsPastTheTable",
               [](Bytes& font) { Put(font, ChosenMap(font) + 12, 4, 0x10000000); },
               "the cmap table is cut short (6860 bytes, where byte 3221228618 is read)"},
        Damage{"GlyphPastItsTable",
               [](Bytes& font) {
                 const std::size_t loca = TableAt(font, "loca");
                 Put(font, loca + 4 * 40, 4, 0x00ffff00);
                 Put(font, loca + 4 * 41, 4, 0x00ffff10);
               },
               "the glyf table is cut short (522040 bytes, where byte 16776960 is read)"},
        Damage{"MoreAdvancesThanTheTableHolds",
               [](Bytes& font) { Put(font, Record(font, "hmtx") + 12, 4, 400); },
               "the hmtx table is cut short (400 bytes, where byte 24782 is read)"},
        Damage{"GlyphMadeOfItself",
               [](Bytes& font) {
                 const std::size_t g = FirstComposite(font);
                 Put(font, GlyphAt(font, g) + 12, 2, static_cast<std::uint32_t>(g));
               },
               "the glyf table is damaged: glyph 126 is made of itself"},
        Damage{"ContoursOutOfOrder",
               [](Bytes& font) {
                 // The letter A's first contour ends after its last.
                 const std::size_t a = GlyphAt(font, 36);
                 Put(font, a + 10, 2, 0xfff0);
               },
               "the glyf table is damaged: glyph 36's contours do not follow each other"},
        Damage{"PairPositionsPastTheTable", [](Bytes& font) { Put(font, Record(font, "GPOS") + 12, 4, 64); },
               "the GPOS table is cut short (64 bytes, where byte 588 is read)"},
        // Too large to be one of the program's fonts: refused by its size, before it is read.
        Damage{"TooLarge", [](Bytes& font) { font.resize(kMaxFontFileBytes + 1); },
               "33554433 bytes, more than the 33554432 bytes of the largest font the program reads"}),
    [](const ::testing::TestParamInfo<Damage>& row) { return std::string(row.param.name); });

TEST(StbGlyphs, AMapNamingAGlyphTheFaceLacksDrawsTheMissingCharactersGlyph) {
  testing::TempDir folder;
  gFontFolder = folder.path.string() + "/";
  std::unique_ptr<GlyphSource> glyphs = MakeGlyphSource();
  Bytes font = ReadAll(kOriginal);
  // Every group of the 32-bit map starts at a negative glyph (stb_truetype gives it as such).
  const std::size_t map = ChosenMap(font);
  for (std::uint32_t g = 0; g < Get(font, map + 12, 4); ++g) Put(font, map + 16 + 12 * g + 8, 4, 0x90000000);
  {
    std::ofstream out(glyphs->FaceFile(kFont), std::ios::binary);
    out.write(reinterpret_cast<const char*>(font.data()), static_cast<std::streamsize>(font.size()));
  }
  const Coverage drawn = glyphs->Render("Stackel", kFont);
  EXPECT_GT(drawn.width, 7);
}

TEST(StbGlyphs, TheUndamagedFaceDrawsAndAMissingOneIsAFailureNamingIt) {
  testing::TempDir folder;
  gFontFolder = folder.path.string() + "/";
  std::unique_ptr<GlyphSource> glyphs = MakeGlyphSource();
  try {
    glyphs->Render("Stackel", kFont);
    FAIL() << "rendered without a font file";
  } catch (const Failure& failure) {
    EXPECT_EQ(std::string(failure.what()),
              "text: cannot open " + glyphs->FaceFile(kFont) + ": No such file or directory");
  }
  fs::copy_file(kOriginal, glyphs->FaceFile(kFont));
  const Coverage drawn = MakeGlyphSource()->Render("Stackel AV \xc3\xa9\xc2\xbd", kFont);
  EXPECT_GT(drawn.width, 50);
  EXPECT_GT(drawn.height, 10);
}

// A folder or a FIFO where the face should be is a failure naming it, given at once: nothing is
// read from it, and a FIFO without a writer does not hold the open.
TEST(StbGlyphs, AFolderOrAFifoInPlaceOfTheFaceIsAFailureNamingIt) {
  for (const bool fifo : {false, true}) {
    testing::TempDir folder;
    gFontFolder = folder.path.string() + "/";
    std::unique_ptr<GlyphSource> glyphs = MakeGlyphSource();
    const std::string file = glyphs->FaceFile(kFont);
    if (fifo) {
      ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    } else {
      fs::create_directory(file);
    }
    try {
      glyphs->Render("Stackel", kFont);
      ADD_FAILURE() << "rendered from " << (fifo ? "a FIFO" : "a folder");
    } catch (const Failure& failure) {
      EXPECT_EQ(std::string(failure.what()).rfind("text: cannot open " + file + ": ", 0), 0U)
          << failure.what();
    }
  }
}

}  // namespace
}  // namespace stackel
