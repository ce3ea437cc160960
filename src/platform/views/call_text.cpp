// Writing a frame's calls as the program wrote them.
#include "platform/views/call_text.h"

#include <cstdio>

#include "platform/views/program_sources.h"

namespace stackel {

// The names are string literals, so callers may keep the pointer; the return after the switch
// covers a value that matches no enumerator.
const char* CallName(DrawCall::Kind kind) {
  switch (kind) {
    case DrawCall::Kind::Blit:
      return "Blt";
    case DrawCall::Kind::Fill:
      return "BltColorFill";
    case DrawCall::Kind::Text:
      return "DrawText";
  }
  return "";
}

std::string RectText(const PixelRect& rect) {
  // Four ints of at most 11 characters plus 9 of punctuation and the terminator come to 54, so
  // nothing is cut.
  char text[64];
  std::snprintf(text, sizeof text, "(%d, %d)-(%d, %d)", rect.left, rect.top, rect.right, rect.bottom);
  return text;
}

std::string ColourText(Pixel colour) {
  // Exactly "#", six digits and the terminator; the mask below keeps a set top byte from adding
  // digits.
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(colour & 0xFFFFFF));
  return text;
}

std::string SiteText(const CallSite& site) {
  return std::string(site.file) + ":" + std::to_string(site.line);
}

// Trims by narrowing the view, without copying; a line of only blanks comes back empty.
std::string_view SourceLineText(std::string_view file, unsigned line) {
  std::string_view code = ProgramSourceLine(file, line);
  while (!code.empty() && (code.front() == ' ' || code.front() == '\t')) code.remove_prefix(1);
  return code;
}

namespace {

std::string FontText(const FontSpec& font) {
  char size[16];
  // %g drops trailing zeros: 20.0 gives "20", 10.5 gives "10.5".
  std::snprintf(size, sizeof size, "%g", font.size);
  std::string text = font.name + " " + size;
  if (font.bold) text += " bold";
  if (font.italic) text += " italic";
  if (font.underline) text += " underlined";
  return text;
}

}  // namespace

// An index past the recorded calls throws std::out_of_range. A text call might read:
// BackBuffer.DrawText 40, 12, "Hi", Impact 20 bold, #FF0000
std::string CallWritten(const FrameRecord& record, std::size_t index) {
  const DrawCall& call = record.calls.at(index);
  // Written piece by piece, which keeps the web build's code small.
  std::string text = "BackBuffer.";
  // The last piece of each call passes its own ending, so no comma trails.
  auto add = [&text](std::string_view piece, std::string_view after = ", ") {
    text += piece;
    text += after;
  };
  add(CallName(call.kind), " ");
  switch (call.kind) {
    case DrawCall::Kind::Blit: {
      const BlitRecord& blit = record.blits.at(call.blit);
      add(RectText(blit.destination));
      add(blit.source);
      add(RectText(blit.sourceRect));
      add(call.keyed ? "colour key" : "opaque", blit.drawn ? "" : " (refused)");
      break;
    }
    case DrawCall::Kind::Fill:
      add(RectText(call.rect));
      add(ColourText(PixelFromColor(call.color)), call.drawn ? "" : " (refused)");
      break;
    case DrawCall::Kind::Text:
      add(std::to_string(call.x));
      add(std::to_string(call.y), ", \"");
      // The previous piece opened the quote and this one closes it; quotes within the text are not
      // escaped.
      add(call.text, "\", ");
      add(FontText(call.font));
      add(ColourText(PixelFromColor(call.color)), "");
      break;
  }
  return text;
}

}  // namespace stackel
