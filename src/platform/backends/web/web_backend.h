// The web backend: the program in a browser page. The picture goes to the page's canvas at
// each flip, which waits for the browser's next display refresh; the tick counter reads the
// browser's monotonic clock; keys, clicks and taps come from the page; the mixer is heard
// through Web Audio. The page's own modules (web/page/) do the browser's side.
#pragma once

// This library's MakeWindowBackend makes it.
#include "platform/engine/window_backend.h"
