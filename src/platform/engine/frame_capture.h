// --capture F:DIR: the frame of flip F call by call. DIR/01.png, DIR/02.png, ... hold the
// back buffer after each drawing call with that call's rectangles outlined, and
// DIR/calls.json says what each call was (what it drew on which surface, its rectangles,
// key, font and colour, the file and line that made it and that line's text, and the
// program's line that called the helper making it). Every file is
// whole or absent; when one cannot be written, those written before it go too, and the
// folder when the capture made it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/base/pixels.h"
#include "platform/engine/frame_edits.h"
#include "platform/engine/frame_record.h"
#include "platform/raster/text.h"

namespace stackel {

// A capture's edits of its frame, applied in order (its pictures and DIR/edited.png show the
// edited frame), and the pixels whose histories it writes (DIR/pixel-X-Y.json, with the
// edits).
struct CaptureAsked {
  std::vector<FrameEdit> edits;
  std::vector<std::pair<int, int>> pixels;
};

// Throws Failure, naming the file, when the capture cannot be written, and UsageFailure,
// before any file is made, when an edit names a call the frame does not have.
void WriteCapture(const std::string& dir, int flip, const Image& frame, const FrameRecord& record,
                  TextRenderer& text, const CaptureAsked& asked = {});

// The calls of the record as calls.json gives them, in the order recorded; with edits, each
// names the picture after it as drawn, and the listing names the edits.
std::string CallsJson(int flip, const Image& frame, const FrameRecord& record,
                      const std::vector<FrameEdit>& edits = {});

// Outlines, over the picture after call `index`, the rectangles of that call: a blit's
// destination (and, when the screen's edges cut it, where all of it would have gone), a fill's
// rectangle, the box of the pixels a text changed.
void OutlineCall(Image& picture, const FrameRecord& record, std::size_t index, const PixelRect& changed);

// Where the blit's whole picture would have landed had nothing been cut off: what was taken
// off the source rectangle is taken off the screen too, unscaled.
PixelRect UncutPlace(const BlitRecord& blit);

}  // namespace stackel
