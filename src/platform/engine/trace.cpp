// Writing the trace: JSON objects, one a line. Records are gathered whole and written at every
// flip (and sooner when many pile up), so a run that is killed leaves whole records only,
// every one up to its last flip.
#include "platform/engine/trace.h"

#include <cstdio>

#include "platform/base/failure.h"
#include "platform/engine/trace_replay.h"

namespace stackel {

namespace {
// Records gathered past this size are written at once, between flips.
constexpr std::size_t kPendingLimit = std::size_t{64} * 1024;

// The length of the well-formed UTF-8 sequence at text[at], or 0 when the byte there does not
// begin one (a stray continuation byte, an overlong form, a surrogate, past U+10FFFF, cut off).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  }
  return length;
}
}  // namespace

Trace::Trace(const std::string& path) {
  if (path.empty()) return;
  out_ = std::make_unique<StreamFile>(path);
}

Trace::~Trace() {
  // A failure here has nobody left to hear it: the End record's Close reports it.
  try {
    Close();
  } catch (const Failure&) {
  }
}

void Trace::Append(const std::string& line) {
  if (replay_ != nullptr) {
    replay_->Match(line);
    if (replay_->Left()) return;
  }
  if (!out_) return;
  pending_ += line;
  if (pending_.size() >= kPendingLimit) WritePending();
}

void Trace::WritePending() noexcept {
  if (!out_ || pending_.empty() || !failure_.empty()) return;
  try {
    out_->Write(pending_);
  } catch (const std::exception& error) {
    failure_ = error.what();
  }
  pending_.clear();
}

void Trace::Flush() {
  WritePending();
  if (!failure_.empty() && !failureThrown_) {
    failureThrown_ = true;
    throw Failure(failure_);
  }
}

void Trace::Close() {
  if (closed_) return;
  if (!out_) {
    closed_ = true;
    return;
  }
  Flush();
  closed_ = true;
  out_->Close();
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
  trace_->Append(line_);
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
  for (std::size_t at = 0; at < v.size();) {
    char c = v[at];
    auto u = static_cast<unsigned char>(c);
    std::size_t length = Utf8SequenceLength(v, at);
    if (c == '"' || c == '\\') {
      line_ += '\\';
      line_ += c;
    } else if (u < 0x20 || length == 0) {
      // Control characters, and bytes that are not UTF-8, become \u00XX with the byte's value.
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", u);
      line_ += esc;
    } else {
      line_.append(v.substr(at, length));
      at += length;
      continue;
    }
    ++at;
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
