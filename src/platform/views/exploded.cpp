// The exploded view: every blit of the frame on a plane of its own, the planes stacked back
// to front in an oblique view, so that the ball's plane stands between the layers where its
// blit stood. Each plane is the whole screen seen at a slant; the plane rasterizer maps each
// blit's picture onto it with an affine transform, its key-colour pixels left transparent.
#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <tuple>
#include <utility>

#include "platform/views/overlay.h"
#include "platform/views/plane_rasterizer.h"
#include "platform/views/views_drawing.h"

namespace stackel::views {
namespace {

// A plane: screen pixel (x, y) lands at origin + x * across + y * down, the planes further
// back higher up and further right.
constexpr double kAcrossX = 0.46, kAcrossY = 0.0;
constexpr double kDownX = 0.18, kDownY = 0.32;
constexpr double kPlaneStepX = -50, kPlaneStepY = 64;
constexpr Pixel kBackground = 0x1A2233;

// The plane of the k-th of n blits, in the picture.
Affine PlaneAt(int k, int n, const Image& picture) {
  const double stackW = kAcrossX * picture.width + kDownX * picture.height - kPlaneStepX * (n - 1);
  const double stackH = kDownY * picture.height + kPlaneStepY * (n - 1);
  const double left = (picture.width - stackW) / 2 - kPlaneStepX * (n - 1);
  const double top = (picture.height - stackH) / 2 + 6;
  return {kAcrossX, kAcrossY, kDownX, kDownY, left + kPlaneStepX * k, top + kPlaneStepY * k};
}

}  // namespace

Affine Then(const Affine& first, const Affine& second) {
  return {second.a * first.a + second.c * first.b,
          second.b * first.a + second.d * first.b,
          second.a * first.c + second.c * first.d,
          second.b * first.c + second.d * first.d,
          second.a * first.e + second.c * first.f + second.e,
          second.b * first.e + second.d * first.f + second.f};
}

Affine Inverse(const Affine& m) {
  const double det = m.a * m.d - m.b * m.c;
  const double a = m.d / det, b = -m.b / det, c = -m.c / det, d = m.a / det;
  return {a, b, c, d, -(a * m.e + c * m.f), -(b * m.e + d * m.f)};
}

PixelRect PlacedBounds(const Image& target, const Affine& place, int width, int height) {
  double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
  for (auto [x, y] : {std::pair{0, 0}, std::pair{width, 0}, std::pair{width, height}, std::pair{0, height}}) {
    const auto p = place.Map(x, y);
    minX = std::min(minX, p[0]);
    minY = std::min(minY, p[1]);
    maxX = std::max(maxX, p[0]);
    maxY = std::max(maxY, p[1]);
  }
  const PixelRect around{static_cast<int>(minX) - 1, static_cast<int>(minY) - 1, static_cast<int>(maxX) + 2,
                         static_cast<int>(maxY) + 2};
  return around.Intersect(target.Bounds());
}

struct ExplodedView::Impl {
  std::unique_ptr<PlaneRasterizer> rasterizer = MakePlaneRasterizer();
  // The sprites as pictures with alpha: their key colour transparent. Surfaces keep
  // their pixels once loaded, so each is converted once; a sample of its pixels tells a
  // picture put in the place of another.
  using Key = std::tuple<const Pixel*, int, int, std::int64_t, std::uint64_t>;
  std::map<Key, std::vector<std::uint32_t>> argb;

  static std::uint64_t Sample(const Image& p) {
    constexpr std::size_t kSamples = 61;
    std::uint64_t sum = 0;
    const std::size_t step = std::max<std::size_t>(p.pixels.size() / kSamples, 1);
    for (std::size_t i = 0; i < p.pixels.size(); i += step) sum = sum * 1000003u + p.pixels[i];
    return sum;
  }

  const std::vector<std::uint32_t>& WithAlpha(const BlitRecord& blit) {
    const Image& p = *blit.picture;
    Key key{p.pixels.data(), p.width, p.height, blit.key ? static_cast<std::int64_t>(*blit.key) : -1,
            Sample(p)};
    auto found = argb.find(key);
    if (found != argb.end()) return found->second;
    constexpr std::size_t kMostPictures = 96;
    if (argb.size() >= kMostPictures) argb.clear();
    std::vector<std::uint32_t> out(p.pixels.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
      const Pixel px = p.pixels[i];
      out[i] = blit.key && px == *blit.key ? 0u : (0xFF000000u | px);
    }
    return argb.emplace(key, std::move(out)).first->second;
  }

