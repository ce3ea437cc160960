// --capture F:DIR: the frame of flip F call by call, written by the headless backend beside
// its screenshots. DIR/01.png, DIR/02.png, ... hold the back buffer after each drawing call
// with that call's rectangles outlined, and DIR/calls.json lists what each call was
// (views/frame_calls.h); with edits, DIR/edited.png is the edited frame, and DIR/pixel-X-Y.json
// a pixel's history; DIR/state.json the scene's state at the flip. Every file is whole or
// absent; when one cannot be written, the files the capture wrote before it go too, and the
// folder when the capture made it, while a file it had not yet replaced stays as it was.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/pixels.h"
#include "platform/engine/frame_record.h"
#include "platform/raster/text.h"
#include "platform/views/frame_edits.h"

namespace stackel {

// The names a capture writes in its folder, one row each; '#' stands for a number of one digit
// or more. Each is written as NAME.partial until it is whole.
inline constexpr std::string_view kCaptureFileNames[] = {
    "##.png",          // the picture after each call
    "calls.json",      // the listing of the calls
    "edited.png",      // the frame with the edits
    "pixel-#-#.json",  // a pixel's history
    "state.json",      // the scene's state at the flip
};

// True when a capture may write a file of this name (no folder) in its folder, whole or as
// its .partial: the other outputs may not take such a name there.
bool CaptureMayWrite(std::string_view name);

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

}  // namespace stackel
