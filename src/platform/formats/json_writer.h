// The one JSON writer of the program's listings: the trace's records, one compact object a
// line, and a capture's calls.json, spaced for reading. Strings are escaped one way for both:
// '"' and '\' take a backslash, control characters and bytes that are not UTF-8 become \u00XX
// with the byte's value, and well-formed UTF-8 stays as it is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/pixel_rect.h"

namespace stackel {

// Appends text to out as a JSON string, quotes and all.
void AppendJsonString(std::string& out, std::string_view text);

// One JSON object written field by field into a string: '{' when it is made, '}' at End or
// when it goes. Compact gives {"a":1,"b":[1,2]}, Spaced {"a": 1, "b": [1, 2]}. Keys are
// written as they are given (the program's own, which need no escaping).
class JsonObject {
 public:
  enum class Layout { Compact, Spaced };
  JsonObject(std::string& out, Layout layout);
  ~JsonObject() { End(); }
  JsonObject(const JsonObject&) = delete;
  JsonObject& operator=(const JsonObject&) = delete;

  JsonObject& Int(std::string_view key, std::int64_t value);
  JsonObject& Str(std::string_view key, std::string_view text);
  JsonObject& Bool(std::string_view key, bool value);
  JsonObject& Null(std::string_view key);
  JsonObject& Float(std::string_view key, float value);           // 9 significant digits
  JsonObject& Num(std::string_view key, double value);            // 17 significant digits
  JsonObject& Rect(std::string_view key, const PixelRect& rect);  // [left, top, right, bottom]
  // A value the caller has put into words already.
  JsonObject& Raw(std::string_view key, std::string_view value);
  // The key of a value the caller writes next into the string given back (a nested object).
  std::string& Key(std::string_view key);
  // Closes the object; nothing is added to it after.
  void End();

 private:
  std::string& out_;
  Layout layout_;
  bool empty_ = true;
  bool ended_ = false;
};

}  // namespace stackel
