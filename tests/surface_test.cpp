// Surfaces as keyed sources: a keyed blit works out where the picture is opaque once and
// keeps it, so every way of changing a surface's pixels or key must make the next keyed
// blit from it draw the pixels as they are then.
#include <gtest/gtest.h>

#include <functional>

#include "render/screen_text.h"
#include "support/program_fixture.h"

namespace stackel {
namespace {

constexpr Pixel kKeyPixel = 0x00FF00;
constexpr Pixel kGrey = 0x808080;
constexpr DDCOLORKEY kGreenKey{65280, 65280};

// The source's top-left 32 x 8: the key on the left half, opaque stripes on the right.
void PaintSprite(Image& pixels) {
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 32; ++x) pixels.At(x, y) = x < 16 ? kKeyPixel : 0x010203u * static_cast<Pixel>(x);
  }
}

// A scene whose back buffer is a keyed source: the sprite above on it, and on the other
// picture of the chain, which a flip brings in, the key where the sprite is opaque.
class KeyedSource {
 public:
  KeyedSource() {
    program.SetUpScene();
    PaintSprite(Source()->Lock().pixels());
    DirectDrawSurface7::PixelLock front = form().Primary->Lock();
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 32; ++x) front.pixels().At(x, y) = x < 16 ? 0x445566u : kKeyPixel;
    }
    Source()->SetColorKey(DDCKEY_SRCBLT, kGreenKey);
  }

  Form1& form() { return *program.form; }
  Handle<DirectDrawSurface7>& Source() { return form().BackBuffer; }

  // Blits the source, keyed, same-size and stretched onto a grey surface, and checks that it
  // drew what the per-pixel keyed blit draws from the source's pixels and key as they stand.
  std::vector<Pixel> DrawnNow(Pixel key) {
    const RECT source{0, 0, 32, 8};
    const RECT places[] = {{3, 1, 35, 9}, {2, 10, 22, 15}};
    Handle<DirectDrawSurface7> drawn = program.Blank("drawn", 40, 16);
    Image expected(40, 16, kGrey);
    for (const RECT& place : places) {
      EXPECT_EQ(drawn->Blt(place, Source(), source, render::kKeyedBlit), DD_OK);
      Blit(expected, PixelRect{place.Left, place.Top, place.Right, place.Bottom}, Source()->pixels(),
           PixelRect{0, 0, 32, 8}, key);
    }
    EXPECT_EQ(drawn->pixels().pixels, expected.pixels);
    return drawn->pixels().pixels;
  }

  testing::HeadlessProgram program;
};

TEST(KeyedSource, DrawsItsPixelsAsTheyAreAfterEachChange) {
  constexpr Pixel kStripe = 0x010203u * 20;
  struct Change {
    const char* name;
    std::function<void(KeyedSource&)> apply;
    Pixel keyAfter = kKeyPixel;
  };
  const Change changes[] = {
      {"FillOverTheKey",
       [](KeyedSource& s) {
         s.Source()->BltColorFill(RECT{4, 0, 12, 8}, 0xFF);
       }},
      {"BlitOntoIt",
       [](KeyedSource& s) {
         Handle<DirectDrawSurface7> other = s.program.Blank("other", 24, 4);
         other->BltColorFill(RECT{0, 0, 24, 4}, 0xFFFF00);
         s.Source()->Blt(RECT{0, 2, 24, 6}, other, RECT{0, 0, 24, 4}, DDBLT_WAIT);
       }},
      {"TextOntoIt", [](KeyedSource& s) { s.Source()->DrawText(0, 0, "WWWW", false); }},
      {"WriteThroughALock",
       [](KeyedSource& s) {
         DirectDrawSurface7::PixelLock lock = s.Source()->Lock();
         for (int y = 0; y < 8; ++y) {
           lock.pixels().At(5, y) = 0x123456;
           lock.pixels().At(20, y) = kKeyPixel;
         }
       }},
      // Blits while the lock is held take the pixels as they stand, between writes too.
      {"BlitWhileLocked",
       [](KeyedSource& s) {
         DirectDrawSurface7::PixelLock lock = s.Source()->Lock();
         lock.pixels().At(7, 3) = 0x654321;
         s.DrawnNow(kKeyPixel);
         lock.pixels().At(8, 4) = 0x654321;
         lock.pixels().At(25, 4) = kKeyPixel;
         s.DrawnNow(kKeyPixel);
         lock.pixels().At(9, 5) = 0x654321;
       }},
      {"NewKey",
       [](KeyedSource& s) {
         const auto packed = static_cast<std::int32_t>(ColorFromPixel(kStripe));
         s.Source()->SetColorKey(DDCKEY_SRCBLT, DDCOLORKEY{packed, packed});
       },
       kStripe},
      {"Flip", [](KeyedSource& s) { s.form().Primary->Flip(nullptr, DDFLIP_WAIT); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    KeyedSource scene;
    const std::vector<Pixel> before = scene.DrawnNow(kKeyPixel);
    change.apply(scene);
    EXPECT_NE(scene.DrawnNow(change.keyAfter), before) << "the change must show in the blit";
  }
}

}  // namespace
}  // namespace stackel
