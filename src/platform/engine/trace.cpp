// Writing the trace: JSON objects, one a line. Records are gathered whole and written at every
// flip (and sooner when many pile up), so a run that is killed leaves whole records only,
// every one up to its last flip.
#include "platform/engine/trace.h"

#include "platform/base/failure.h"
#include "platform/engine/trace_replay.h"

namespace stackel {

namespace {
// Records gathered past this size are written at once, between flips.
constexpr std::size_t kPendingLimit = std::size_t{64} * 1024;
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

Trace::Record::Record(Trace* trace, std::string_view op)
    : trace_(trace), object_(line_, JsonObject::Layout::Compact) {
  if (!trace_) return;
  line_.reserve(96);
  object_.Str("op", op);
}

Trace::Record::~Record() {
  if (!trace_) return;
  object_.End();
  line_ += '\n';
  trace_->Append(line_);
}

Trace::Record& Trace::Record::Int(std::string_view key, std::int64_t v) {
  if (trace_) object_.Int(key, v);
  return *this;
}

Trace::Record& Trace::Record::Str(std::string_view key, std::string_view v) {
  if (trace_) object_.Str(key, v);
  return *this;
}

Trace::Record& Trace::Record::Bool(std::string_view key, bool v) {
  if (trace_) object_.Bool(key, v);
  return *this;
}

Trace::Record& Trace::Record::Float(std::string_view key, float v) {
  if (trace_) object_.Float(key, v);
  return *this;
}

Trace::Record& Trace::Record::Num(std::string_view key, double v) {
  if (trace_) object_.Num(key, v);
  return *this;
}

Trace::Record& Trace::Record::Rect(std::string_view key, const PixelRect& r) {
  if (trace_) object_.Rect(key, r);
  return *this;
}

}  // namespace stackel
