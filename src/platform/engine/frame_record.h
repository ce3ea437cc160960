// What the presentation learns of a frame besides its picture: every blit onto the back
// buffer in the order it was made, with the rectangles asked for, what the blitter drew and
// the key colour it left out, and what the program told of its scene when it set it up. The
// runtime hands it to the backend with the finished frame and starts a new one after the
// flip; views drawn from it never touch the program's surfaces.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/base/pixel_rect.h"
#include "platform/base/pixels.h"

namespace stackel {

struct BlitRecord {
  std::string source;              // the source surface's name
  const Image* picture = nullptr;  // its pixels; null once the surface is gone
  PixelRect destination;           // as asked
  PixelRect sourceRect;            // as asked
  bool drawn = false;              // false when the blitter refused the rectangles
  std::optional<Pixel> key;        // the key colour left out, when the blit was keyed
  bool movingSprite = false;       // from a surface the program marked as its moving sprite
};

// What the program tells the views of its scene, none of which changes what it does.
struct SceneNotes {
  // Where a view may put an inset over the scene without hiding it, best first: a view takes
  // the first place the moving sprite does not overlap, else the last. None: no inset.
  std::vector<PixelRect> insetPlaces;
};

struct FrameRecord {
  std::vector<BlitRecord> blits;  // back to front
  SceneNotes scene;               // kept from frame to frame

  // A surface blitted in this frame goes before the flip: its blits keep their names and
  // rectangles, without the pixels.
  void Forget(const Image& picture) {
    for (BlitRecord& blit : blits) {
      if (blit.picture == &picture) blit.picture = nullptr;
    }
  }
};

}  // namespace stackel
