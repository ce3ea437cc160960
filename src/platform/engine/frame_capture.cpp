// Writing a frame's calls as pictures and a JSON listing.
#include "platform/engine/frame_capture.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <vector>

#include "platform/base/output_file.h"
#include "platform/base/system_files.h"
#include "platform/engine/call_text.h"
#include "platform/engine/checked_values.h"
#include "platform/engine/frame_replay.h"
#include "platform/formats/png_writer.h"

namespace stackel {
namespace {

constexpr Pixel kOutlineColour = 0xFFE14D;  // the call's rectangles
constexpr Pixel kCutColour = 0xFF5050;      // where a cut blit would have gone whole

// Draws the outline as four filled strips, each cut to the picture by itself, so a side lying
// outside the picture is left out instead of being drawn along its border. With thickness 2 and
// left at -3, the left strip spans -3 to -1, becomes empty once its left is raised to 0, and is
// skipped.
void OutlineRect(Image& picture, const PixelRect& rect, Pixel colour, int thickness) {
  if (rect.right <= rect.left || rect.bottom <= rect.top) return;
  auto fill = [&](PixelRect edge) {
    edge.left = std::max(edge.left, 0);
    edge.top = std::max(edge.top, 0);
    edge.right = std::min(edge.right, picture.width);
    edge.bottom = std::min(edge.bottom, picture.height);
    if (edge.right > edge.left && edge.bottom > edge.top) Fill(picture, edge, colour);
  };
  fill({rect.left, rect.top, rect.right, rect.top + thickness});
  fill({rect.left, rect.bottom - thickness, rect.right, rect.bottom});
  fill({rect.left, rect.top, rect.left + thickness, rect.bottom});
  fill({rect.right - thickness, rect.top, rect.right, rect.bottom});
}

// One JSON object written field by field: a few small calls rather than long chains of
// string sums, which the web build would pay for in bytes.
class JsonObject {
 public:
  // The braces follow the object's lifetime: the closing one is written by the destructor, so the
  // text is complete JSON once the object has gone out of scope. A nested object must end before
  // its parent writes another field.
  explicit JsonObject(std::string& out) : out_(out) { out_ += '{'; }
  ~JsonObject() { out_ += '}'; }
  JsonObject(const JsonObject&) = delete;
  JsonObject& operator=(const JsonObject&) = delete;

  // The value goes in unquoted and unescaped, so the caller must pass text that is already valid
  // JSON, such as a number, true, null or an array.
  JsonObject& Raw(const char* key, std::string_view value) {
    Key(key);
    out_ += value;
    return *this;
  }
  JsonObject& Int(const char* key, std::int64_t value) { return Raw(key, std::to_string(value)); }
  JsonObject& Bool(const char* key, bool value) { return Raw(key, value ? "true" : "false"); }
  JsonObject& Rect(const char* key, const PixelRect& r) {
    // Four 32-bit numbers take at most 11 characters each, which with the separators and brackets
    // makes 52, so 64 leaves room for the terminator.
    char text[64];
    std::snprintf(text, sizeof text, "[%d, %d, %d, %d]", r.left, r.top, r.right, r.bottom);
    return Raw(key, text);
  }
  JsonObject& Str(const char* key, std::string_view text) {
    Key(key);
    out_ += '"';
    for (char c : text) {
      const auto u = static_cast<unsigned char>(c);
      if (c == '"' || c == '\\') {
        out_ += '\\';
        out_ += c;
      } else if (u < 0x20) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", u);
        out_ += escape;
      } else {
        out_ += c;
      }
    }
    out_ += '"';
    return *this;
  }
  // A key whose value the caller writes next (a nested object).
  std::string& Key(const char* key) {
    // The last character written tells whether a comma is due: straight after the opening brace
    // this is the first field, and after anything else a value came before.
    if (out_.back() != '{') out_ += ", ";
    out_ += '"';
    out_ += key;
    out_ += "\": ";
    return out_;
  }

