// Natively every file the program opens is there before it starts.
#include "platform/engine/file_arrival.h"

namespace stackel {

void AwaitFile(const std::string& /*path*/) {}

}  // namespace stackel
