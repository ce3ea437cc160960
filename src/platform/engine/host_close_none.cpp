// No host stands between the program and the signals: CloseSignals receives them.
#include "platform/engine/host_close.h"

namespace stackel {

bool HostAsksToClose() { return false; }

}  // namespace stackel
