// The signals that ask a run to close: SIGINT (Ctrl+C), SIGTERM and SIGHUP; on Windows a
// console's Ctrl+C, Ctrl+Break and close (close_signals_windows.cpp). While a CloseSignals
// object lives they only raise a flag, which the backend reads at every flip, so the run ends
// through its shutdown in every phase instead of being killed mid-write. An output whose open
// waits for a reader (a FIFO) is given up when one of them cuts the wait short.
#pragma once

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
};

}  // namespace stackel
