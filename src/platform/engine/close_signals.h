// The signals that ask a run to close: SIGINT (Ctrl+C), SIGTERM and SIGHUP. While a
// CloseSignals object lives they only raise a flag, which the backend reads at every flip, so
// the run ends through its shutdown in every phase instead of being killed mid-write. An output
// whose open waits for a reader (a FIFO) is given up when one of them cuts the wait short.
#pragma once

#include <signal.h>

#include <array>
#include <atomic>

namespace stackel {

class CloseSignals {
 public:
  CloseSignals();
  ~CloseSignals();  // the handlers that were there before come back
  CloseSignals(const CloseSignals&) = delete;
  CloseSignals& operator=(const CloseSignals&) = delete;

  // True once one of the signals has come.
  static const std::atomic<bool>& Raised();

 private:
  std::array<struct sigaction, 3> previous_{};
};

}  // namespace stackel
