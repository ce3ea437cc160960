// Catching the close signals: the handler can reach nothing but a global, and only sets it.
#include "platform/engine/close_signals.h"

namespace stackel {
namespace {

constexpr std::array<int, 3> kCloseSignals = {SIGINT, SIGTERM, SIGHUP};
std::atomic<bool> closeSignalled{false};

extern "C" void OnCloseSignal(int) { closeSignalled.store(true); }

}  // namespace

CloseSignals::CloseSignals() {
  struct sigaction action {};
  action.sa_handler = OnCloseSignal;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < kCloseSignals.size(); ++i) sigaction(kCloseSignals[i], &action, &previous_[i]);
}

CloseSignals::~CloseSignals() {
  for (std::size_t i = 0; i < kCloseSignals.size(); ++i) sigaction(kCloseSignals[i], &previous_[i], nullptr);
}

const std::atomic<bool>& CloseSignals::Raised() { return closeSignalled; }

}  // namespace stackel
