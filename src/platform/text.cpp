// The text renderer: faces found through fontconfig (once per font), opened with SDL2_ttf at
// 96 dpi, strings rendered anti-aliased into coverage bitmaps that a bounded cache keeps, so
// that a string drawn again every frame costs one clipped blend loop.
#include "platform/text.h"

#include <SDL_ttf.h>
#include <emmintrin.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <list>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/kinds.h"

namespace stackel {
namespace {

constexpr int kDotsPerInch = 96;
constexpr double kLargestPoints = 1000;
// A frame draws up to about fourteen strings; this holds several screens' worth of them.
constexpr std::size_t kRenderedCacheEntries = 256;
// Asked for when a name resolves to a face without Latin letters (a symbol or dingbat face).
constexpr const char* kGenericFamily = "sans-serif";

// Faces the system does not have, replaced by a close face that it does have: a family,
// a width and a weight that stand in whatever weight was asked for. Names not listed here
// go to fontconfig as they are, with its own aliases and fallbacks ("Arial" finds its
// metric-compatible substitute that way).
struct Substitute {
  const char* name;
  const char* family;
  int width;
  int weight;
};
constexpr Substitute kSubstitutes[] = {
    // Impact exists in one heavy, narrow weight only. Liberation Sans Narrow Bold keeps the
    // 20-point heading inside the screen as Impact does (514 pixels from x 40); DejaVu Sans
    // Condensed Bold would run 60 pixels past the edge.
    {"Impact", "Liberation Sans Narrow", FC_WIDTH_CONDENSED, FC_WEIGHT_BOLD},
};

struct FaceChoice {
  std::string file;
  int index = 0;
  bool bold = false;    // the face itself is bold
  bool italic = false;  // the face itself slants
};

struct FontKey {
  std::string file;
  int index;
  int points;
  int style;
  bool operator==(const FontKey&) const = default;
};

struct RenderKey {
  FontSpec font;
  Pixel color;
  std::string text;
  bool operator==(const RenderKey&) const = default;
};

std::size_t Combine(std::size_t seed, std::size_t value) {
  return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

struct FontKeyHash {
  std::size_t operator()(const FontKey& k) const {
    std::size_t h = std::hash<std::string>()(k.file);
    h = Combine(h, static_cast<std::size_t>(k.index));
    h = Combine(h, static_cast<std::size_t>(k.points));
    return Combine(h, static_cast<std::size_t>(k.style));
  }
};

struct RenderKeyHash {
  std::size_t operator()(const RenderKey& k) const {
    std::size_t h = std::hash<std::string>()(k.text);
    h = Combine(h, std::hash<std::string>()(k.font.name));
    h = Combine(h, std::hash<double>()(k.font.size));
    h = Combine(h, (k.font.bold ? 1u : 0u) | (k.font.italic ? 2u : 0u) | (k.font.underline ? 4u : 0u));
    return Combine(h, k.color);
  }
};

// A rendered string: its coverage (0 to 255) per pixel in one colour, kept as the runs of
// covered pixels in each row, so that the blend never visits the empty pixels between the
// strokes (most of a string's box). Runs closer than kJoinedGap are one run with the gap's
// pixels uncovered: a glyph's strokes are a few pixels wide, and the blend goes four pixels
// at a time.
constexpr int kJoinedGap = 8;
struct Run {
  int begin;   // first covered column
  int end;     // one past the last
  int offset;  // of the run's first coverage value in coverage
};
struct Rendered {
  int height = 0;
  Pixel color = 0;
  std::vector<std::uint8_t> coverage;  // the covered pixels' values, run after run
  std::vector<Run> runs;               // row after row, left to right
  // height + 1 entries: the runs of row y are runs[rowFirstRun[y]] up to runs[rowFirstRun[y + 1]].
  std::vector<int> rowFirstRun;
};

int WholePoints(double size) {
  if (!std::isfinite(size) || size > kLargestPoints) {
    throw Failure("text: font size " + std::to_string(size) + " is out of range");
  }
  return std::max(1, static_cast<int>(RoundHalfEven(size)));
}

void InitFontconfigOnce() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] {
    ready = FcInit() == FcTrue;
    // Hands fontconfig's tables back at exit, so that a leak check sees only real leaks.
    if (ready) std::atexit(FcFini);
  });
  if (!ready) throw Failure("text: fontconfig could not be initialised");
}

