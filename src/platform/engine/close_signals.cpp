// Catching the close signals: the handler can reach nothing but a global, and only sets it.
// In the web build the host running the module catches them and is asked for the flag.
#include "platform/engine/close_signals.h"

#include <signal.h>

#include <array>

#include "platform/base/output_file.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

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

#ifdef __EMSCRIPTEN__
// No signal reaches a WebAssembly module: the host that runs it (the node runner,
// web/headless-node.cjs) catches them and is asked here, at every flip. Its answer: 0 for no
// request, 1 for a close request, 2 when it wants a turn of its event loop first, where its
// handlers run. A page has no such host.
constexpr int kHostCloses = 1;
constexpr int kHostWantsTurn = 2;
// clang-format off
EM_JS(int, HostCloseState, (), {
  return Module.hostCloseState ? Module.hostCloseState() : 0;
});
EM_ASYNC_JS(void, HostTurn, (), {
  await Module.hostTurn();
});
// clang-format on
#endif

const std::atomic<bool>& CloseSignals::Raised() {
#ifdef __EMSCRIPTEN__
  int state = HostCloseState();
  if (state == kHostWantsTurn) {
    HostTurn();
    state = HostCloseState();
  }
  if (state == kHostCloses) closeSignalled.store(true);
#endif
  return closeSignalled;
}

}  // namespace stackel
