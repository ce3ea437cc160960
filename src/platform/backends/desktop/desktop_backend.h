// The desktop backend: a real window on SDL2 (full screen on the desktop's own resolution by
// default, or a resizable window), flips paced to the requested refresh, sound through an
// SDL audio device, key presses and clicks from the window, and close requests from the
// window, Ctrl+C, SIGTERM and SIGHUP.
#pragma once

#include <memory>

#include "platform/engine/backend.h"
#include "platform/engine/run_options.h"

namespace stackel {

// Opens the video side at once, so that a machine without a display fails here with a
// stackel::Failure whose message is the one line to print (then status 1).
std::unique_ptr<Backend> MakeDesktopBackend(const Options& options);

}  // namespace stackel