// Asks fontconfig for the face closest to the pattern; an empty choice when it has none with
// Latin letters.
FaceChoice MatchFace(const char* family, int weight, int slant, int width) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddInteger(pattern, FC_WEIGHT, weight);
  FcPatternAddInteger(pattern, FC_SLANT, slant);
  if (width != 0) FcPatternAddInteger(pattern, FC_WIDTH, width);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);

  FaceChoice choice;
  if (match == nullptr) return choice;
  FcChar8* file = nullptr;
  FcCharSet* charset = nullptr;
  bool hasLatin = FcPatternGetCharSet(match, FC_CHARSET, 0, &charset) == FcResultMatch &&
                  FcCharSetHasChar(charset, 'A') && FcCharSetHasChar(charset, 'a');
  if (hasLatin && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    choice.file = reinterpret_cast<const char*>(file);
    FcPatternGetInteger(match, FC_INDEX, 0, &choice.index);
    int faceWeight = FC_WEIGHT_REGULAR;
    int faceSlant = FC_SLANT_ROMAN;
    FcPatternGetInteger(match, FC_WEIGHT, 0, &faceWeight);
    FcPatternGetInteger(match, FC_SLANT, 0, &faceSlant);
    choice.bold = faceWeight >= FC_WEIGHT_DEMIBOLD;
    choice.italic = faceSlant != FC_SLANT_ROMAN;
  }
  FcPatternDestroy(match);
  return choice;
}

// Collects the covered pixels of a rendered ARGB surface from its alpha.
Rendered CoverageOf(SDL_Surface* surface, Pixel color) {
  Rendered r;
  const int width = surface->w;
  r.height = surface->h;
  r.color = color;
  r.rowFirstRun.reserve(r.height + 1);
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  const SDL_PixelFormat* format = surface->format;
  for (int y = 0; y < r.height; ++y) {
    r.rowFirstRun.push_back(static_cast<int>(r.runs.size()));
    const auto* src = reinterpret_cast<const std::uint32_t*>(
        static_cast<const std::uint8_t*>(surface->pixels) + static_cast<std::size_t>(y) * surface->pitch);
    auto alpha = [&](int x) { return static_cast<std::uint8_t>((src[x] & format->Amask) >> format->Ashift); };
    for (int x = 0; x < width;) {
      if (alpha(x) == 0) {
        ++x;
        continue;
      }
      const bool rowHasRun = static_cast<int>(r.runs.size()) > r.rowFirstRun.back();
      if (rowHasRun && x - r.runs.back().end <= kJoinedGap) {
        // A short gap joins the run before it, its pixels with no coverage.
        r.coverage.insert(r.coverage.end(), static_cast<std::size_t>(x - r.runs.back().end), 0);
        r.runs.back().end = x;
      } else {
        r.runs.push_back(Run{x, x, static_cast<int>(r.coverage.size())});
      }
      Run& run = r.runs.back();
      for (; run.end < width && alpha(run.end) != 0; ++run.end) {
        r.coverage.push_back(alpha(run.end));
      }
      x = run.end;
    }
  }
  r.rowFirstRun.push_back(static_cast<int>(r.runs.size()));
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  return r;
}

// Lays a colour over count pixels with their coverage, four pixels at a time in 16-bit lanes:
// each channel becomes (t + (t >> 8)) >> 8 with t = d (255 - a) + c a + 128, which rounds
// x * a / 255 exactly and stays below 65536; full coverage gives the colour itself.
void BlendRun(Pixel* out, const std::uint8_t* cover, std::size_t count, Pixel color) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i full = _mm_set1_epi16(255);
  const __m128i half = _mm_set1_epi16(128);
  const __m128i channelsOnly = _mm_set1_epi32(0x00FFFFFF);
  const __m128i colors = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(color)), zero);
  auto mix = [&](__m128i d, __m128i a) {
    __m128i t = _mm_add_epi16(
        _mm_add_epi16(_mm_mullo_epi16(d, _mm_sub_epi16(full, a)), _mm_mullo_epi16(colors, a)), half);
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
  };
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    std::int32_t four;
    std::memcpy(&four, cover + i, sizeof four);
    if (four == 0) continue;  // inside a joined gap
    __m128i a = _mm_cvtsi32_si128(four);
    a = _mm_unpacklo_epi8(a, a);
    a = _mm_unpacklo_epi16(a, a);  // each coverage byte four times, once per channel
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i));
    __m128i low = mix(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(a, zero));
    __m128i high = mix(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(a, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_and_si128(_mm_packus_epi16(low, high), channelsOnly));
  }
  for (; i < count; ++i) {
    if (cover[i] == 0) continue;
    __m128i d = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(out[i])), zero);
    __m128i blended = _mm_packus_epi16(mix(d, _mm_set1_epi16(cover[i])), zero);
    out[i] = static_cast<Pixel>(_mm_cvtsi128_si32(blended)) & 0x00FFFFFF;
  }
}

