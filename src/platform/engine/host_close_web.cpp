// No signal reaches a WebAssembly module: the host that runs it (the node runner,
// web/node/headless.js) catches them and is asked here. Its answer: 0 for no request, 1 for a
// close request, 2 when it wants a turn of its event loop first, where its handlers run. A page
// has no such host.
#include <emscripten.h>

#include "platform/engine/host_close.h"

namespace stackel {
namespace {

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

}  // namespace

bool HostAsksToClose() {
  int state = HostCloseState();
  if (state == kHostWantsTurn) {
    HostTurn();
    state = HostCloseState();
  }
  return state == kHostCloses;
}

}  // namespace stackel
