// The input that lowers the layer: a left click on the babe's blue bikini bottoms, as the
// scene's text invites. The runtime asks IsClickTarget while it processes window messages
// (it records the answer with the click) and then hands the click to Click.
#include "core/form1.h"
#include "facts/babe_layout.h"
#include "facts/scene_layout.h"

namespace stackel {

namespace {

// PixelRect::Contains in the program's 64-bit numbers, so that a point far off the sprite is
// never narrowed to 32 bits first.
bool InsideRegion(const PixelRect& region, Number x, Number y) {
  return x >= region.left && x < region.right && y >= region.top && y < region.bottom;
}

}  // namespace

bool Form1::IsClickTarget(int x, int y) {
  // The babe's poses are loaded only while the scene runs; the title screens have none.
  if (bFrame < 0 || bFrame.value() >= BabeSurfaces.Size()) return false;
  const Handle<DirectDrawSurface7>& pose = BabeSurfaces(bFrame);
  if (pose.Empty()) return false;

  const Number spriteX = x - bLeft;
  const Number spriteY = y - bTop;
  if (!InsideRegion(kBikiniBottomsRegion, spriteX, spriteY)) return false;
  const Image& pixels = pose->pixels();
  if (spriteX >= pixels.width || spriteY >= pixels.height || spriteX < 0 || spriteY < 0) {
    return false;
  }
  // Every bitmap leaves out the key green; a click there passes through the babe.
  return pixels.At(static_cast<int>(spriteX), static_cast<int>(spriteY)) != kKeyPixel;
}

void Form1::Click(int x, int y) {
  if (IsClickTarget(x, y)) LowerStackel();
}

}  // namespace stackel
