// Writing JSON objects into strings, with one escaping rule.
#include "platform/formats/json_writer.h"

#include <cstdio>

namespace stackel {
namespace {

// The length of the well-formed UTF-8 sequence at text[at], or 0 when the byte there does not
// begin one (a stray continuation byte, an overlong form, a surrogate, past U+10FFFF, cut off).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  // Two-byte leads start at C2 because C0 and C1 could only begin overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // E0 followed by 80..9F would be an overlong form of a value below U+0800; ED followed by
    // A0..BF would be a surrogate.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    // F0 followed by 80..8F would encode a value below U+10000, and F4 followed by 90 or more
    // would pass U+10FFFF.
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // Must precede the reads below, which have no bounds check of their own; the subtraction cannot
  // wrap while at is inside text.
  if (text.size() - at < length) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    const auto u = static_cast<unsigned char>(c);
    const std::size_t length = Utf8SequenceLength(text, at);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || length == 0) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", u);
      out += escape;
    } else {
      out.append(text.substr(at, length));
      at += length;
      continue;
    }
    ++at;
  }
  out += '"';
}

// Keeps a reference, so the string must outlive this object, whose destructor may still append the
// brace.
JsonObject::JsonObject(std::string& out, Layout layout) : out_(out), layout_(layout) { out_ += '{'; }

std::string& JsonObject::Key(std::string_view key) {
  const bool spaced = layout_ == Layout::Spaced;
  // The comma goes before every field but the first, so End has no trailing one to remove.
  if (!empty_) out_ += spaced ? ", " : ",";
  empty_ = false;
  out_ += '"';
  out_ += key;
  out_ += spaced ? "\": " : "\":";
  return out_;
}

JsonObject& JsonObject::Raw(std::string_view key, std::string_view value) {
  Key(key) += value;
  return *this;
}

JsonObject& JsonObject::Int(std::string_view key, std::int64_t value) {
  return Raw(key, std::to_string(value));
}

JsonObject& JsonObject::Str(std::string_view key, std::string_view text) {
  AppendJsonString(Key(key), text);
  return *this;
}

JsonObject& JsonObject::Bool(std::string_view key, bool value) { return Raw(key, value ? "true" : "false"); }

JsonObject& JsonObject::Null(std::string_view key) { return Raw(key, "null"); }

JsonObject& JsonObject::Float(std::string_view key, float value) {
  char text[32];
  // Nine digits bring any finite float back exactly: 0.1f is written as 0.100000001.
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
  return Raw(key, text);
}

JsonObject& JsonObject::Num(std::string_view key, double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return Raw(key, text);
}

JsonObject& JsonObject::Rect(std::string_view key, const PixelRect& rect) {
  const char* comma = layout_ == Layout::Spaced ? ", " : ",";
  std::string& out = Key(key);
  out += '[';
  out += std::to_string(rect.left);
  out += comma;
  out += std::to_string(rect.top);
  out += comma;
  out += std::to_string(rect.right);
  out += comma;
  out += std::to_string(rect.bottom);
  out += ']';
  return *this;
}

void JsonObject::End() {
  // The destructor calls End too, so without this an explicit End would leave a second brace.
  if (ended_) return;
  ended_ = true;
  out_ += '}';
}

}  // namespace stackel
