// Catching the close signals: the handler can reach nothing but a global, and only sets it.
// In the web build no signal reaches the module: its host is asked instead (host_close.h).
#include "platform/engine/close_signals.h"

#include <signal.h>

#include <array>

#include "platform/base/output_file.h"

namespace stackel {
namespace {

constexpr std::array<int, 3> kCloseSignals = {SIGINT, SIGTERM, SIGHUP};
std::atomic<bool> closeSignalled{false};
// The handlers that were there before the first of the objects alive, put back when the last
// one goes.
std::array<struct sigaction, 3> previous{};
int objectsAlive = 0;

extern "C" void OnCloseSignal(int) { closeSignalled.store(true); }

}  // namespace

CloseSignals::CloseSignals() {
  if (objectsAlive++ > 0) return;
  struct sigaction action {};
  action.sa_handler = OnCloseSignal;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < kCloseSignals.size(); ++i) sigaction(kCloseSignals[i], &action, &previous[i]);
  // An output waiting for its reader (a FIFO) must not hold up a close.
  GiveUpWaitingOpensWhen(&closeSignalled);
}

CloseSignals::~CloseSignals() {
  if (--objectsAlive > 0) return;
  GiveUpWaitingOpensWhen(nullptr);
  for (std::size_t i = 0; i < kCloseSignals.size(); ++i) sigaction(kCloseSignals[i], &previous[i], nullptr);
}

const std::atomic<bool>& CloseSignals::Raised() { return closeSignalled; }

}  // namespace stackel
