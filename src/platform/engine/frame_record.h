// What the presentation learns of a frame besides its picture: every blit onto the back
// buffer in the order it was made, with the rectangles asked for, what the blitter drew and
// the key colour it left out; every drawing call onto it (blits, colour fills, texts) as
// the program gave it, with the line of the program's code that made it, and the back
// buffer as the frame found it when its first call does not cover it all; and what the
// program told of its scene when it set it up. The runtime hands it to the backend with the
// finished frame and starts a new one after the flip; views drawn from it never touch the
// program's surfaces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/pixel_rect.h"
#include "platform/base/pixels.h"
#include "platform/engine/call_site.h"
#include "platform/engine/program_state.h"
#include "platform/raster/text.h"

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
  // The members of the program's state it names, for the state view; none until it says.
  std::shared_ptr<const StateDescription> state;
};

// One drawing call onto the back buffer, with what it was given.
struct DrawCall {
  enum class Kind { Blit, Fill, Text };
  Kind kind = Kind::Blit;
  CallSite site;
  std::size_t blit = 0;    // Blit: its record in FrameRecord::blits
  std::int32_t flags = 0;  // Blit: the flags as given, a number for the listings to show
  bool keyed = false;      // Blit: the call asked for the source's colour key
  PixelRect rect;          // Fill: the rectangle as given
  bool drawn = true;       // Fill: false when the rectangle was refused
  std::int64_t color = 0;  // Fill and Text: the colour as the program packs it
  int x = 0, y = 0;        // Text: where its top-left corner goes
  std::string text;        // Text
  FontSpec font;           // Text: the font object's properties at the call
};

struct FrameRecord {
  std::vector<BlitRecord> blits;  // back to front
  SceneNotes scene;               // kept from frame to frame
  std::vector<DrawCall> calls;    // every drawing call, in order
  // The back buffer before the first call, kept only when that call is not a fill of all of
  // it (the first frame of a run); otherwise the first call decides every pixel.
  std::optional<Image> start;
  // The state's values as they stood at the flip, in the order of scene.state.
  std::vector<double> stateValues;
  // How many pictures the program has let go since the run began, kept from frame to frame:
  // a record kept from before the last of them may name a picture that is gone.
  std::uint64_t picturesLetGo = 0;

  // A new frame; the scene's notes stay.
  void Clear() {
    blits.clear();
    calls.clear();
    start.reset();
  }

  // A surface blitted in this frame goes before the flip: its blits keep their names and
  // rectangles, without the pixels.
  void Forget(const Image& picture) {
    for (BlitRecord& blit : blits) {
      if (blit.picture == &picture) blit.picture = nullptr;
    }
    ++picturesLetGo;
  }
};

}  // namespace stackel
