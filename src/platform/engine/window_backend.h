// The backend with a window, as this build has it: the engine names it, each window backend's
// library (platform/backends/desktop/, .../web/, .../windows/) defines it, and the build links
// one of them (STACKEL_WINDOW_BACKEND in CMakeLists.txt, web/web.cmake, windows/windows.cmake). The headless
// backend, which every build has, is made by its constructor.
#pragma once

#include <memory>

#include "platform/engine/backend.h"
#include "platform/engine/run_options.h"

namespace stackel {

// Opens the display at once, so that a machine without one fails here with a
// stackel::Failure whose message is the one line to print (then status 1).
std::unique_ptr<Backend> MakeWindowBackend(const Options& options);

}  // namespace stackel
