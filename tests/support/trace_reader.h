// Reads a trace file back for tests and benchmarks: one record a line, with its op and fields
// found by plain string search. It knows only the shapes the trace writes (strings, whole and
// decimal numbers, booleans, four-number rectangles) and is no general JSON parser. Below the
// reader, the queries that tests ask of a trace.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace stackel::testing {

class TraceRecord {
 public:
  explicit TraceRecord(std::string line) : line_(std::move(line)) {}

  const std::string& line() const { return line_; }
  std::string op() const { return Str("op"); }
  bool Has(const std::string& key) const { return ValueStart(key) != std::string::npos; }

  std::string Str(const std::string& key) const {
    std::size_t at = Require(key);
    if (line_[at] != '"') throw std::runtime_error("not a string: " + key + " in " + line_);
    std::string text;
    for (std::size_t i = at + 1; i < line_.size() && line_[i] != '"'; ++i) {
      if (line_[i] == '\\' && i + 1 < line_.size()) {
        ++i;
        if (line_[i] == 'u' && i + 4 < line_.size()) {
          text += static_cast<char>(std::stoi(line_.substr(i + 1, 4), nullptr, 16));
          i += 4;
          continue;
        }
      }
      text += line_[i];
    }
    return text;
  }
  std::int64_t Int(const std::string& key) const { return std::stoll(line_.substr(Require(key))); }
  double Num(const std::string& key) const { return std::stod(line_.substr(Require(key))); }
  bool Bool(const std::string& key) const { return line_.compare(Require(key), 4, "true") == 0; }
  std::array<std::int64_t, 4> Rect(const std::string& key) const {
    std::size_t at = Require(key);
    std::array<std::int64_t, 4> rect{};
    for (auto& edge : rect) {
      std::size_t consumed = 0;
      edge = std::stoll(line_.substr(at + 1), &consumed);
      at += 1 + consumed;  // past the number and onto the following ',' or ']'
    }
    return rect;
  }

 private:
  std::size_t ValueStart(const std::string& key) const {
    std::size_t at = line_.find("\"" + key + "\":");
    return at == std::string::npos ? at : at + key.size() + 3;
  }
  std::size_t Require(const std::string& key) const {
    std::size_t at = ValueStart(key);
    if (at == std::string::npos) throw std::runtime_error("no field " + key + " in " + line_);
    return at;
  }
  std::string line_;
};

inline std::vector<TraceRecord> ReadTrace(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read the trace " + path);
  std::vector<TraceRecord> records;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) records.emplace_back(line);
  }
  return records;
}

// Cuts the trace into pieces that each end with a record of the given op ("Flip" for the
// title screens' frames, "DoEvents" for the scene's); records after the last one are dropped.
inline std::vector<std::vector<TraceRecord>> SplitAfter(const std::vector<TraceRecord>& all,
                                                        const std::string& op) {
  std::vector<std::vector<TraceRecord>> pieces(1);
  for (const auto& record : all) {
    pieces.back().push_back(record);
    if (record.op() == op) pieces.emplace_back();
  }
  pieces.pop_back();
  return pieces;
}

// The records of one op, in their order.
inline std::vector<TraceRecord> RecordsWithOp(const std::vector<TraceRecord>& records,
                                              const std::string& op) {
  std::vector<TraceRecord> found;
  std::copy_if(records.begin(), records.end(), std::back_inserter(found),
               [&](const TraceRecord& r) { return r.op() == op; });
  return found;
}

// The position of the first record of the op at or after `from` (and, with a key, whose
// string field key holds value); records.size() when there is none.
inline std::size_t IndexOf(const std::vector<TraceRecord>& records, const std::string& op,
                           const std::string& key = "", const std::string& value = "", std::size_t from = 0) {
  for (std::size_t i = from; i < records.size(); ++i) {
    if (records[i].op() == op && (key.empty() || records[i].Str(key) == value)) return i;
  }
  return records.size();
}

// How many records of one op there are in [from, to) (to the end by default).
inline int CountOp(const std::vector<TraceRecord>& records, const std::string& op, std::size_t from = 0,
                   std::size_t to = static_cast<std::size_t>(-1)) {
  int count = 0;
  for (std::size_t i = from; i < to && i < records.size(); ++i) count += records[i].op() == op;
  return count;
}

// The sound buffers played, in order.
inline std::vector<std::string> BuffersPlayed(const std::vector<TraceRecord>& records) {
  std::vector<std::string> buffers;
  for (const TraceRecord& r : RecordsWithOp(records, "Play")) buffers.push_back(r.Str("buffer"));
  return buffers;
}

// The layer that the last "Stackel =  N" indicator drawn before `end` in a trace's text (read whole) shows.
// The indicator blinks only after the layer changes, so before it is first drawn the layer is
// its start value, 1.
inline int LayerShownBefore(const std::string& trace, std::size_t end) {
  const std::string marker = "\"text\":\"Stackel =  ";
  const std::size_t at = trace.rfind(marker, end);
  return at == std::string::npos ? 1 : trace[at + marker.size()] - '0';
}

// A click that hit the babe, as a trace's text (read whole) shows it once the indicator drawn
// after it has followed: where the hit stands in the text, and the layer shown before the hit
// and after it. Nothing before then.
struct HitOnTheBabe {
  std::size_t at;
  int before, after;
};
inline std::optional<HitOnTheBabe> FindHitOnTheBabe(const std::string& trace) {
  const std::size_t hit = trace.find("\"hit\":true");
  if (hit == std::string::npos) return std::nullopt;
  const std::size_t shown = trace.find("\"text\":\"Stackel =  ", hit);
  if (shown == std::string::npos) return std::nullopt;
  return HitOnTheBabe{hit, LayerShownBefore(trace, hit), LayerShownBefore(trace, trace.find('\n', shown))};
}

}  // namespace stackel::testing