// Lays the coverage over the image in its colour, clipped to the image.
void Blend(const Rendered& r, Image& dst, int x, int y) {
  // Wide arithmetic, so that a place far off the image clips instead of overflowing.
  const std::int64_t left = x;
  const std::int64_t top = y;
  const int rowBegin = static_cast<int>(std::clamp<std::int64_t>(-top, 0, r.height));
  const int rowEnd = static_cast<int>(std::clamp<std::int64_t>(dst.height - top, 0, r.height));
  for (int row = rowBegin; row < rowEnd; ++row) {
    Pixel* out = dst.Row(static_cast<int>(top + row));
    for (int k = r.rowFirstRun[row]; k < r.rowFirstRun[row + 1]; ++k) {
      const Run& run = r.runs[k];
      const std::int64_t begin = std::max<std::int64_t>(run.begin, -left);
      const std::int64_t end = std::min<std::int64_t>(run.end, dst.width - left);
      if (begin >= end) continue;
      BlendRun(out + left + begin, r.coverage.data() + run.offset + (begin - run.begin),
               static_cast<std::size_t>(end - begin), r.color);
    }
  }
}

}  // namespace

struct TextRenderer::Impl {
  std::unordered_map<std::string, FaceChoice> faces;  // by name, bold and italic
  std::unordered_map<FontKey, TTF_Font*, FontKeyHash> fonts;
  // Most recently drawn first; the map points into the list.
  std::list<std::pair<RenderKey, Rendered>> rendered;
  std::unordered_map<RenderKey, decltype(rendered)::iterator, RenderKeyHash> renderedIndex;

  Impl() {
    if (TTF_Init() != 0) throw Failure(std::string("text: TTF_Init failed: ") + TTF_GetError());
  }
  ~Impl() {
    for (auto& [key, font] : fonts) TTF_CloseFont(font);
    TTF_Quit();
  }

  const FaceChoice& Face(const FontSpec& spec) {
    std::string key = spec.name + (spec.bold ? "|b" : "|r") + (spec.italic ? "i" : "u");
    auto found = faces.find(key);
    if (found != faces.end()) return found->second;

    InitFontconfigOnce();
    const char* family = spec.name.c_str();
    int weight = spec.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
    int width = 0;
    for (const Substitute& s : kSubstitutes) {
      if (spec.name == s.name) {
        family = s.family;
        weight = s.weight;
        width = s.width;
      }
    }
    int slant = spec.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN;
    FaceChoice choice = MatchFace(family, weight, slant, width);
    if (choice.file.empty()) choice = MatchFace(kGenericFamily, weight, slant, width);
    if (choice.file.empty()) throw Failure("text: no face found for font \"" + spec.name + "\"");
    return faces.emplace(key, choice).first->second;
  }

  TTF_Font* Font(const FontSpec& spec) {
    const FaceChoice& face = Face(spec);
    int style = TTF_STYLE_NORMAL;
    if (spec.bold && !face.bold) style |= TTF_STYLE_BOLD;
    if (spec.italic && !face.italic) style |= TTF_STYLE_ITALIC;
    if (spec.underline) style |= TTF_STYLE_UNDERLINE;
    FontKey key{face.file, face.index, WholePoints(spec.size), style};
    auto found = fonts.find(key);
    if (found != fonts.end()) return found->second;

    TTF_Font* font =
        TTF_OpenFontIndexDPI(face.file.c_str(), key.points, face.index, kDotsPerInch, kDotsPerInch);
    if (font == nullptr) {
      throw Failure("text: cannot open " + face.file + ": " + TTF_GetError());
    }
    TTF_SetFontStyle(font, style);
    fonts.emplace(key, font);
    return font;
  }

  const Rendered& Render(const std::string& text, const FontSpec& spec, Pixel color) {
    RenderKey key{spec, color, text};
    auto found = renderedIndex.find(key);
    if (found != renderedIndex.end()) {
      rendered.splice(rendered.begin(), rendered, found->second);
      return found->second->second;
    }

    Rendered bitmap;
    bitmap.color = color;
    // An empty string has no width and draws nothing, but its face must still exist.
    TTF_Font* font = Font(spec);
    if (!text.empty()) {
      SDL_Color fg{static_cast<Uint8>(color >> 16), static_cast<Uint8>(color >> 8), static_cast<Uint8>(color),
                   255};
      SDL_Surface* surface = TTF_RenderUTF8_Blended(font, text.c_str(), fg);
      if (surface == nullptr) throw Failure(std::string("text: rendering failed: ") + TTF_GetError());
      bitmap = CoverageOf(surface, color);
      SDL_FreeSurface(surface);
    }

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

std::string TextRenderer::FaceFile(const FontSpec& font) { return impl_->Face(font).file; }

}  // namespace stackel
