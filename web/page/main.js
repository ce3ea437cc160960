// The page: the start cover, a run of the program from the cover's click to the ended
// state, and the page's headless mode. The program calls into the page through the calls
// given to its module (web_backend.cpp): the picture, the refresh, the clock, the input, the
// sound, the frame's calls for the source panel and the timeline while paused.
//   ?args=OPTIONS   the program's options, as on the command line (spaces between them).
//   With --headless among them the run starts at once, without sound, on the virtual
//   display and clock, and the files it writes are kept in stackelPage.files when it ends.
// Otherwise the program writes its trace to a device (saved-runs.js keeps it for Save run),
// and a saved run opened (Open run, or a file dropped on the page) is replayed by a new run.
import { callMain } from "../shared/program.js";
import { fetchScene, newModule, readOut, writeDevice } from "./program.js";
import { show } from "./screen.js";
import { openAudio } from "./sound.js";
import { input, page, setState, statusText, touchScreen } from "./state.js";

const cover = document.getElementById("cover");
const ended = document.getElementById("ended");
const args = (new URLSearchParams(location.search).get("args") || "").split(" ").filter((a) => a);
const headless = args.includes("--headless");

// What only a running demo needs (live.js), asked for at the first click on the cover.
let live = null;
let liveImport = null;
const importLive = () => (liveImport ??= import("./live.js"));
// The source panel (source-panel.js), imported when a view first shows calls.
let panel = null;
const sourcePanel = () => (panel ??= import("./source-panel.js"));
// Saved runs (saved-runs.js), imported once the first title picture is shown or a run is opened.
let savedRunsImport = null;
let savedRuns = null;
// Once it has come it follows each run's trace from the run's start.
const importSavedRuns = () =>
  (savedRunsImport ??= import("./saved-runs.js").then((module) => {
    savedRuns = module;
    if (runTrace) module.follow(runTrace);
    return module;
  }));
const kTraceDevice = "/dev/stackel-trace";
let runTrace = null; // the current run's trace as the device is given it: { written: [] }
function showCalls(json) {
  if (panel || json !== "null") sourcePanel().then((p) => p.show(json));
  if (live) live.callsShown(json);
}

// The timeline (timeline.js), imported when the program first tells it, paused. Once it has
// come it is told at once, while the program waits: what the program has not yet taken of the
// page's input is what the slider still waits for.
let timeline = null;
let timelineImport = null;
function showTimeline(told) {
  page.historyFlip = told ? told.shown : null;
  if (timeline) timeline.show(told);
  else if (timelineImport || told)
    (timelineImport ??= import("./timeline.js")).then((t) => (timeline ??= t).show(told));
}

const pageCalls = {
  show: (buffer, at, width, height, bands, flip) => {
    show(buffer, at, width, height, bands);
    page.flips += 1;
    page.shownFlip = flip;
    const now = performance.now();
    if (page.firstFrameMs === null) {
      page.firstFrameMs = now;
      fetchScene();
    }
    if (runTrace && !savedRunsImport) importSavedRuns().catch(fail);
    if (savedRuns) savedRuns.flipShown();
    if (live) live.flipShown(flip, now);
  },
  nextRefresh: () => live.nextRefresh(),
  milliseconds: () => performance.now() + page.clockOffsetMs,
  clockSeed: () => (Date.now() ^ Math.floor(performance.now() * 1000)) >>> 0,
  nextInput: () => input.shift(),
  startSound: (rate) => {
    live.startSound(rate, module).catch((error) => page.errors.push(`no sound: ${error}`));
  },
  stopSound: () => live && live.stopSound(),
  showCalls,
  timeline: showTimeline,
  views: (state) => live && live.views(state),
  soundStarted: (caption, pan) => live && live.soundStarted(caption, pan),
};

// The module of the current run; the first one is made before the cover is offered, so that
// its click starts main.
let module = null;
let prepared = newModule(pageCalls, fail);

