// The desktop backend: a real window on SDL2 (full screen on the desktop's own resolution by
// default, or a resizable window), flips paced to the requested refresh, sound through an
// SDL audio device, key presses and clicks from the window, and close requests from the
// window, Ctrl+C, SIGTERM and SIGHUP.
#pragma once

// This library's MakeWindowBackend makes it.
#include "platform/engine/window_backend.h"
