// The trace: one JSON object per line for every call the program makes into its platform
// layer (the JSON writer's compact layout). It is written here alone, for every backend.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/base/output_file.h"
#include "platform/base/pixel_rect.h"
#include "platform/formats/json_writer.h"

namespace stackel {

class TraceReplay;

class Trace {
 public:
  // Writes to the file at path; an empty path writes nothing.
  explicit Trace(const std::string& path);
  ~Trace();
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;

  bool Enabled() const { return (out_ != nullptr || replay_ != nullptr) && !closed_ && failure_.empty(); }
  // Holds every record against the trace a replay reads (trace_replay.h), whether or not this
  // trace is written; once the run has left that trace, nothing more is written.
  void HoldAgainst(TraceReplay* replay) { replay_ = replay; }
  // Hands the records built so far to the file, whole; the run time does so at every flip.
  // A write that fails is a Failure once, and the trace writes nothing after it.
  void Flush();
  // After the End record nothing more is written: what the process frees on its way out is
  // no call of the program's. Flushes first, with the same failure.
  void Close();

  // Builds one record; it is written when the builder goes out of scope.
  class Record {
   public:
    Record(Trace* trace, std::string_view op);
    ~Record();
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;
    Record& Int(std::string_view key, std::int64_t v);
    Record& Str(std::string_view key, std::string_view v);
    Record& Bool(std::string_view key, bool v);
    Record& Float(std::string_view key, float v);  // 9 significant digits
    Record& Num(std::string_view key, double v);
    Record& Rect(std::string_view key, const PixelRect& r);

   private:
    Trace* trace_;  // null when the trace is off
    std::string line_;
    JsonObject object_;  // written into line_
  };
  Record Add(std::string_view op) { return Record(Enabled() ? this : nullptr, op); }

 private:
  void Append(const std::string& line);
  // Writes the pending records; a failure is kept for Flush to throw, since records are
  // added from destructors.
  void WritePending() noexcept;

  std::unique_ptr<StreamFile> out_;
  TraceReplay* replay_ = nullptr;
  std::string pending_;  // whole records not yet written
  bool closed_ = false;
  std::string failure_;  // why a write failed; nothing is written after it
  bool failureThrown_ = false;
};

}  // namespace stackel