  // The plane's glass: a faint fill of its parallelogram, so empty planes still show.
  void Glass(Image& picture, const Affine& plane, Pixel tint) {
    constexpr std::uint16_t kGlassAlpha = 0x2000;
    rasterizer->Fill(picture, plane, picture.width, picture.height, tint, kGlassAlpha);
  }

  void Blit(Image& picture, const Affine& plane, const BlitRecord& blit) {
    if (!blit.drawn || blit.picture == nullptr) return;
    const PixelRect& s = blit.sourceRect;
    const PixelRect& d = blit.destination;
    const int sw = s.right - s.left, sh = s.bottom - s.top;
    const std::vector<std::uint32_t>& pixels = WithAlpha(blit);
    // Only the source rectangle: outside it the picture is transparent.
    const ArgbPicture source{pixels.data() + static_cast<std::size_t>(s.top) * blit.picture->width + s.left,
                             sw, sh, blit.picture->width};
    // Source pixel -> screen (the blit's stretch) -> picture (the plane).
    const Affine stretch{static_cast<double>(d.right - d.left) / sw,
                         0,
                         0,
                         static_cast<double>(d.bottom - d.top) / sh,
                         static_cast<double>(d.left),
                         static_cast<double>(d.top)};
    const Affine toPicture = Then(stretch, plane);
    // Only the bounding box of the blit's place on the plane is composited.
    const PixelRect box = PlacedBounds(picture, toPicture, sw, sh);
    rasterizer->Paint(picture, source, toPicture, box);
  }
};

ExplodedView::ExplodedView() : impl_(std::make_unique<Impl>()) {}
ExplodedView::~ExplodedView() = default;

void ExplodedView::Draw(Image& picture, const FrameRecord& record, TextRenderer& text) {
  std::fill(picture.pixels.begin(), picture.pixels.end(), kBackground);
  const LayerOrder order = ReadLayers(record);
  const int n = static_cast<int>(record.blits.size());
  for (int k = 0; k < n; ++k) {
    const auto index = static_cast<std::size_t>(k);
    const BlitRecord& blit = record.blits[index];
    const Affine plane = PlaneAt(k, n, picture);
    const Pixel colour = BlitColour(index);
    const bool isSprite = order.sprite && *order.sprite == index;
    impl_->Glass(picture, plane, colour);
    impl_->Blit(picture, plane, blit);
    // The plane's edges, and its name at its left corner.
    const auto p0 = plane.Map(0, 0), p1 = plane.Map(picture.width, 0);
    const auto p2 = plane.Map(picture.width, picture.height), p3 = plane.Map(0, picture.height);
    auto edge = [&](const std::array<double, 2>& from, const std::array<double, 2>& to) {
      Line(picture, static_cast<int>(from[0]), static_cast<int>(from[1]), static_cast<int>(to[0]),
           static_cast<int>(to[1]), colour);
    };
    edge(p0, p1);
    edge(p1, p2);
    edge(p2, p3);
    edge(p3, p0);
    // Where the blit landed on its plane; the ball's with a second ring, as it is small.
    if (blit.drawn) {
      const PixelRect& d = blit.destination;
      for (int ring = 0; ring < (isSprite ? 2 : 1); ++ring) {
        const int out = 3 * ring;
        const auto q0 = plane.Map(d.left - out, d.top - out), q1 = plane.Map(d.right + out, d.top - out);
        const auto q2 = plane.Map(d.right + out, d.bottom + out),
                   q3 = plane.Map(d.left - out, d.bottom + out);
        edge(q0, q1);
        edge(q1, q2);
        edge(q2, q3);
        edge(q3, q0);
      }
    }
    std::string name = std::to_string(k + 1) + " " + blit.source;
    if (isSprite && order.stackel) name += "   Stackel " + std::to_string(*order.stackel);
    Label(picture, text, static_cast<int>(p0[0]) + 4, static_cast<int>(p0[1]) - 14, name, colour);
  }
  Label(picture, text, 8, 6, "exploded view: the blits back to front, one plane each", kHighlightColour);
}

}  // namespace stackel::views
