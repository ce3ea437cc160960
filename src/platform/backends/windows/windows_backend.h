// The Windows backend: a window of its own (CreateWindowExW, caption from the program), a
// borderless window over the whole monitor by default or a normal window with --window,
// Alt+Enter switching; the picture drawn from a 32-bit DIB scaled by the largest whole factor
// and letterboxed on black; flips paced to the display's refresh (wait_clock.h); the tick
// counter from the same clock; sound through waveOut on a thread of its own (wave_out.h); key
// presses as the characters the window is sent, left clicks in picture pixels; the window's
// close, Alt+F4 and a console's Ctrl+C or close end the run through its shutdown.
#pragma once

// This library's MakeWindowBackend makes it.
#include "platform/engine/window_backend.h"