 private:
  std::string& out_;
};

// The pictures' names: 01.png on, with as many digits as the last number needs.
std::string PictureName(std::size_t number, std::size_t count) {
  // The leading zeros make the names sort in drawing order: picture 7 of 9 is 07.png, and 7 of 120
  // is 007.png.
  const std::size_t digits = std::max<std::size_t>(2, std::to_string(count).size());
  std::string name = std::to_string(number);
  if (name.size() < digits) name.insert(0, digits - name.size(), '0');
  return name + ".png";
}

// Here index is the call's position in the record and gives "n", while place is its position in
// the order drawn and gives the picture's name. The two differ when edits have moved calls.
void CallJson(std::string& out, const FrameRecord& record, std::size_t index, std::size_t place) {
  const DrawCall& call = record.calls[index];
  JsonObject json(out);
  json.Int("n", static_cast<std::int64_t>(index + 1))
      .Str("picture", PictureName(place + 1, record.calls.size()))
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
        json.Raw("key", "null");
      }
      json.Bool("drawn", blit.drawn);
      break;
    }
    case DrawCall::Kind::Fill:
      json.Rect("rect", call.rect).Int("color", call.color).Bool("drawn", call.drawn);
      break;
    case DrawCall::Kind::Text: {
      json.Int("x", call.x).Int("y", call.y).Str("text", call.text);
      char size[32];
      std::snprintf(size, sizeof size, "%g", call.font.size);
      {
        // The inner block ends the font object before "color" is written; without it that field
        // would land inside the font's braces.
        json.Key("font");
        JsonObject font(out);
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
    json.Raw("from", "null");
    return;
  }
  json.Key("from");
  // Declared after json, so destroyed before it: the inner brace closes first, then the outer one.
  JsonObject from(out);
  from.Str("file", call.site.fromFile).Int("line", call.site.fromLine);
  from.Str("text", SourceLineText(call.site.fromFile, call.site.fromLine));
}

// The files a capture has written so far, removed again unless it finishes.
class CaptureFiles {
 public:
  explicit CaptureFiles(std::string dir) : dir_(std::move(dir)) {
    const int made = os::MakeFolder(dir_);
    if (made == 0) {
      // Remembers that the folder is this capture's own, so that clean-up leaves a folder that was
      // already there in place.
      madeDir_ = true;
    } else if (made != EEXIST) {
      FailWrite(dir_, made);
    } else {
      const std::optional<os::FileInfo> info = os::InfoAt(dir_);
      if (!info || info->kind != os::FileInfo::Kind::Directory) FailWrite(dir_, ENOTDIR);
    }
  }
  // Also runs when an exception leaves WriteCapture midway. The files go before the folder, which
  // has to be empty to be removed.
  ~CaptureFiles() {
    if (finished_) return;
    for (const std::string& path : written_) os::RemoveFile(path);
    if (madeDir_) os::RemoveEmptyFolder(dir_);
  }
  CaptureFiles(const CaptureFiles&) = delete;
  CaptureFiles& operator=(const CaptureFiles&) = delete;

  // The path of a file in the folder, counted as written once it is asked for (a file that
  // fails leaves nothing behind by itself).
  std::string Add(const std::string& name) {
    written_.push_back(dir_ + "/" + name);
    return written_.back();
  }
  void Finished() { finished_ = true; }

 private:
  std::string dir_;
  std::vector<std::string> written_;
  bool madeDir_ = false;
  bool finished_ = false;
};

}  // namespace

// Works out where the whole source picture would have landed, by adding the margins left out of
// the source rectangle to the destination, one for one and unscaled. For a 64 by 64 picture with
// source {16, 0, 64, 64} and destination {0, 100, 48, 164} the result is {-16, 100, 48, 164}. With
// no picture kept, the source's right and bottom stand in for its size, so nothing is added on
// those sides.
PixelRect UncutPlace(const BlitRecord& blit) {
  const int wide = blit.picture != nullptr ? blit.picture->width : blit.sourceRect.right;
  const int high = blit.picture != nullptr ? blit.picture->height : blit.sourceRect.bottom;
  return {blit.destination.left - blit.sourceRect.left, blit.destination.top - blit.sourceRect.top,
          blit.destination.right + (wide - blit.sourceRect.right),
          blit.destination.bottom + (high - blit.sourceRect.bottom)};
}

