// A recorded run played again: the trace of a run, read back, gives the program every tick
// reading, random number, key and click it had, and each record the program makes is held
// against the trace's line, so that the replay writes the same trace byte for byte. The run's
// display rate and first tick reading are read from the trace as well. Where the program leaves
// the trace (a record that differs, a reading the trace does not have there, a line that is
// damaged or missing) the replay has left it for good, and the run ends naming the line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/backend.h"

namespace stackel {

// Thrown when the program leaves the trace it replays. It is no Failure: no guarding
// operation catches it, and Program::Run ends the run with the outputs written up to there.
struct ReplayLeft {
  std::string message;
};

// The last line of a trace saved while its run went on: the run, replayed, ends right after
// the flip before it with status 0. A finished run's End follows its shutdown's records.
inline constexpr std::string_view kSavedEnd = "{\"op\":\"End\",\"code\":0,\"saved\":true}\n";

class TraceReplay {
 public:
  // Reads the trace at path; a file that cannot be read is a Failure.
  static std::shared_ptr<TraceReplay> Open(const std::string& path);
  // A trace given as its text, named `name` in messages.
  TraceReplay(std::string name, std::string text);

  // What the trace says of its run: the display's rate (the one whose refreshes its tick
  // readings follow, else the nearest to their pace) and the tick counter's first reading.
  int refresh() const { return refresh_; }
  std::int32_t tickStart() const { return tickStart_; }

  // The value of the reading the program takes now, which the trace's next record must be
  // (op "GetTickCount" or "Rnd"); ReplayLeft when it is not.
  std::int32_t TickReading();
  float RandomReading();
  // The key press or click the trace hands over next, when its next record is one.
  std::optional<InputEvent> NextInput();
  // True when the flip just made is the trace's last and its next records are the shutdown's:
  // the run was closed after it (a close request, the end of --frames).
  bool ClosedAfterFlip() const;
  // True when the flip just made is the last of a trace saved from a run that went on after
  // it (the page's Save run): its one record after that flip is kSavedEnd, and the replay ends
  // there with that record, without the program's shutdown, as the trace does.
  bool SavedAfterFlip() const;

  // Holds a record the program made against the trace's next line. Never throws: a record
  // that differs is kept as the reason, and Check throws it at the next reading or flip.
  void Match(std::string_view line) noexcept;
  // Throws ReplayLeft once the program has left the trace.
  void Check() const;
  // The run has ended: a trace that goes on after it is left too.
  void Ended() noexcept;
  // Stops holding records against the trace (the user closed the replay's window).
  void Stop() { stopped_ = true; }
  bool Holding() const { return !stopped_ && left_.empty(); }
  bool Left() const { return !left_.empty(); }
  const std::string& Why() const { return left_; }

 private:
  // The line numbered from 1 for messages; `at` counts from 0.
  std::string Where(std::size_t at) const;
  std::string_view Line(std::size_t at) const;
  // The op of the line at `at`, or nothing when it is no record.
  std::optional<std::string_view> OpAt(std::size_t at) const;
  std::optional<std::string_view> Field(std::size_t at, std::string_view key) const;
  [[noreturn]] void Leave(std::string why);
  void Learn();

  std::string name_;
  std::string text_;
  std::vector<std::size_t> starts_;  // where each line starts in text_
  std::size_t next_ = 0;             // the next line the program's records meet
  int flips_ = 0;                    // the trace's last flip
  int flipsMet_ = 0;
  bool saved_ = false;  // the trace ends with kSavedEnd right after a flip
  int refresh_ = 60;
  std::int32_t tickStart_ = 1000;
  std::string left_;
  bool stopped_ = false;
};

}  // namespace stackel
