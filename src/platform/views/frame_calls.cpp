// The outlines of a frame's calls and their listing.
#include "platform/views/frame_calls.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "platform/formats/json_writer.h"
#include "platform/views/call_text.h"
#include "platform/views/frame_layers.h"
#include "platform/views/overlay.h"
#include "platform/views/palette.h"

namespace stackel {
namespace {

using Layout = JsonObject::Layout;

// Appends one call's object to `out`. `index` picks the recorded call and `place` says where it
// stands in the drawn order, so after move:5:2 the fifth call keeps n 5 while its picture is
// 02.png.
void CallJson(std::string& out, const FrameRecord& record, std::size_t index, std::size_t place) {
  const DrawCall& call = record.calls[index];
  JsonObject json(out, Layout::Spaced);
  json.Int("n", static_cast<std::int64_t>(index + 1))
      .Str("picture", CallPictureName(place + 1, record.calls.size()))
      .Str("call", CallName(call.kind))
      .Str("surface", "BackBuffer");
  switch (call.kind) {
    case DrawCall::Kind::Blit: {
      const BlitRecord& blit = record.blits[call.blit];
      json.Str("source", blit.source).Rect("dst", blit.destination).Rect("srect", blit.sourceRect);
      json.Int("flags", call.flags);
      if (blit.key) {
        json.Int("key", ColorFromPixel(*blit.key));
      } else {
        json.Null("key");
      }
      json.Bool("drawn", blit.drawn);
      break;
    }
    case DrawCall::Kind::Fill:
      json.Rect("rect", call.rect).Int("color", call.color).Bool("drawn", call.drawn);
      break;
    case DrawCall::Kind::Text: {
      json.Int("x", call.x).Int("y", call.y).Str("text", call.text);
      // %g drops trailing zeros, so a size of 12.0 is listed as 12 and 10.5 stays 10.5; Raw puts
      // it in as a number, not as a quoted string.
      char size[32];
      std::snprintf(size, sizeof size, "%g", call.font.size);
      {
        // The nested object writes into the same string, so its scope has to end before the outer
        // object goes on with the colour.
        JsonObject font(json.Key("font"), Layout::Spaced);
        font.Str("name", call.font.name).Raw("size", size).Bool("bold", call.font.bold);
        font.Bool("italic", call.font.italic).Bool("underline", call.font.underline);
      }
      json.Int("color", call.color);
      break;
    }
  }
  json.Str("written", CallWritten(record, index)).Str("file", call.site.file).Int("line", call.site.line);
  json.Str("code", SourceLineText(call.site.file, call.site.line));
  if (!call.site.HasFrom()) {
    json.Null("from");
    return;
  }
  // Declared after `json`, so it is destroyed first and the inner object closes before the outer
  // one.
  JsonObject from(json.Key("from"), Layout::Spaced);
  from.Str("file", call.site.fromFile).Int("line", call.site.fromLine);
  from.Str("text", SourceLineText(call.site.fromFile, call.site.fromLine));
}

}  // namespace

void OutlineCall(Image& picture, const FrameRecord& record, std::size_t index, const PixelRect& changed) {
  const DrawCall& call = record.calls.at(index);
  switch (call.kind) {
    case DrawCall::Kind::Blit: {
      const BlitRecord& blit = record.blits.at(call.blit);
      const PixelRect whole = views::Unclipped(blit);
      // The uncut rectangle goes down first, so that the highlight lies on top where their edges
      // coincide.
      if (whole != blit.destination) views::Outline(picture, whole, views::kUncutColour, 1);
      views::Outline(picture, blit.destination, views::kHighlightColour, 2);
      break;
    }
    case DrawCall::Kind::Fill:
      views::Outline(picture, call.rect, views::kHighlightColour, 2);
      break;
    case DrawCall::Kind::Text:
      // A text call brings a starting point but no rectangle, so its box is the one the caller
      // passes in, grown by 2 to keep the line off the glyphs.
      views::Outline(picture, changed.Grown(2), views::kHighlightColour, 1);
      break;
  }
}

std::string CallPictureName(std::size_t number, std::size_t count) {
  const std::size_t digits = std::max<std::size_t>(2, std::to_string(count).size());
  std::string name = std::to_string(number);
  // The guard keeps the unsigned subtraction from wrapping when the number already has enough
  // digits. Call 7 of 12 gives 07.png, call 7 of 120 gives 007.png.
  if (name.size() < digits) name.insert(0, digits - name.size(), '0');
  return name + ".png";
}

std::string CallsJson(int flip, const Image& frame, const FrameRecord& record,
                      const std::vector<FrameEdit>& edits) {
  std::string json;
  {
    JsonObject listing(json, Layout::Spaced);
    listing.Int("flip", flip).Int("width", frame.width).Int("height", frame.height);
    std::vector<std::size_t> places(record.calls.size());
    for (std::size_t i = 0; i < places.size(); ++i) places[i] = i;
    if (!edits.empty()) {
      const EditedFrame edited = ApplyEdits(record, edits);
      // Turns place -> call round into call -> place: with five calls and move:5:2, `recorded` is
      // 0, 4, 1, 2, 3, so places[4] becomes 1 and places[1] becomes 2.
      for (std::size_t place = 0; place < edited.recorded.size(); ++place)
        places[edited.recorded[place]] = place;
      std::string& out = listing.Key("edits");
      out += '[';
      for (std::size_t i = 0; i < edits.size(); ++i) {
        if (i > 0) out += ", ";
        AppendJsonString(out, EditText(edits[i]));
      }
      out += ']';
    }
    listing.Key("calls") += "[\n";
    for (std::size_t i = 0; i < record.calls.size(); ++i) {
      json += "  ";
      CallJson(json, record, i, places[i]);
      json += i + 1 < record.calls.size() ? ",\n" : "\n";
    }
    // The array is written by hand into the string that `listing` writes to, so it must be closed
    // while `listing` is still open.
    json += ']';
  }
  return json + "\n";
}

}  // namespace stackel