// The changed rectangle is used for text alone, since a text call carries a position but no box.
// An index outside the record throws, through at().
void OutlineCall(Image& picture, const FrameRecord& record, std::size_t index, const PixelRect& changed) {
  const DrawCall& call = record.calls.at(index);
  switch (call.kind) {
    case DrawCall::Kind::Blit: {
      const BlitRecord& blit = record.blits.at(call.blit);
      const PixelRect whole = UncutPlace(blit);
      const PixelRect& to = blit.destination;
      if (whole.left != to.left || whole.top != to.top || whole.right != to.right ||
          whole.bottom != to.bottom) {
        // Drawn before the destination's outline, so that where edges coincide the call's own
        // colour stays on top.
        OutlineRect(picture, whole, kCutColour, 1);
      }
      OutlineRect(picture, to, kOutlineColour, 2);
      break;
    }
    case DrawCall::Kind::Fill:
      OutlineRect(picture, call.rect, kOutlineColour, 2);
      break;
    case DrawCall::Kind::Text:
      // Two pixels out with a line one pixel thick leaves a gap of one pixel between the text and
      // its outline.
      OutlineRect(picture, {changed.left - 2, changed.top - 2, changed.right + 2, changed.bottom + 2},
                  kOutlineColour, 1);
      break;
  }
}

std::string CallsJson(int flip, const Image& frame, const FrameRecord& record,
                      const std::vector<FrameEdit>& edits) {
  std::string json = "{\"flip\": " + std::to_string(flip) + ", \"width\": " + std::to_string(frame.width) +
                     ", \"height\": " + std::to_string(frame.height);
  std::vector<std::size_t> places(record.calls.size());
  for (std::size_t i = 0; i < places.size(); ++i) places[i] = i;
  if (!edits.empty()) {
    const EditedFrame edited = ApplyEdits(record, edits);
    // Turns the edited order round, from place to recorded index into recorded index to place. If
    // recorded is {2, 0, 1}, places becomes {1, 2, 0}, so the first recorded call names picture
    // 02.png.
    for (std::size_t place = 0; place < edited.recorded.size(); ++place)
      places[edited.recorded[place]] = place;
    json += ", \"edits\": [";
    for (std::size_t i = 0; i < edits.size(); ++i)
      json += (i > 0 ? ", \"" : "\"") + EditText(edits[i]) + "\"";
    json += "]";
  }
  json += ", \"calls\": [\n";
  for (std::size_t i = 0; i < record.calls.size(); ++i) {
    json += "  ";
    CallJson(json, record, i, places[i]);
    json += i + 1 < record.calls.size() ? ",\n" : "\n";
  }
  return json + "]}\n";
}

// Replays the edited record call by call and writes a picture after each, then the listing, then
// whatever else was asked for or recorded. Each path is registered with files before its file is
// written, so a failure at any step removes what the earlier steps made.
void WriteCapture(const std::string& dir, int flip, const Image& frame, const FrameRecord& record,
                  TextRenderer& text, const CaptureAsked& asked) {
  // The edits are checked against the frame before any file is made.
  const EditedFrame edited = ApplyEdits(record, asked.edits);
  const FrameRecord& drawn = edited.record;
  CaptureFiles files(dir);
  FrameReplay replay(drawn, frame.width, frame.height, text);
  for (std::size_t i = 0; i < drawn.calls.size(); ++i) {
    const PixelRect changed = drawn.calls[i].kind == DrawCall::Kind::Text ? replay.Changed(i) : PixelRect{};
    // The state with call i already made, hence i + 1. The outline goes on this local picture, so
    // it does not build up from one file to the next.
    Image picture = replay.After(i + 1);
    OutlineCall(picture, drawn, i, changed);
    WritePng(files.Add(PictureName(i + 1, drawn.calls.size())), picture);
  }
  auto writeText = [&files](const std::string& name, const std::string& contents) {
    FinishedFile file(files.Add(name));
    file.Write(contents.data(), contents.size());
    file.Commit();
  };
  // The listing takes the record as it was before the edits, and CallsJson applies them again to
  // find each call's picture.
  writeText("calls.json", CallsJson(flip, frame, record, asked.edits));
  // The end result of the edited frame, without outlines, unlike the numbered pictures.
  if (!asked.edits.empty()) WritePng(files.Add("edited.png"), replay.After(drawn.calls.size()));
  if (!asked.pixels.empty()) {
    const PixelHistories histories(edited, frame.width, frame.height, text);
    for (const auto& [x, y] : asked.pixels)
      writeText(PixelFileName(x, y), PixelHistoryJson(histories.At(x, y)));
  }
  if (record.scene.state) {
    // The scene's state as it stood when the flip was presented.
    writeText("state.json", StateJson(*record.scene.state, record.stateValues));
  }
  // Has to stay the last step: until it runs, the destructor of files deletes everything written.
  files.Finished();
}

}  // namespace stackel
