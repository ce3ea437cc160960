// The text renderer: strings rendered anti-aliased by the glyph source into coverage that a
// bounded cache keeps, so that a string drawn again every frame costs one clipped pass of
// eight-pixel blends and fills.
#include "platform/raster/text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <list>
#include <unordered_map>
#include <vector>

#include "platform/base/failure.h"
#include "platform/raster/glyph_source.h"
#include "platform/raster/simd.h"

namespace stackel {
namespace {

constexpr double kLargestPoints = 1000;
// A frame draws up to about fourteen strings; this holds several screens' worth of them.
constexpr std::size_t kRenderedCacheEntries = 256;

struct RenderKey {
  FontSpec font;
  Pixel color;
  std::string text;
  bool operator==(const RenderKey&) const = default;
};

std::size_t Combine(std::size_t seed, std::size_t value) {
  return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

struct RenderKeyHash {
  std::size_t operator()(const RenderKey& k) const {
    std::size_t h = std::hash<std::string>()(k.text);
    h = Combine(h, std::hash<std::string>()(k.font.name));
    h = Combine(h, std::hash<double>()(k.font.size));
    h = Combine(h, (k.font.bold ? 1u : 0u) | (k.font.italic ? 2u : 0u) | (k.font.underline ? 4u : 0u));
    return Combine(h, k.color);
  }
};

// A rendered string, kept as what drawing it does to each row: groups of eight pixels laid
// over the picture with their coverage, and long runs of full coverage (the underline, the
// inside of large strokes) that are simply set to the colour, without reading the picture.
// A group starts at the leftmost covered pixel not yet drawn that does not begin such a
// run; since its uncovered pixels keep the picture as it is and its fully covered ones take
// the colour, it may reach into gaps and past the string's right edge. Starting each group
// as far left as possible gives the fewest groups, a few percent more than the pixels with
// partial coverage alone would need.
constexpr int kGroupPixels = 8;
// Full coverage over this many pixels or more is set rather than blended.
constexpr int kShortestSolidRun = kGroupPixels;
constexpr std::uint8_t kFull = 255;
struct BlendGroup {
  std::int32_t x;                        // column of the group's first pixel
  std::uint8_t uncovered[kGroupPixels];  // 255 - coverage, what the picture keeps
};
struct SolidRun {
  std::int32_t begin;  // first column
  std::int32_t end;    // one past the last
};
struct Rendered {
  int width = 0;  // the columns the coverage spans
  int height = 0;
  Pixel color = 0;
  std::vector<BlendGroup> groups;  // row after row, left to right
  std::vector<SolidRun> runs;      // row after row, left to right
  // height + 1 entries each: the groups of row y are groups[rowFirstGroup[y]] up to
  // groups[rowFirstGroup[y + 1]], and so for the runs.
  std::vector<int> rowFirstGroup;
  std::vector<int> rowFirstRun;
};

// Splits one row's coverage (padded with kGroupPixels zeros past the width) into blend
// groups and solid runs.
void AddRow(Rendered& r, const std::vector<std::uint8_t>& coverage, int width) {
  r.rowFirstGroup.push_back(static_cast<int>(r.groups.size()));
  r.rowFirstRun.push_back(static_cast<int>(r.runs.size()));
  auto fullRunFrom = [&](int x) {
    int end = x;
    while (end < width && coverage[end] == kFull) ++end;
    return end;
  };
  for (int x = 0; x < width;) {
    if (coverage[x] == 0) {
      ++x;
      continue;
    }
    const int fullEnd = fullRunFrom(x);
    if (fullEnd - x >= kShortestSolidRun) {
      r.runs.push_back(SolidRun{x, fullEnd});
      x = fullEnd;
      continue;
    }
    BlendGroup group{x, {}};
    for (int i = 0; i < kGroupPixels; ++i) {
      group.uncovered[i] = static_cast<std::uint8_t>(kFull - coverage[x + i]);
    }
    r.groups.push_back(group);
    x += kGroupPixels;
  }
}

// Bold laid on a rendered row: every pixel also takes its left neighbour's coverage, so each
// stroke is one pixel wider and the row one pixel longer (coverage[width] must be 0).
void Overstrike(std::vector<std::uint8_t>& coverage, int width) {
  for (int x = width; x > 0; --x) coverage[x] = std::max(coverage[x], coverage[x - 1]);
}

// The blend groups and solid runs of a rendered string, overstruck when it asks for it.
Rendered RenderedOf(const Coverage& c, Pixel color) {
  Rendered r;
  r.height = c.height;
  r.color = color;
  r.rowFirstGroup.reserve(r.height + 1);
  r.rowFirstRun.reserve(r.height + 1);
  const int width = c.width + (c.layOnBold ? 1 : 0);
  r.width = width;
  std::vector<std::uint8_t> coverage(static_cast<std::size_t>(width) + kGroupPixels, 0);
  for (int y = 0; y < r.height; ++y) {
    std::copy_n(c.alpha.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(c.width), c.width,
                coverage.begin());
    if (c.layOnBold) {
      coverage[c.width] = 0;
      Overstrike(coverage, c.width);
    }
    AddRow(r, coverage, width);
  }
  r.rowFirstGroup.push_back(static_cast<int>(r.groups.size()));
  r.rowFirstRun.push_back(static_cast<int>(r.runs.size()));
  return r;
}

// Each channel of a covered pixel becomes (t + (t >> 8)) >> 8 with
// t = d (255 - a) + c a + 128, which rounds (d (255 - a) + c a) / 255 exactly and stays
// below 65536. The kernels work it out as t = (255 c + 128) + (d - c) (255 - a) in 16-bit
// lanes: the product wraps, the sum does not, so t comes out the same. For t below 65536,
// (t + (t >> 8)) >> 8 is the high half of t * 257, one multiply instead of three steps.
constexpr std::int16_t kDivide = 257;
std::uint32_t BlendChannel(std::uint32_t d, std::uint32_t c, std::uint32_t uncovered) {
  const std::uint32_t t = d * uncovered + c * (kFull - uncovered) + 128;
  return (t + (t >> 8)) >> 8;
}

// One pixel at a time, for groups cut by the image's edge: a group starting at column of a
// row width pixels wide draws only its pixels inside the row.
void BlendGroupClipped(Pixel* row, std::int64_t column, std::int64_t width, const BlendGroup& group,
                       Pixel color) {
  for (int i = 0; i < kGroupPixels; ++i) {
    const std::int64_t at = column + i;
    const std::uint32_t keep = group.uncovered[i];
    if (at < 0 || at >= width || keep == kFull) continue;
    const Pixel d = row[at];
    Pixel blended = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      blended |= BlendChannel((d >> shift) & 0xFF, (color >> shift) & 0xFF, keep) << shift;
    }
    row[at] = blended;
  }
}

// A row's groups with SSE2, four pixels at a time; groups cut by the edge go one pixel at a
// time. The string's left edge is at column left of a row width pixels wide.
void BlendGroupsSse2(Pixel* row, std::int64_t left, std::int64_t width, const BlendGroup* groups,
                     std::size_t count, Pixel color) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i colors = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(color)), zero);
  const __m128i base = _mm_add_epi16(_mm_mullo_epi16(colors, _mm_set1_epi16(kFull)), _mm_set1_epi16(128));
  const __m128i channelsOnly = _mm_set1_epi32(0x00FFFFFF);
  const __m128i divide = _mm_set1_epi16(kDivide);
  auto mix = [&](__m128i d, __m128i keep) {
    __m128i t = _mm_add_epi16(base, _mm_mullo_epi16(_mm_sub_epi16(d, colors), keep));
    return _mm_mulhi_epu16(t, divide);
  };
  for (std::size_t k = 0; k < count; ++k) {
    const BlendGroup& group = groups[k];
    const std::int64_t column = left + group.x;
    if (column < 0 || column + kGroupPixels > width) {
      BlendGroupClipped(row, column, width, group, color);
      continue;
    }
    for (int half = 0; half < kGroupPixels; half += 4) {
      std::int32_t four;
      std::memcpy(&four, group.uncovered + half, sizeof four);
      __m128i keep = _mm_cvtsi32_si128(four);
      keep = _mm_unpacklo_epi8(keep, keep);
      keep = _mm_unpacklo_epi16(keep, keep);  // each byte four times, once per channel
      Pixel* at = row + column + half;
      __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      __m128i low = mix(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(keep, zero));
      __m128i high = mix(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(keep, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(at),
                       _mm_and_si128(_mm_packus_epi16(low, high), channelsOnly));
    }
  }
}

