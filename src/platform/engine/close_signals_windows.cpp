// The close signals on Windows: a console's Ctrl+C and Ctrl+Break, and its window closed (or
// the user logging off, the system shutting down). The handler runs on a thread of its own;
// it raises the flag, and for a closing console, which ends the process as soon as the handler
// returns, it waits for the run to end through its shutdown (Windows allows it a few seconds).
#include <windows.h>

#include "platform/engine/close_signals.h"

#include "platform/base/output_file.h"

namespace stackel {
namespace {

std::atomic<bool> closeSignalled{false};
int objectsAlive = 0;

BOOL WINAPI OnConsoleEvent(DWORD event) {
  closeSignalled.store(true);
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    // The main thread ends the process from main once the run is over.
    for (;;) Sleep(INFINITE);
  }
  return TRUE;
}

}  // namespace

CloseSignals::CloseSignals() {
  if (objectsAlive++ > 0) return;
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  GiveUpWaitingOpensWhen(&closeSignalled);
}

CloseSignals::~CloseSignals() {
  if (--objectsAlive > 0) return;
  GiveUpWaitingOpensWhen(nullptr);
  SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
}

const std::atomic<bool>& CloseSignals::Raised() { return closeSignalled; }

}  // namespace stackel
