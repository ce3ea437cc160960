// Writing the trace: JSON objects, one a line, flushed as the run goes so that a run that
// ends abruptly still leaves every record before its end.
#include "platform/engine/trace.h"

#include <cstdio>

#include "platform/engine/checked_values.h"

namespace stackel {

Trace::Trace(const std::string& path) {
  if (path.empty()) return;
  out_ = std::make_unique<std::ofstream>(path, std::ios::binary);
  if (!*out_) throw Failure("cannot write the trace file " + path);
}

Trace::~Trace() { Close(); }

void Trace::Close() {
  if (out_ && !closed_) out_->flush();
  closed_ = true;
}

Trace::Record::Record(Trace* trace, std::string_view op) : trace_(trace) {
  if (!trace_) return;
  line_.reserve(96);
  line_ += "{\"op\":\"";
  line_ += op;
  line_ += '"';
}

Trace::Record::~Record() {
  if (!trace_) return;
  line_ += "}\n";
  trace_->out_->write(line_.data(), static_cast<std::streamsize>(line_.size()));
}

void Trace::Record::Key(std::string_view key) {
  line_ += ",\"";
  line_ += key;
  line_ += "\":";
}

Trace::Record& Trace::Record::Int(std::string_view key, std::int64_t v) {
  if (!trace_) return *this;
  Key(key);
  line_ += std::to_string(v);
  return *this;
}

Trace::Record& Trace::Record::Str(std::string_view key, std::string_view v) {
  if (!trace_) return *this;
  Key(key);
  line_ += '"';
  for (char c : v) {
    auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      line_ += '\\';
      line_ += c;
    } else if (u < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", u);
      line_ += esc;
    } else {
      line_ += c;
    }
  }
  line_ += '"';
  return *this;
}

Trace::Record& Trace::Record::Bool(std::string_view key, bool v) {
  if (!trace_) return *this;
  Key(key);
  line_ += v ? "true" : "false";
  return *this;
}

Trace::Record& Trace::Record::Float(std::string_view key, float v) {
  if (!trace_) return *this;
  Key(key);
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
  line_ += text;
  return *this;
}

Trace::Record& Trace::Record::Num(std::string_view key, double v) {
  if (!trace_) return *this;
  Key(key);
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", v);
  line_ += text;
  return *this;
}

Trace::Record& Trace::Record::Rect(std::string_view key, const PixelRect& r) {
  if (!trace_) return *this;
  Key(key);
  line_ += '[';
  line_ += std::to_string(r.left);
  line_ += ',';
  line_ += std::to_string(r.top);
  line_ += ',';
  line_ += std::to_string(r.right);
  line_ += ',';
  line_ += std::to_string(r.bottom);
  line_ += ']';
  return *this;
}

}  // namespace stackel
