// A frame's drawing calls shown over their pictures and listed, for the step view, the page's
// source panel and the headless backend's capture: each call's rectangles outlined over the
// back buffer after it, and the calls as a JSON listing (what each drew on which surface, its
// rectangles, key, font and colour, the file and line that made it and that line's text, and
// the program's line that called the helper making it).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/base/pixels.h"
#include "platform/engine/frame_record.h"
#include "platform/views/frame_edits.h"

namespace stackel {

// Outlines, over the picture after call `index`, the rectangles of that call: a blit's
// destination (and, when the screen's edges cut it, where all of it would have gone), a fill's
// rectangle, the box of the pixels a text changed.
void OutlineCall(Image& picture, const FrameRecord& record, std::size_t index, const PixelRect& changed);

// The name of the picture after call `number` (from 1) of `count`: 01.png on, with as many
// digits as the last number needs.
std::string CallPictureName(std::size_t number, std::size_t count);

// The calls of the record as calls.json gives them, in the order recorded; with edits, each
// names the picture after it as drawn, and the listing names the edits.
std::string CallsJson(int flip, const Image& frame, const FrameRecord& record,
                      const std::vector<FrameEdit>& edits = {});

}  // namespace stackel