#if STACKEL_AVX2_KERNELS
// The blend of sixteen 16-bit channels: d the picture's, keep 255 - coverage.
__attribute__((target("avx2"), always_inline)) inline __m256i MixAvx2(__m256i d, __m256i keep, __m256i colors,
                                                                      __m256i base) {
  __m256i t = _mm256_add_epi16(base, _mm256_mullo_epi16(_mm256_sub_epi16(d, colors), keep));
  return _mm256_mulhi_epu16(t, _mm256_set1_epi16(kDivide));
}

// The same with AVX2, a group at a time. The lane of each pixel's fourth byte is given 0
// for what the picture keeps and 128 for the base, so that it comes out 0 with no mask.
__attribute__((target("avx2"))) void BlendGroupsAvx2(Pixel* row, std::int64_t left, std::int64_t width,
                                                     const BlendGroup* groups, std::size_t count,
                                                     Pixel color) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i colors = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(color)), zero);
  const __m256i base =
      _mm256_add_epi16(_mm256_mullo_epi16(colors, _mm256_set1_epi16(kFull)), _mm256_set1_epi16(128));
  // The unpacked pixels of each 128-bit lane are 0, 1 (low) and 2, 3 (high) of its four;
  // -1 makes a zero byte.
  const __m256i lowPixels = _mm256_setr_epi8(0, -1, 0, -1, 0, -1, -1, -1, 1, -1, 1, -1, 1, -1, -1, -1,  //
                                             4, -1, 4, -1, 4, -1, -1, -1, 5, -1, 5, -1, 5, -1, -1, -1);
  const __m256i highPixels = _mm256_setr_epi8(2, -1, 2, -1, 2, -1, -1, -1, 3, -1, 3, -1, 3, -1, -1, -1,  //
                                              6, -1, 6, -1, 6, -1, -1, -1, 7, -1, 7, -1, 7, -1, -1, -1);
  for (std::size_t k = 0; k < count; ++k) {
    const BlendGroup& group = groups[k];
    const std::int64_t column = left + group.x;
    if (column < 0 || column + kGroupPixels > width) {
      BlendGroupClipped(row, column, width, group, color);
      continue;
    }
    std::int64_t eight;
    std::memcpy(&eight, group.uncovered, sizeof eight);
    const __m256i keep = _mm256_set1_epi64x(eight);
    Pixel* at = row + column;
    __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    __m256i low = MixAvx2(_mm256_unpacklo_epi8(d, zero), _mm256_shuffle_epi8(keep, lowPixels), colors, base);
    __m256i high =
        MixAvx2(_mm256_unpackhi_epi8(d, zero), _mm256_shuffle_epi8(keep, highPixels), colors, base);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), _mm256_packus_epi16(low, high));
  }
}

