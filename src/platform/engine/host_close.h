// A close request of the host that runs the program where no signal reaches it: the web
// build's node runner catches the signals itself (host_close_web.cpp); elsewhere the signals
// come to CloseSignals and there is no such host (host_close_none.cpp). The build picks one.
#pragma once

namespace stackel {

// Asks the host whether the run is to close, giving it a turn of its event loop first when it
// wants one (its handlers run only then). The headless backend asks at every flip.
bool HostAsksToClose();

}  // namespace stackel
