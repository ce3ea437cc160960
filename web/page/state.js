// What the page's parts share: the state that the tests and the curious read
// (window.stackelPage), the status line that says it, and the queue of the keys and clicks
// that the program takes at its next flip.
const statusLine = document.getElementById("status");

export const page = {
  state: "loading", // loading, ready, running, ended, failed
  flips: 0, // pictures shown by the current run (a view held while paused shows more)
  shownFlip: 0, // the program's flip last shown: while paused, the flip the pause holds
  historyFlip: null, // while paused, the kept flip on the canvas (B, N or the timeline's)
  firstFrameMs: null, // performance.now() at the first flip shown
  mainMs: null, // performance.now() when main was called
  endMs: null, // performance.now() when the program ended
  exitCode: null,
  errors: [],
  audioBlocks: 0, // blocks the sound's worklet asked for
  audioPeak: 0, // the largest sample it was given
  muted: false, // M or the Sound control silenced what is heard
  heard: () => null, // the gain to the speakers (sound-output.js)
  rowsPut: 0, // rows of pictures put onto the canvas
  shownImage: () => null, // the picture the canvas was last given (screen.js)
  files: {}, // headless: the files the run wrote, by path
  clockOffsetMs: 0, // added to the tick counter's clock (tests move it)
  facts: null, // what the program tells of itself (program.js)
  told: () => null, // what the program last told of its views and screen (words.js)
  announced: [], // every text given to the live region, in order (words.js)
  captions: [], // every sound's caption and pan as it started (words.js)
  lines: [], // what the current run's program wrote to its standard error, a line each
  replaying: null, // the name of the saved run the current run replays
  notice: null, // { text, until }: said on the status line until then (saved-runs.js)
  savedRuns: null, // the trace the run keeps, once saved-runs.js has come
};
window.stackelPage = page;

export function setState(state, text) {
  page.state = state;
  statusLine.textContent = text;
}

// The status line's text, for a message that repeats it.
export const statusText = () => statusLine.textContent;

// While the demo runs, the line says what to do (status.js).
export function showStatus(text) {
  if (statusLine.textContent !== text) statusLine.textContent = text;
}

// Keys as the program's codes (page.facts.keys for those it cannot read off the key), clicks
// in 640 x 480 picture pixels, and the step view's calls asked for by number from 0:
// { kind: "key", code }, { kind: "click", x, y } or { kind: "call", index }.
export const input = [];

export const touchScreen = window.matchMedia("(pointer: coarse)").matches;
