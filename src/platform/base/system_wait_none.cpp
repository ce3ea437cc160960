// Waiting to read where no read waits to be waited for: the C runtime's descriptors on Windows
// have no non-blocking mode, and the web build's files (its own, or the node runner's host
// files, read as they come) never give EAGAIN.
#include "platform/base/system_files.h"

namespace stackel::os {

int WaitToRead(int /*fd*/) { return 0; }

}  // namespace stackel::os
