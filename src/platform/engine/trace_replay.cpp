// Reading a trace back line by line, and what it says of the run that wrote it.
#include "platform/engine/trace_replay.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/base/failure.h"
#include "platform/base/system_files.h"

namespace stackel {
namespace {

// A record as a message quotes it: without its line end, and shortened when long.
std::string Quoted(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  constexpr std::size_t kMost = 96;
  if (line.size() > kMost) return std::string(line.substr(0, kMost)) + "...";
  return std::string(line);
}

// The whole number a field holds, when it is one.
std::optional<std::int64_t> WholeNumber(std::string_view text) {
  // Twenty characters hold the longest 64-bit value, a minus sign and 19 digits. The text is
  // copied because strtoll needs a terminated string, which a view into the trace is not.
  if (text.empty() || text.size() > 20) return std::nullopt;
  const std::string copy(text);
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(copy.c_str(), &end, 10);
  // An overflow shows in errno; an end short of the copy's end means other characters follow the
  // digits, so "12x" is refused rather than read as 12.
  if (errno != 0 || end != copy.c_str() + copy.size()) return std::nullopt;
  return value;
}

// A trace read from a pipe or a device, whose size is not known before, is read to at most
// this many bytes (a half hour of the scene at 60 Hz is 156 MB): a device that never ends
// (/dev/zero) is refused with the memory it took, not with all there is.
constexpr std::size_t kStreamedMost = std::size_t{256} << 20;

// The whole file, or the system's reason it cannot be read. A plain file is read at its size;
// a pipe or a device (a FIFO, a shell's <(...)) as it comes, waiting for its writer.
std::string ReadTrace(const std::string& path) {
  const int fd = os::OpenForReading(path);
  if (fd < 0) throw Failure("--replay " + path + ": " + std::strerror(errno));
  std::string text;
  // The reason reaches this as a finished string, so closing the descriptor cannot change the
  // errno it was made from.
  auto fail = [&](const std::string& why) {
    os::CloseFile(fd);
    throw Failure("--replay " + path + ": " + why);
  };
  const std::optional<os::FileInfo> info = os::InfoOf(fd);
  const bool plain = info && info->kind == os::FileInfo::Kind::Plain;
  // The size only saves regrowing the string: the loop below still reads until the file gives no
  // more bytes.
  if (plain && info->size < text.max_size()) text.reserve(static_cast<std::size_t>(info->size));
  char buffer[1 << 16];
  for (;;) {
    if (!plain && os::WaitToRead(fd) != 0) fail(std::strerror(errno));
    const long long got = os::ReadSome(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EAGAIN) continue;
    if (got < 0) fail(std::strerror(errno));
    if (got == 0) break;
    // Tested before the append, so the text itself never grows past the bound.
    if (!plain && text.size() + static_cast<std::size_t>(got) > kStreamedMost) {
      fail("more than " + std::to_string(kStreamedMost >> 20) +
           " MiB from a pipe or device, more than a trace it replays");
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
  os::CloseFile(fd);
  return text;
}

}  // namespace

std::shared_ptr<TraceReplay> TraceReplay::Open(const std::string& path) {
  return std::make_shared<TraceReplay>(path, ReadTrace(path));
}

TraceReplay::TraceReplay(std::string name, std::string text)
    : name_(std::move(name)), text_(std::move(text)) {
  // A final line end starts no further line: "a\nb\n" gives the starts 0 and 2, and an empty text
  // gives none.
  for (std::size_t at = 0; at < text_.size();) {
    starts_.push_back(at);
    const std::size_t end = text_.find('\n', at);
    at = end == std::string::npos ? text_.size() : end + 1;
  }
  Learn();
}

std::string_view TraceReplay::Line(std::size_t at) const {
  const std::size_t from = starts_[at];
  // The view keeps its line end, so a last line without one can be told as cut short. `at` must be
  // below the number of lines.
  const std::size_t to = at + 1 < starts_.size() ? starts_[at + 1] : text_.size();
  return std::string_view(text_).substr(from, to - from);
}

std::string TraceReplay::Where(std::size_t at) const { return name_ + " line " + std::to_string(at + 1); }

std::optional<std::string_view> TraceReplay::OpAt(std::size_t at) const {
  if (at >= starts_.size()) return std::nullopt;
  std::string_view line = Line(at);
  constexpr std::string_view kHead = "{\"op\":\"";
  // The three characters past the head are the least that can follow: the op's closing quote, the
  // brace and the line end. Only this frame is tested, so a record damaged between its ends still
  // passes here.
  if (line.size() < kHead.size() + 3 || line.substr(0, kHead.size()) != kHead || line.back() != '\n' ||
      line[line.size() - 2] != '}') {
    return std::nullopt;
  }
  const std::size_t end = line.find('"', kHead.size());
  if (end == std::string_view::npos || end == kHead.size()) return std::nullopt;
  return line.substr(kHead.size(), end - kHead.size());
}

std::optional<std::string_view> TraceReplay::Field(std::size_t at, std::string_view key) const {
  if (!OpAt(at)) return std::nullopt;
  std::string_view line = Line(at);
  // The leading comma means a key is met only after an earlier member. The value runs to the next
  // comma or brace, which suits numbers: in {"op":"Click","x":5,"y":7} the key y gives 7. OpAt has
  // made sure of a closing brace, so an end is found.
  const std::string pattern = ",\"" + std::string(key) + "\":";
  const std::size_t from = line.find(pattern);
  if (from == std::string_view::npos) return std::nullopt;
  const std::size_t start = from + pattern.size();
  const std::size_t end = line.find_first_of(",}", start);
  return line.substr(start, end - start);
}

void TraceReplay::Leave(std::string why) {
  // The first reason stays, since whatever differs later follows from it.
  if (left_.empty()) left_ = std::move(why);
  throw ReplayLeft{left_};
}

void TraceReplay::Check() const {
  if (!left_.empty()) throw ReplayLeft{left_};
}

std::int32_t TraceReplay::TickReading() {
  // Match cannot throw, so a record that differed earlier is reported here, before the program
  // gets another value.
  Check();
  const std::optional<std::string_view> op = OpAt(next_);
  // OpAt gives nothing both past the end and for a damaged line; this test tells the two apart.
  // Leave does not return, so `op` holds a value from the third test on.
  if (next_ >= starts_.size())
    Leave(Where(next_) + ": the trace ends here, cut short, where the run reads the tick counter");
  if (!op) Leave(Where(next_) + ": damaged, it is no record of the trace");
  if (*op != "GetTickCount") {
    Leave(Where(next_) + ": the run reads the tick counter where the trace has " + Quoted(Line(next_)));
  }
  const std::optional<std::string_view> field = Field(next_, "value");
  const std::optional<std::int64_t> value = field ? WholeNumber(*field) : std::nullopt;
  if (!value || *value < std::numeric_limits<std::int32_t>::min() ||
      *value > std::numeric_limits<std::int32_t>::max()) {
    Leave(Where(next_) + ": damaged, its tick reading is no signed 32-bit value");
  }
  // The position does not move here: Match steps past the line once the program's own record of
  // this reading equals it.
  return static_cast<std::int32_t>(*value);
}

float TraceReplay::RandomReading() {
  Check();
  const std::optional<std::string_view> op = OpAt(next_);
  if (next_ >= starts_.size())
    Leave(Where(next_) + ": the trace ends here, cut short, where the run draws a random number");
  if (!op) Leave(Where(next_) + ": damaged, it is no record of the trace");
  if (*op != "Rnd")
    Leave(Where(next_) + ": the run draws a random number where the trace has " + Quoted(Line(next_)));
  const std::optional<std::string_view> field = Field(next_, "value");
  // Minus one stands for every unreadable number, since it lies outside the range tested below.
  // That test is written as a negation so that a NaN, which strtof accepts, is refused too.
  float value = -1;
  if (field && !field->empty() && field->size() < 32) {
    const std::string copy(*field);
    char* end = nullptr;
    value = std::strtof(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size()) value = -1;
  }
  // Every number drawn lies in [0, 1); the record written from it must then be the line itself.
  if (!(value >= 0.0f && value < 1.0f))
    Leave(Where(next_) + ": damaged, its number is none the generator draws");
  return value;
}

std::optional<InputEvent> TraceReplay::NextInput() {
  // A replay that has been left or stopped hands over nothing rather than throwing; only a damaged
  // key press or click throws from here.
  if (!Holding()) return std::nullopt;
  const std::optional<std::string_view> op = OpAt(next_);
  if (!op || (*op != "KeyPress" && *op != "Click")) return std::nullopt;
  auto whole = [&](std::string_view key, std::int64_t low, std::int64_t high) {
    const std::optional<std::string_view> field = Field(next_, key);
    const std::optional<std::int64_t> value = field ? WholeNumber(*field) : std::nullopt;
    if (!value || *value < low || *value > high) {
      Leave(Where(next_) + ": damaged, its " + std::string(key) + " is out of range");
    }
    return static_cast<int>(*value);
  };
  InputEvent event;
  if (*op == "KeyPress") {
    event.kind = InputEvent::Kind::Key;
    // The bound is the largest Int16, the type the window's KeyPress takes.
    event.code = whole("code", 0, 32767);
  } else {
    event.kind = InputEvent::Kind::Click;
    event.x = whole("x", -100000, 100000);
    event.y = whole("y", -100000, 100000);
  }
  // The event stays next until its record is matched, so asking again before that returns the same
  // one.
  return event;
}

bool TraceReplay::ClosedAfterFlip() const {
  // The counts agree only once Match has met the last Flip record, so this must be asked after
  // that record is made.
  if (!Holding() || flipsMet_ != flips_) return false;
  const std::optional<std::string_view> op = OpAt(next_);
  // A saved trace's closing record has the op End as well, so this is true there too;
  // SavedAfterFlip is what tells the two apart.
  return op &&
         (*op == "Release" || *op == "RestoreDisplayMode" || *op == "SetCooperativeLevel" || *op == "End");
}

bool TraceReplay::SavedAfterFlip() const {
  return saved_ && Holding() && flipsMet_ == flips_ && next_ + 1 == starts_.size();
}

void TraceReplay::Match(std::string_view line) noexcept {
  if (!Holding()) return;
  try {
    if (next_ >= starts_.size()) {
      left_ = Where(next_) + ": the trace ends here, cut short, where the run goes on with " + Quoted(line);
      return;
    }
    const std::string_view expected = Line(next_);
    // The comparison takes in the line end, so a last line that lacks it differs even when the
    // rest agrees.
    if (expected == line) {
      ++next_;
      // The 13 characters include the comma after the op, so an op that merely begins with Flip is
      // not counted.
      if (line.substr(0, 13) == "{\"op\":\"Flip\",") ++flipsMet_;
      return;
    }
    if (expected.back() != '\n') {
      left_ = Where(next_) + ": cut short in the middle, " + Quoted(expected);
    } else if (!OpAt(next_)) {
      left_ = Where(next_) + ": damaged, it is no record of the trace";
    } else {
      left_ = Where(next_) + ": the run makes " + Quoted(line) + " where the trace has " + Quoted(expected);
    }
  } catch (...) {
    // Building the message may itself run out of memory, and an exception leaving a noexcept
    // function would end the process.
    left_ = name_ + ": out of memory";
  }
}

void TraceReplay::Ended() noexcept {
  // Lines left over count only while the replay holds; an earlier reason is not overwritten.
  if (!Holding() || next_ >= starts_.size()) return;
  try {
    left_ = Where(next_) + ": the run has ended where the trace goes on";
  } catch (...) {
    left_ = name_ + ": out of memory";
  }
}

void TraceReplay::Learn() {
  // The first tick reading after each flip, with the flips before it.
  std::vector<std::pair<std::int64_t, std::uint32_t>> readings;
  std::int64_t flips = 0;
  bool readSinceFlip = false;
  for (std::size_t at = 0; at < starts_.size(); ++at) {
    const std::optional<std::string_view> op = OpAt(at);
    // Damage is passed over here and reported only if the run reaches the line.
    if (!op) continue;
    if (*op == "Flip") {
      ++flips;
      readSinceFlip = false;
    } else if (*op == "GetTickCount" && !readSinceFlip) {
      const std::optional<std::string_view> field = Field(at, "value");
      const std::optional<std::int64_t> value = field ? WholeNumber(*field) : std::nullopt;
      // The flag stays unset, so a later reading after the same flip can serve instead.
      if (!value) continue;
      readings.emplace_back(flips, static_cast<std::uint32_t>(*value));
      readSinceFlip = true;
    }
  }
  flips_ = static_cast<int>(std::min<std::int64_t>(flips, std::numeric_limits<int>::max()));
  const std::size_t lines = starts_.size();
  // Two lines are required first, as `lines - 2` would wrap round on a shorter trace.
  saved_ = lines >= 2 && Line(lines - 1) == kSavedEnd && OpAt(lines - 2) == "Flip";
  // Without a reading the defaults stand: 60 Hz and a first tick of 1000.
  if (readings.empty()) return;
  const auto [firstFlips, firstValue] = readings.front();
  // Multiplying before the division keeps rounding from adding up: at 60 Hz flips 1 to 4 fall at
  // 16, 33, 50 and 66 ms.
  auto elapsed = [](std::int64_t k, int hz) { return k * 1000 / hz; };
  // A headless run's readings stand on its display's refreshes: the rate they all fit.
  for (int hz = 1; hz <= 1000; ++hz) {
    bool fits = true;
    for (const auto& [k, value] : readings) {
      // Unsigned differences stay right when the tick counter wraps. The lowest rate that fits
      // wins: 59 Hz also gives 16, 33 and 50, and only the fourth flip, 67 against 66, rules it
      // out.
      if (static_cast<std::uint32_t>(value - firstValue) !=
          static_cast<std::uint32_t>(elapsed(k, hz) - elapsed(firstFlips, hz))) {
        fits = false;
        break;
      }
    }
    if (!fits) continue;
    refresh_ = hz;
    // Counts back to the time before any flip: a first reading of 1033 after two flips at 60 Hz
    // gives 1033 - 33 = 1000.
    tickStart_ = static_cast<std::int32_t>(firstValue - static_cast<std::uint32_t>(elapsed(firstFlips, hz)));
    return;
  }
  // A live run's readings follow the real clock: the rate nearest to its flips' pace.
  const auto [lastFlips, lastValue] = readings.back();
  const double ms = static_cast<double>(static_cast<std::uint32_t>(lastValue - firstValue));
  // Without a later flip and elapsed time there is no pace to measure, and the default rate stays.
  // Otherwise 120 flips in 2000 ms give 60 Hz, held between 1 and 1000.
  if (lastFlips > firstFlips && ms > 0) {
    const double hz = std::round(1000.0 * static_cast<double>(lastFlips - firstFlips) / ms);
    refresh_ = static_cast<int>(std::min(1000.0, std::max(1.0, hz)));
  }
  tickStart_ = static_cast<std::int32_t>(firstValue);
}

}  // namespace stackel