#endif

using GroupBlend = void (*)(Pixel*, std::int64_t, std::int64_t, const BlendGroup*, std::size_t, Pixel);

GroupBlend ChooseGroupBlend() {
#if STACKEL_AVX2_KERNELS
  if (ProcessorHasAvx2()) return BlendGroupsAvx2;
#endif
  return BlendGroupsSse2;
}

// Draws the string over the image in its colour, clipped to the image.
void Blend(const Rendered& r, Image& dst, int x, int y) {
  static const GroupBlend blendGroups = ChooseGroupBlend();
  // Wide arithmetic, so that a place far off the image clips instead of overflowing.
  const std::int64_t left = x;
  const std::int64_t top = y;
  const std::int64_t width = dst.width;
  const int rowBegin = static_cast<int>(std::clamp<std::int64_t>(-top, 0, r.height));
  const int rowEnd = static_cast<int>(std::clamp<std::int64_t>(dst.height - top, 0, r.height));
  for (int row = rowBegin; row < rowEnd; ++row) {
    Pixel* out = dst.Row(static_cast<int>(top + row));
    const int firstGroup = r.rowFirstGroup[row];
    blendGroups(out, left, width, r.groups.data() + firstGroup,
                static_cast<std::size_t>(r.rowFirstGroup[row + 1] - firstGroup), r.color);
    for (int k = r.rowFirstRun[row]; k < r.rowFirstRun[row + 1]; ++k) {
      const SolidRun& run = r.runs[k];
      const std::int64_t begin = std::clamp<std::int64_t>(left + run.begin, 0, width);
      const std::int64_t end = std::clamp<std::int64_t>(left + run.end, 0, width);
      if (begin < end) std::fill_n(out + begin, end - begin, r.color);
    }
  }
}

}  // namespace

int WholePoints(double size) {
  if (!std::isfinite(size) || size > kLargestPoints) {
    throw Failure("text: font size " + std::to_string(size) + " is out of range");
  }
  return std::max(1, static_cast<int>(std::nearbyint(size)));  // to the nearest, ties to even
}

struct TextRenderer::Impl {
  std::unique_ptr<GlyphSource> glyphs = MakeGlyphSource();
  // Most recently drawn first; the map points into the list.
  std::list<std::pair<RenderKey, Rendered>> rendered;
  std::unordered_map<RenderKey, decltype(rendered)::iterator, RenderKeyHash> renderedIndex;

  const Rendered& Render(const std::string& text, const FontSpec& wanted, Pixel color) {
    RenderKey key{wanted, color, text};
    auto found = renderedIndex.find(key);
    if (found != renderedIndex.end()) {
      rendered.splice(rendered.begin(), rendered, found->second);
      return found->second->second;
    }

    Rendered bitmap = RenderedOf(glyphs->Render(text, wanted), color);
    if (rendered.size() >= kRenderedCacheEntries) {
      renderedIndex.erase(rendered.back().first);
      rendered.pop_back();
    }
    rendered.emplace_front(key, std::move(bitmap));
    renderedIndex.emplace(std::move(key), rendered.begin());
    return rendered.front().second;
  }
};

TextRenderer::TextRenderer() : impl_(std::make_unique<Impl>()) {}
TextRenderer::~TextRenderer() = default;

void TextRenderer::Draw(Image& dst, int x, int y, const std::string& text, const FontSpec& font,
                        Pixel color) {
  Blend(impl_->Render(text, font, color & 0x00FFFFFF), dst, x, y);
}

int TextRenderer::Width(const std::string& text, const FontSpec& font, Pixel color) {
  return impl_->Render(text, font, color & 0x00FFFFFF).width;
}

std::string TextRenderer::FaceFile(const FontSpec& font) { return impl_->glyphs->FaceFile(font); }

}  // namespace stackel
