// Compares subset faces with their originals as the web build's glyph source reads them
// (stb_truetype): for every printable ASCII character its glyph's outline, box and advance,
// the kerning of every pair, the face's vertical metrics and the post table's underline.
// Any difference fails the web build, so a subset cannot change a pixel the page draws.
// Usage: font-subset-check ORIGINAL SUBSET...  (pairs); prints one line per difference.
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Face {
  std::vector<unsigned char> data;
  stbtt_fontinfo info{};
  int offset = 0;
};

bool Open(const char* file, Face& face) {
  std::ifstream in(file, std::ios::binary);
  face.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (face.data.empty()) return false;
  face.offset = stbtt_GetFontOffsetForIndex(face.data.data(), 0);
  return face.offset >= 0 && stbtt_InitFont(&face.info, face.data.data(), face.offset) != 0;
}

constexpr int kFirst = 0x20;
constexpr int kLast = 0x7E;

std::vector<int> Outline(const Face& face, int glyph) {
  stbtt_vertex* vertices = nullptr;
  const int count = stbtt_GetGlyphShape(&face.info, glyph, &vertices);
  std::vector<int> out;
  for (int i = 0; i < count; ++i) {
    const stbtt_vertex& v = vertices[i];
    // A TrueType outline has no cubic curves: cx1 and cy1 are left unset.
    out.insert(out.end(), {v.type, v.x, v.y, v.cx, v.cy});
  }
  stbtt_FreeShape(&face.info, vertices);
  return out;
}

std::vector<int> Post(Face& face) {
  const stbtt_uint32 post =
      stbtt__find_table(face.data.data(), static_cast<stbtt_uint32>(face.offset), "post");
  if (post == 0 || post + 12 > face.data.size()) return {};
  return {face.data[post + 8], face.data[post + 9], face.data[post + 10], face.data[post + 11]};
}

// The number of differences between the two faces.
int Compare(const char* originalFile, const char* subsetFile) {
  Face a, b;
  if (!Open(originalFile, a) || !Open(subsetFile, b)) {
    std::printf("%s or %s: not a font\n", originalFile, subsetFile);
    return 1;
  }
  int differences = 0;
  auto differ = [&](const std::string& what) {
    std::printf("%s: %s differs from %s\n", subsetFile, what.c_str(), originalFile);
    ++differences;
  };
  int va[3], vb[3];
  stbtt_GetFontVMetrics(&a.info, &va[0], &va[1], &va[2]);
  stbtt_GetFontVMetrics(&b.info, &vb[0], &vb[1], &vb[2]);
  if (std::vector<int>(va, va + 3) != std::vector<int>(vb, vb + 3)) differ("the vertical metrics");
  if (stbtt_ScaleForMappingEmToPixels(&a.info, 16) != stbtt_ScaleForMappingEmToPixels(&b.info, 16))
    differ("the em");
  if (Post(a) != Post(b)) differ("the underline");
  // Glyph 0 stands for any character outside the subset.
  if (Outline(a, 0) != Outline(b, 0)) differ("the missing-glyph box");
  for (int c = kFirst; c <= kLast; ++c) {
    const int ga = stbtt_FindGlyphIndex(&a.info, c), gb = stbtt_FindGlyphIndex(&b.info, c);
    const std::string name = "character " + std::to_string(c);
    if ((ga == 0) != (gb == 0)) differ(name + "'s presence");
    int ha[2], hb[2], ba[4], bb[4];
    stbtt_GetGlyphHMetrics(&a.info, ga, &ha[0], &ha[1]);
    stbtt_GetGlyphHMetrics(&b.info, gb, &hb[0], &hb[1]);
    if (ha[0] != hb[0] || ha[1] != hb[1]) differ(name + "'s advance");
    const int boxA = stbtt_GetGlyphBox(&a.info, ga, &ba[0], &ba[1], &ba[2], &ba[3]);
    const int boxB = stbtt_GetGlyphBox(&b.info, gb, &bb[0], &bb[1], &bb[2], &bb[3]);
    if (boxA != boxB || (boxA != 0 && std::vector<int>(ba, ba + 4) != std::vector<int>(bb, bb + 4))) {
      differ(name + "'s box");
    }
    if (Outline(a, ga) != Outline(b, gb)) differ(name + "'s outline");
    for (int d = kFirst; d <= kLast; ++d) {
      const int gd = stbtt_FindGlyphIndex(&a.info, d), he = stbtt_FindGlyphIndex(&b.info, d);
      if (stbtt_GetGlyphKernAdvance(&a.info, ga, gd) != stbtt_GetGlyphKernAdvance(&b.info, gb, he)) {
        differ("the kerning of " + std::to_string(c) + "," + std::to_string(d));
      }
    }
  }
  return differences;
}

}  // namespace

int main(int argc, char** argv) {
  int differences = 0;
  for (int i = 1; i + 1 < argc; i += 2) differences += Compare(argv[i], argv[i + 1]);
  return differences == 0 ? 0 : 1;
}
