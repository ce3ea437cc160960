// The glyph source of the desktop and headless builds: faces found through fontconfig (once
// per font), opened with SDL2_ttf at 96 dpi, strings rendered anti-aliased into coverage.
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <functional>
#include <mutex>
#include <unordered_map>

#include "platform/base/failure.h"
#include "platform/raster/glyph_source.h"

namespace stackel {
namespace {

constexpr int kDotsPerInch = 96;
// Asked for when a name resolves to a face without Latin letters (a symbol or dingbat face).
constexpr const char* kGenericFamily = "sans-serif";

// Faces the system does not have, replaced by a close face that it does have: a family,
// a width and a weight that stand in whatever weight was asked for. The named face has one
// weight only, so asked for bold the substitute is emboldened on top of it (the renderer
// overstrikes it: SDL_ttf will not embolden a face that is bold already). Names not listed here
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
  bool bold = false;      // the face itself is bold
  bool italic = false;    // the face itself slants
  bool standsIn = false;  // a substitute for a face of one weight
};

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

// The coverage of a rendered ARGB surface: its alpha.
Coverage CoverageOf(SDL_Surface* surface) {
  Coverage c;
  c.width = surface->w;
  c.height = surface->h;
  c.alpha.resize(static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height));
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  const SDL_PixelFormat* format = surface->format;
  for (int y = 0; y < c.height; ++y) {
    const auto* src = reinterpret_cast<const std::uint32_t*>(
        static_cast<const std::uint8_t*>(surface->pixels) + static_cast<std::size_t>(y) * surface->pitch);
    std::uint8_t* out = c.alpha.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(c.width);
    for (int x = 0; x < c.width; ++x) {
      out[x] = static_cast<std::uint8_t>((src[x] & format->Amask) >> format->Ashift);
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  return c;
}

class SdlTtfGlyphs : public GlyphSource {
 public:
  SdlTtfGlyphs() {
    if (TTF_Init() != 0) throw Failure(std::string("text: TTF_Init failed: ") + TTF_GetError());
  }
  ~SdlTtfGlyphs() override {
    for (auto& [key, font] : fonts_) TTF_CloseFont(font);
    TTF_Quit();
  }
  SdlTtfGlyphs(const SdlTtfGlyphs&) = delete;
  SdlTtfGlyphs& operator=(const SdlTtfGlyphs&) = delete;

  Coverage Render(const std::string& text, const FontSpec& font) override {
    TTF_Font* opened = Font(font);
    if (text.empty()) return {};
    // Blended rendering puts the coverage into the alpha channel whatever the colour.
    SDL_Color white{255, 255, 255, 255};
    SDL_Surface* surface = TTF_RenderUTF8_Blended(opened, text.c_str(), white);
    if (surface == nullptr) throw Failure(std::string("text: rendering failed: ") + TTF_GetError());
    Coverage coverage = CoverageOf(surface);
    SDL_FreeSurface(surface);
    coverage.layOnBold = font.bold && Face(font).standsIn;
    return coverage;
  }

  std::string FaceFile(const FontSpec& font) override { return Face(font).file; }

 private:
  const FaceChoice& Face(const FontSpec& wanted) {
    std::string key = wanted.name + (wanted.bold ? "|b" : "|r") + (wanted.italic ? "i" : "u");
    auto found = faces_.find(key);
    if (found != faces_.end()) return found->second;

    InitFontconfigOnce();
    const char* family = wanted.name.c_str();
    int weight = wanted.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
    int width = 0;
    bool substituted = false;
    for (const Substitute& s : kSubstitutes) {
      if (wanted.name == s.name) {
        family = s.family;
        weight = s.weight;
        width = s.width;
        substituted = true;
      }
    }
    int slant = wanted.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN;
    FaceChoice choice = MatchFace(family, weight, slant, width);
    if (choice.file.empty()) choice = MatchFace(kGenericFamily, weight, slant, width);
    if (choice.file.empty()) throw Failure("text: no face found for font \"" + wanted.name + "\"");
    choice.standsIn = substituted;
    return faces_.emplace(key, choice).first->second;
  }

  TTF_Font* Font(const FontSpec& wanted) {
    const FaceChoice& face = Face(wanted);
    int style = TTF_STYLE_NORMAL;
    if (wanted.bold && !face.bold) style |= TTF_STYLE_BOLD;
    if (wanted.italic && !face.italic) style |= TTF_STYLE_ITALIC;
    if (wanted.underline) style |= TTF_STYLE_UNDERLINE;
    const int points = WholePoints(wanted.size);
    std::string key = face.file + "|" + std::to_string(face.index) + "|" + std::to_string(points) + "|" +
                      std::to_string(style);
    auto found = fonts_.find(key);
    if (found != fonts_.end()) return found->second;

    TTF_Font* font = TTF_OpenFontIndexDPI(face.file.c_str(), points, face.index, kDotsPerInch, kDotsPerInch);
    if (font == nullptr) {
      throw Failure("text: cannot open " + face.file + ": " + TTF_GetError());
    }
    TTF_SetFontStyle(font, style);
    fonts_.emplace(std::move(key), font);
    return font;
  }

  std::unordered_map<std::string, FaceChoice> faces_;  // by name, bold and italic
  std::unordered_map<std::string, TTF_Font*> fonts_;   // by file, index, points and style
};

}  // namespace

std::unique_ptr<GlyphSource> MakeGlyphSource() { return std::make_unique<SdlTtfGlyphs>(); }

}  // namespace stackel
