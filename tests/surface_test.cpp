// Surfaces as keyed sources: a keyed blit works out where the picture is opaque once and
// keeps it, so every way of changing a surface's pixels or key must make the next keyed
// blit from it draw the pixels as they are then. And colour fills, which a surface makes only
// when they are needed: whatever reads the pixels after a fill sees them as if it had been
// made at once.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "render/screen_text.h"
#include "support/program_fixture.h"

namespace stackel {
namespace {

constexpr Pixel kGrey = 0x808080;
constexpr DDCOLORKEY kGreenKey{kKeyColor, kKeyColor};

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
      Blit(expected, ToPixelRect(place), Source()->pixels(), PixelRect{0, 0, 32, 8}, key);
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

constexpr RECT kScreen = render::ScreenRect();
constexpr RECT kPart{100, 50, 300, 250};

// One step on the back buffer, done both through the surface and on a plain picture with the
// blitter, which makes every fill at once.
struct Step {
  enum Kind { Fill, Blit, Text } kind;
  RECT to;
  std::int64_t color = 0;  // of a fill, as the program packs it
  int source = 0;          // of a blit: 0 an opaque picture, 1 a sprite with key pixels, 2 the back buffer
  RECT from{};
  std::int32_t flags = render::kKeyedBlit;
};
Step Filled(RECT to, std::int64_t color) { return Step{Step::Fill, to, color}; }
Step Blitted(int source, RECT to, RECT from, std::int32_t flags = render::kKeyedBlit) {
  return Step{Step::Blit, to, 0, source, from, flags};
}
Step Texted(std::int32_t x, std::int32_t y) { return Step{Step::Text, RECT{x, y, 0, 0}}; }

class PendingFills {
 public:
  PendingFills() {
    program.SetUpScene();
    Form1& f = *program.form;
    Paint(*f.BackdropSurface, [](int x, int y) { return static_cast<Pixel>(0x010000 * (x % 200) + y); });
    Paint(*f.RocksSurface, [](int x, int y) { return (x + y) % 5 == 0 ? kKeyPixel : 0x996633u; });
    f.BackdropSurface->SetColorKey(DDCKEY_SRCBLT, kGreenKey);
    f.RocksSurface->SetColorKey(DDCKEY_SRCBLT, kGreenKey);
    f.BackBuffer->SetFont(StdFont{});
    model = f.BackBuffer->pixels();
  }

  static void Paint(DirectDrawSurface7& surface, Pixel (*color)(int, int)) {
    DirectDrawSurface7::PixelLock lock = surface.Lock();
    for (int y = 0; y < lock.pixels().height; ++y) {
      for (int x = 0; x < lock.pixels().width; ++x) lock.pixels().At(x, y) = color(x, y);
    }
  }

  void Do(const Step& step) {
    Form1& f = *program.form;
    const PixelRect to = ToPixelRect(step.to);
    switch (step.kind) {
      case Step::Fill: {
        const std::int32_t status = f.BackBuffer->BltColorFill(step.to, step.color);
        EXPECT_EQ(status == DD_OK, stackel::Fill(model, to, PixelFromColor(step.color)));
        break;
      }
      case Step::Blit: {
        const Handle<DirectDrawSurface7> sources[] = {f.BackdropSurface, f.RocksSurface, f.BackBuffer};
        const Handle<DirectDrawSurface7>& source = sources[step.source];
        const Image picture = step.source == 2 ? model : source->pixels();
        // The back buffer has no key.
        const bool keyed = (step.flags & DDBLT_KEYSRC) != 0 && step.source != 2;
        EXPECT_EQ(f.BackBuffer->Blt(step.to, source, step.from, step.flags), DD_OK);
        stackel::Blit(model, to, picture, ToPixelRect(step.from),
                      keyed ? std::optional<Pixel>(kKeyPixel) : std::nullopt);
        break;
      }
      case Step::Text:
        f.BackBuffer->DrawText(step.to.Left, step.to.Top, "Fill", false);
        program.runtime->text().Draw(model, step.to.Left, step.to.Top, "Fill", FontSpec{"MS Sans Serif", 8},
                                     0);
        break;
    }
  }

