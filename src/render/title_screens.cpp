// The two title screens: SplashScreen starts the looping music and shows the loading screen
// for 1200 frames before the scene's bitmaps are loaded; ExitScreen lets go of the scene's
// bitmaps, shows the goodbye screen until aFrame reaches 2000 and shuts the program down.
#include <array>
#include <string_view>

#include "core/form1.h"
#include "core/keyed_picture.h"
#include "facts/scene_layout.h"
#include "render/credits.h"
#include "render/screen_text.h"

namespace stackel {
namespace {

constexpr std::int64_t kExitFramesEnd = 2000;

constexpr render::FontSet kFooterFont = [](StdFont& font) {
  font.Name = "Arial";
  font.Size = 10;
};

// Both screens draw eleven rows with the same looks: rows 1, 2 and 11 set the font first,
// rows 1, 2, 3 and 11 set the colour, the rows between keep what row 3 left.
constexpr std::size_t kRowCount = 11;
const std::array<render::TextLook, kRowCount> kRowLooks = {{
    {render::kHeadingFont, render::kRed},
    {render::kCreditFont, render::kCyan},
    {nullptr, render::kRed},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {kFooterFont, render::kCyan},
}};

struct TitleRow {
  std::int32_t x, y;
  std::string_view text;
};

constexpr std::array<TitleRow, kRowCount> kSplashRows = {{
    {40, 5, "Now Loading The D-Draw7 'Stackel-Depth' Tutorial"},
    {80, 40, render::kCreditLine},
    {10, 200, "The Variable 'Stackel'"},
    {10, 220, "Controls The Layering"},
    {10, 240, "Of The 2D Graphics"},
    {10, 260, "At Our Bikini Beach."},
    {500, 200, "Stackel 0 = Front Of All"},
    {500, 220, "Stackel 1 = Behind Babe"},
    {500, 240, "Stackel 2 = Behind Sign"},
    {500, 260, "Stackel 3 = Behind Rocks"},
    {55, 450, "Adventures In Layered 2D Graphics, Animation, Transparencies, And Depth Perception."},
}};

constexpr std::array<TitleRow, kRowCount> kExitRows = {{
    {40, 5, "Now Exiting The D-Draw7 'Stackel-Depth' Tutorial"},
    {70, 40, render::kFarewellCreditLine},
    {10, 200, "Thank You For"},
    {10, 220, "Choosing One Of"},
    {10, 240, "My Tutorials. Hope"},
    {10, 260, "You Enjoyed It ;]"},
    {500, 200, "Feel Free To Try"},
    {500, 220, "Any Of The Other"},
    // The trailing space belongs to the text.
    {500, 240, "Brisk_Path DX7 "},
    {500, 260, "Samples On My Site"},
    {15, 450,
     "Full Source Code Plus Online Support For This Program Available For Only $10.00 (US "
     "Dollars)."},
}};

}  // namespace

void Form1::SplashScreen() {
  Guarded([&] {
    // Nothing stops the music: it loops on through the scene and the goodbye screen.
    Sounds(0)->Play(DSBPLAY_LOOPING);
    PrepareTitlePicture();
    while (aFrame < kSplashFrames) {
      aFrame += 1;
      DrawTitleFrame(false);
    }
    BackdropSurface.Clear();
    aFrame = 0;
    LoadSurfaces();
  });
}

void Form1::ExitScreen() {
  Guarded([&] {
    ReleaseSceneSurfaces();
    PrepareTitlePicture();
    // aFrame counts on from the ball's frame, so the screen lasts 2000 - aFrame flips.
    while (aFrame < kExitFramesEnd) {
      aFrame += 1;
      DrawTitleFrame(true);
    }
    BackdropSurface.Clear();
    aFrame = 0;
    ReleaseDirectX();
  });
}

// Sets the backdrop sprite to the title picture's place and loads the picture into
// BackdropSurface with the green colour key.
void Form1::PrepareTitlePicture() {
  PlaceSprite(kTitlePicturePlace, eTop, eLeft, eWide, eHigh);
  BackdropSurface = LoadKeyedPicture(DDraw, AssetPath("\\splash", -1, ".bmp"),
                                     static_cast<std::int32_t>(Int32(eWide).value()),
                                     static_cast<std::int32_t>(eHigh.value()));
}

// One frame of a title screen: the picture, the eleven rows, the flip and the clear. The
// back buffer is cleared after the flip, so the first frame is drawn over what it held.
void Form1::DrawTitleFrame(bool exiting) {
  const RECT source{0, 0, kTitlePicturePlace.Width(), kTitlePicturePlace.Height()};
  const RECT destination{static_cast<std::int32_t>(Int32(eLeft).value()),
                         static_cast<std::int32_t>(Int32(eTop).value()),
                         static_cast<std::int32_t>(Int32(eLeft + kTitlePicturePlace.Width()).value()),
                         static_cast<std::int32_t>(Int32(eTop + kTitlePicturePlace.Height()).value())};
  const RECT screen = render::ScreenRect();

  BackBuffer->Blt(destination, BackdropSurface, source, render::kKeyedBlit);
  const auto& rows = exiting ? kExitRows : kSplashRows;
  for (std::size_t row = 0; row < kRowCount; ++row) {
    render::DrawScreenText(*this, kRowLooks[row], rows[row].x, rows[row].y, rows[row].text);
  }
  Primary->Flip(nullptr, DDFLIP_WAIT);
  BackBuffer->BltColorFill(screen, render::kBlack);
}

}  // namespace stackel
