// Waiting to read a descriptor opened without waiting, on a system with poll (Linux).
#include <poll.h>

#include "platform/base/system_files.h"

namespace stackel::os {

int WaitToRead(int fd) {
  pollfd wanted{fd, POLLIN, 0};
  return poll(&wanted, 1, -1) < 0 ? -1 : 0;
}

}  // namespace stackel::os
