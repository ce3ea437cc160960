// A frame's drawing calls put into words, as the program wrote them, for the step view, the
// capture and the page: "BackBuffer.Blt (402, 414)-(482, 494), ball3.bmp, (0, 0)-(80, 80),
// colour key" and "src/render/compositor.cpp:87".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/engine/frame_record.h"

namespace stackel {

// The name of the call: Blt, BltColorFill or DrawText.
const char* CallName(DrawCall::Kind kind);
// The call with what it was given, on the back buffer.
std::string CallWritten(const FrameRecord& record, std::size_t index);
// "file:line".
std::string SiteText(const CallSite& site);
// The text of line `line` of the program's file, without its indent; empty when unknown.
std::string_view SourceLineText(std::string_view file, unsigned line);
// "(left, top)-(right, bottom)".
std::string RectText(const PixelRect& rect);
// A colour as #RRGGBB.
std::string ColourText(Pixel colour);

}  // namespace stackel