  testing::HeadlessProgram program;
  Image model;
};

// Each way of reading the back buffer after the steps, in a scene of its own.
struct Read {
  const char* name;
  std::function<Image(PendingFills&)> pixels;
};

TEST(PendingFills, EveryReadSeesTheFillsAsIfMadeAtOnce) {
  constexpr std::int64_t kRed = 255;
  constexpr std::int64_t kBlue = 0xFF0000;
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"FillAlone", {Filled(kScreen, kRed)}},
      {"OpaqueOverAll", {Filled(kScreen, kRed), Blitted(0, kScreen, kScreen)}},
      {"UnkeyedOverAll", {Filled(kScreen, kRed), Blitted(0, kScreen, kScreen, DDBLT_WAIT)}},
      {"OpaqueOverPart", {Filled(kScreen, kRed), Blitted(0, kPart, kPart)}},
      {"OpaqueOverAllOfAPartFill",
       {Filled(kPart, kRed), Blitted(0, RECT{50, 0, 350, 300}, RECT{0, 0, 300, 300})}},
      {"KeyedOverPart", {Filled(kScreen, kRed), Blitted(1, RECT{0, 0, 166, 314}, RECT{0, 0, 166, 314})}},
      {"KeyedOverAllOfAPartFill",
       {Filled(RECT{10, 10, 150, 300}, kRed), Blitted(1, RECT{0, 0, 166, 314}, RECT{0, 0, 166, 314})}},
      {"StretchedOverAll", {Filled(kScreen, kRed), Blitted(0, kScreen, RECT{0, 0, 320, 240})}},
      {"TwoFills", {Filled(kScreen, kRed), Filled(kPart, kBlue)}},
      {"TextOnIt", {Filled(kScreen, kBlue), Texted(20, 20)}},
      {"BlitFromItself", {Filled(kPart, kBlue), Blitted(2, RECT{0, 0, 200, 200}, kPart)}},
      {"BadFill", {Filled(RECT{0, 0, 641, 480}, kRed)}},
  };
  const Read reads[] = {
      {"Pixels", [](PendingFills& s) { return s.program.form->BackBuffer->pixels(); }},
      {"Lock", [](PendingFills& s) { return Image(s.program.form->BackBuffer->Lock().pixels()); }},
      {"Flip",
       [](PendingFills& s) {
         s.program.form->Primary->Flip(nullptr, DDFLIP_WAIT);
         return s.program.backend->Shown();
       }},
      {"BlitFromIt",
       [](PendingFills& s) {
         Handle<DirectDrawSurface7> copy = s.program.Blank("copy", 640, 480);
         copy->Blt(kScreen, s.program.form->BackBuffer, kScreen, DDBLT_WAIT);
         return copy->pixels();
       }},
  };
  for (const Case& c : cases) {
    for (const Read& read : reads) {
      SCOPED_TRACE(::testing::Message() << c.name << ", " << read.name);
      PendingFills scene;
      for (const Step& step : c.steps) scene.Do(step);
      EXPECT_TRUE(read.pixels(scene).pixels == scene.model.pixels);
    }
  }
}

// A surface blitted onto the back buffer and let go before the flip: the frame's record keeps
// the blit, by name and rectangles, without the pixels, and the x-ray drawn at the flip reads
// nothing of the freed surface (which the sanitizer build would report).
TEST(FrameRecord, ASurfaceLetGoBeforeTheFlipLeavesItsBlitWithoutItsPixels) {
  Options options;
  options.view = "xray";
  testing::HeadlessProgram program(options);
  program.SetUpScene();
  Form1& f = *program.form;
  Handle<DirectDrawSurface7> sprite = program.Blank("sprite", 32, 8);
  PaintSprite(sprite->Lock().pixels());
  sprite->SetColorKey(DDCKEY_SRCBLT, kGreenKey);
  // The x-ray shows the key pixels of every blit after the first, the backdrop's.
  f.BackBuffer->Blt(kScreen, f.BackdropSurface, kScreen, DDBLT_WAIT);
  f.BackBuffer->Blt(RECT{100, 100, 132, 108}, sprite, RECT{0, 0, 32, 8}, DDBLT_KEYSRC | DDBLT_WAIT);
  const FrameRecord& record = program.runtime->frameRecord();
  ASSERT_EQ(record.blits.size(), 2u);
  EXPECT_EQ(record.blits[1].picture, &sprite->pixels());
  sprite.Clear();
  ASSERT_EQ(record.blits.size(), 2u);
  EXPECT_EQ(record.blits[1].source, "sprite");
  EXPECT_EQ(record.blits[1].destination.left, 100);
  EXPECT_EQ(record.blits[1].picture, nullptr);
  EXPECT_EQ(record.blits[0].picture, &f.BackdropSurface->pixels());
  f.Primary->Flip(nullptr, DDFLIP_WAIT);
  EXPECT_EQ(program.backend->Flips(), 1);
  EXPECT_TRUE(record.blits.empty());
}

}  // namespace
}  // namespace stackel
