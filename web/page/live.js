// What only a running demo needs, imported by main.js at the cover's click so that the first
// load carries none of it: the sound's output, the keys and clicks, the wait for the next
// refresh, the status line's count-down, and the program's state, calls and sounds in words
// (words.js).
import "./controls.js";

export { startSound, stopSound } from "./sound-output.js";
export { nextRefresh } from "./refresh.js";
export { newRun, flipShown } from "./status.js";
export { views, soundStarted, callsShown } from "./words.js";
