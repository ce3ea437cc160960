// The scene compositor: RenderScene clips the four sprites against the screen, blits the
// backdrop, the rocks, the sign and the babe with the ball at the depth Stackel selects,
// draws the HUD texts and the blinking layer indicator, flips, clears and processes messages.
#include <cmath>
#include <string>

#include "core/form1.h"
#include "render/credits.h"
#include "render/screen_text.h"

namespace stackel {
namespace {

using render::kScreenHeight;
using render::kScreenWidth;

// A sprite's destination on the back buffer and the part of its bitmap that lands there.
struct SpriteRects {
  RECT destination;
  RECT source;
};

// The left, top and right edges stay numbers until the rectangle is filled in.
std::int32_t ToRectEdge(Number edge) { return static_cast<std::int32_t>(Int32(edge).value()); }

// A sprite at (left, top) whose bitmap is bitmapWide x bitmapHigh, drawn drawnWide x
// drawnHigh. What is cut off at an edge is measured on the screen and taken off the bitmap
// unscaled, so a cut ball stretches slightly differently from a whole one. Comparisons are
// strict: an edge lying exactly on 0, 640 or 480 is drawn whole.
SpriteRects ClipToScreen(Number left, Number top, Number bitmapWide, Number bitmapHigh, Number drawnWide,
                         Number drawnHigh) {
  Number destLeft = left;
  Number sourceLeft = 0;
  if (left < 0) {
    sourceLeft = -left;
    destLeft = 0;
  }
  if (sourceLeft > bitmapWide) sourceLeft = bitmapWide;
  Number destRight = left + drawnWide;
  Number sourceRight = bitmapWide;
  if (destRight > kScreenWidth) {
    sourceRight = bitmapWide - (destRight - kScreenWidth);
    destRight = kScreenWidth;
  }

  Number destTop = top;
  Number sourceTop = 0;
  if (top < 0) {
    sourceTop = -top;
    destTop = 0;
  }
  if (sourceTop > bitmapHigh) sourceTop = bitmapHigh;
  // The bottom edge is a 16-bit integer from the moment it is formed, so its overshoot past
  // 480 is 16-bit arithmetic too.
  Int16 destBottom = top + drawnHigh;
  Number sourceBottom = bitmapHigh;
  if (destBottom > kScreenHeight) {
    Int16 overshoot = destBottom - kScreenHeight;
    sourceBottom = bitmapHigh - overshoot.value();
    destBottom = kScreenHeight;
  }

  SpriteRects rects;
  rects.destination = RECT{ToRectEdge(destLeft), ToRectEdge(destTop), ToRectEdge(destRight),
                           static_cast<std::int32_t>(destBottom.value())};
  rects.source =
      RECT{ToRectEdge(sourceLeft), ToRectEdge(sourceTop), ToRectEdge(sourceRight), ToRectEdge(sourceBottom)};
  return rects;
}

// The ball's drawn size: the product is formed as a 32-bit float, then rounded half to even.
Number ScaledSize(float scale, Number size) {
  const float product = scale * static_cast<float>(size);
  const double whole = RoundHalfEven(static_cast<double>(product));
  if (!std::isfinite(whole) || std::fabs(whole) > 9.0e18) {
    throw Failure("overflow: the ball's scaled size is out of range");
  }
  return static_cast<Number>(whole);
}

// Each increment of a blink counter is a 16-bit sum stored back into the byte.
Byte Incremented(Byte count) { return Byte((Int16(count.value()) + 1).value()); }

constexpr std::string_view kHeading = "Welcome To The D-Draw7 'StackelDepth' Program";
constexpr std::string_view kStatusBefore = "Screen Refresh Rate- ";
constexpr std::string_view kStatusAfter =
    " FPS.  Clicking Her Blue Bikini Bottoms Lowers 'Stackel' By 1. Pressing 'SpaceBar' Exits.";
constexpr std::string_view kIndicatorBefore = "Stackel =  ";

constexpr render::FontSet kStatusFont = [](StdFont& font) {
  font.Name = "Arial";
  font.Size = 8;
};
constexpr render::FontSet kIndicatorFont = [](StdFont& font) {
  font.Name = "Impact";
  font.Size = 16;
  font.Underline = false;
};

// The HUD: every text sets its font and colour itself; what a set leaves out (Bold above
// all) is taken from the texts before it.
struct HudText {
  render::TextLook look;
  std::int32_t x, y;
};
const HudText kHeadingText{{render::kHeadingFont, render::kRed}, 40, 5};
const HudText kCreditText{{render::kCreditFont, render::kBlack}, 100, 40};
const HudText kStatusText{{kStatusFont, render::kCyan}, 13, 465};
const HudText kIndicatorText{{kIndicatorFont, render::kWhite}, 500, 435};

void Draw(Form1& form, const HudText& hud, std::string_view text, CallSite from = CallSite::Here()) {
  render::DrawScreenText(form, hud.look, hud.x, hud.y, text, from);
}

}  // namespace

void Form1::RenderScene() {
  Guarded([&] {
    const SpriteRects ball =
        ClipToScreen(aLeft, aTop, aWide, aHigh, ScaledSize(BallSize, aWide), ScaledSize(BallSize, aHigh));
    const SpriteRects babe = ClipToScreen(bLeft, bTop, bWide, bHigh, bWide, bHigh);
    const SpriteRects sign = ClipToScreen(cLeft, cTop, cWide, cHigh.value(), cWide, cHigh.value());
    const SpriteRects rocks = ClipToScreen(dLeft, dTop, dWide, dHigh.value(), dWide, dHigh.value());
    const RECT backdropDestination = render::ScreenRect();
    const RECT backdropSource = render::ScreenRect();
    const RECT clearArea = render::ScreenRect();

    // The layers from back to front; the ball goes in behind the layer Stackel names, and a
    // Stackel outside 0..3 leaves it out. The statuses of the blits are not examined.
    // The frame's record names the `if (Stackel == ...)` line beside the blit.
    auto blitBall = [&](CallSite from = CallSite::Here()) {
      BackBuffer->Blt(ball.destination, BallSurfaces(aFrame), ball.source, render::kKeyedBlit, Via(from));
    };
    BackBuffer->Blt(backdropDestination, BackdropSurface, backdropSource, render::kKeyedBlit);
    if (Stackel == 3) blitBall();
    BackBuffer->Blt(rocks.destination, RocksSurface, rocks.source, render::kKeyedBlit);
    if (Stackel == 2) blitBall();
    BackBuffer->Blt(sign.destination, SignSurface, sign.source, render::kKeyedBlit);
    if (Stackel == 1) blitBall();
    BackBuffer->Blt(babe.destination, BabeSurfaces(bFrame), babe.source, render::kKeyedBlit);
    if (Stackel == 0) blitBall();

    DrawHud();
    BlinkLayerIndicator();

    Primary->Flip(nullptr, DDFLIP_WAIT);
    BackBuffer->BltColorFill(clearArea, render::kBlack);
    // The space bar's handler may run in here and end the program: nothing may follow.
    rt_.DoEvents();
  });
}

void Form1::DrawHud() {
  Draw(*this, kHeadingText, kHeading);
  Draw(*this, kCreditText, render::kCreditLine);
  Draw(*this, kStatusText,
       std::string(kStatusBefore) + std::to_string(FpsSample(1).value()) + std::string(kStatusAfter));
}

// Four frames shown, four hidden, sixteen times over; then the indicator stays off until
// another part sets Flash(0) again.
void Form1::BlinkLayerIndicator() {
  if (Flash(0) != kSet) return;
  if (Flash(1) == kClear) {
    FlashCount(0) = Incremented(FlashCount(0));
    if (FlashCount(0) > 3) {
      FlashCount(0) = 0;
      Flash(1) = kSet;
    }
    // Drawn also in the frame that has just switched to the hidden phase.
    Draw(*this, kIndicatorText, std::string(kIndicatorBefore) + std::to_string(Stackel.value()));
    return;
  }
  FlashCount(0) = Incremented(FlashCount(0));
  if (FlashCount(0) > 3) {
    FlashCount(0) = 0;
    Flash(1) = kClear;
    FlashCount(1) = Incremented(FlashCount(1));
  }
  if (FlashCount(1) > 15) {
    Flash(0) = kClear;
    FlashCount(0) = 0;
    FlashCount(1) = 0;
  }
}

}  // namespace stackel