async function run() {
  const next = prepared;
  prepared = null;
  runGoing = true;
  input.length = 0;
  page.flips = 0;
  page.shownFlip = 0;
  page.historyFlip = null;
  page.rowsPut = 0;
  page.exitCode = null;
  input.push(...startKeys);
  module = await (next || newModule(pageCalls, fail));
  const replay = replayNext;
  replayNext = null;
  page.lines.length = 0;
  page.replaying = replay ? replay.name : null;
  cover.hidden = true;
  // The picture takes the focus once it runs (from the cover), and its keys go to the demo.
  const screen = document.getElementById("screen");
  screen.tabIndex = 0;
  if (
    !document.activeElement ||
    document.activeElement === document.body ||
    cover.contains(document.activeElement) ||
    calmStart.contains(document.activeElement)
  ) {
    screen.focus({ preventScroll: true });
  }
  page.readFile = (path) => module.FS.readFile(path);
  let runArgs = args;
  if (!headless) {
    runTrace = { written: [] };
    const trace = runTrace;
    writeDevice(module.FS, kTraceDevice, (bytes) => trace.written.push(bytes));
    if (savedRuns) savedRuns.follow(trace);
    if (replay) {
      module.FS.mkdir("/runs");
      module.FS.writeFile(`/runs/${replay.name}`, replay.bytes, { canOwn: true });
      runArgs = ["--replay", `/runs/${replay.name}`, "--trace", kTraceDevice];
    } else if (!args.includes("--trace")) {
      runArgs = [...args, "--trace", kTraceDevice];
    }
    live = await importLive();
    live.newRun();
  }
  setState("running", headless ? "Running headless…" : replay ? `Replaying ${replay.name}` : "Running");
  // A headless run that captures quotes the program's lines from the module's /sources/.
  if (headless && args.includes("--capture")) await (await import("./sources.js")).writeSources(module.FS);
  page.mainMs = performance.now();
  const code = await callMain(module, runArgs);
  page.endMs = performance.now();
  // A run closed while paused (another opened) leaves no timeline behind.
  if (timeline) timeline.show(null);
  if (live) live.stopSound();
  page.exitCode = code;
  readOut(module.FS, page.files);
  if (savedRuns) savedRuns.flipShown();
  runGoing = false;
  if (page.state === "failed") return;
  // Closed for a saved run opened meanwhile: that one starts.
  if (replayNext) {
    start();
    return;
  }
  // A run that fails ends with the program's line, a replay's naming the line of its trace.
  const line = page.lines.findLast((text) => text.startsWith("stackel"));
  if (code !== 0 && line) setState("ended", `${line} (status ${code})`);
  else if (replay) setState("ended", `The replay of ${replay.name} has ended (status ${code}).`);
  else setState("ended", `The demo has ended (status ${code}).`);
  ended.querySelector("p").textContent = replay ? "The replay has ended." : "The demo has ended.";
  if (!headless) ended.hidden = false;
}

// A saved run to replay ({ name, bytes }): the run on the page is closed first (the program
// ends as after a close request), and this one starts when it has ended; a run still starting
// replays it.
let replayNext = null;
let runGoing = false; // from run()'s start to the program's end
function replayRun(saved) {
  replayNext = saved;
  if (!runGoing) start();
  else if (page.state === "running") module.hostCloseState = () => 1;
}
const openFile = document.getElementById("open-file");
const openRun = (file) => importSavedRuns().then((module) => module.open(file, replayRun), fail);
document.getElementById("open-run").addEventListener("click", () => openFile.click());
openFile.addEventListener("change", () => {
  if (openFile.files.length > 0) openRun(openFile.files[0]);
  openFile.value = "";
});
document.addEventListener("dragover", (event) => {
  if (event.dataTransfer.types.includes("Files")) event.preventDefault();
});
document.addEventListener("drop", (event) => {
  if (event.dataTransfer.files.length === 0) return;
  event.preventDefault();
  openRun(event.dataTransfer.files[0]);
});

// A failure is said on the cover, over the canvas, and on the status line.
function fail(error) {
  page.errors.push(String(error));
  setState("failed", `The demo could not run: ${error.message || error}`);
  cover.textContent = statusText();
  cover.disabled = true;
  cover.hidden = false;
  console.error(error);
}

// The start cover: its click starts the sound and the program; the click itself does not
// reach the program. With less motion asked for, the cover also offers to start paused or
// in slow motion: the view's key is pressed before the first flip.
let startKeys = [];
function start(keys = []) {
  startKeys = keys;
  calmStart.hidden = true;
  cover.disabled = true;
  if (page.state === "loading") cover.textContent = "Starting…";
  ended.hidden = true;
  if (!headless) {
    openAudio();
    importLive().catch(() => {}); // asked for now; run() waits for it
  }
  run()
    .catch(fail)
    .finally(() => (runGoing = false));
}
const calmStart = document.getElementById("calm-start");
const viewKey = (letter) => ({ kind: "key", code: letter.charCodeAt(0) });
cover.addEventListener("click", () => start());
document.getElementById("again").addEventListener("click", () => start());
document.getElementById("start-paused").addEventListener("click", () => start([viewKey("p")]));
document.getElementById("start-slow").addEventListener("click", () => start([viewKey("s")]));

// The cover is offered at once: a click while the program and the pack are still loading
// starts the demo as soon as they are ready (its sound is already starting meanwhile).
if (!headless) {
  cover.disabled = false;
  const [tap, end, look] = touchScreen
    ? ["Tap", "the Space bar button", "The buttons from X-ray to Help look inside the frame (Help lists them); Sound"]
    : ["Click", "the space bar", "X, E, P, N, S, C and H look inside the frame (H lists them); M"];
  cover.textContent =
    `${tap} here to start the demo with its sound. Then ${tap.toLowerCase()} her blue bikini ` +
    `bottoms to lower the layer; ${end} ends the demo. ${look} turns the sound off and on.`;
}
if (!headless && window.matchMedia("(prefers-reduced-motion: reduce)").matches) calmStart.hidden = false;
prepared.then(() => {
  if (headless) {
    start();
    return;
  }
  if (page.state === "loading") setState("ready", "Ready");
}, fail);
