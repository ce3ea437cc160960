// What the page says of the running program, for those who do not see the picture or hear
// the sound, and what its controls show: the views' state on their buttons (aria-pressed),
// the picture in words (the canvas's description), the step view's call and the views'
// changes through a live region, the status line's account of what is true now, the help
// panel, and the captions of what is heard. The program tells all of it (web_backend.cpp):
// views(state) when the views or the screen change, soundStarted(caption, pan) at each
// sound's start, and the frame's calls for the source panel.
import { fetchSources } from "./sources.js";
import { page, showStatus, touchScreen } from "./state.js";

const canvas = document.getElementById("screen");
const words = document.getElementById("screen-words");
const announcer = document.getElementById("announce");
const stepControls = document.getElementById("step-controls");
const helpPanel = document.getElementById("help-panel");
const captions = document.getElementById("captions");
const viewButton = (key) => document.querySelector(`#views button[data-key="${key}"]`);

// What the program last told: { view, help, paused, slow, stepping, screen, description }.
export let told = null;
page.told = () => told;

// The live region takes one text at a time; a newer one replaces what is still unread.
// Texts are given in the order they were asked for, a call's waiting for the sources.
let queue = Promise.resolve();
export function announce(text) {
  queue = queue.then(async () => {
    const words = await text;
    page.announced.push(words);
    announcer.textContent = words;
  });
}

const kViewNames = { xray: "X-ray", exploded: "Exploded view" };

// The views' changes in words, from the state before to the state now.
function changes(before, now) {
  const said = [];
  const was = before || { view: "none", help: false, paused: false, slow: false, stepping: false };
  if (now.view !== was.view) {
    said.push(now.view === "none" ? `${kViewNames[was.view]} off` : `${kViewNames[now.view]} on`);
  }
  if (now.stepping !== was.stepping) {
    said.push(now.stepping ? "Step view on" : `Step view off${now.paused ? ", still paused" : ""}`);
  }
  if (now.paused !== was.paused && !now.stepping) said.push(now.paused ? "Paused" : "Going on");
  if (now.slow !== was.slow) said.push(now.slow ? "Slow motion on" : "Slow motion off");
  if (now.help !== was.help) said.push(now.help ? "Help on" : "Help off");
  if (now.screen !== was.screen && before) {
    said.push({ title: "The title screen", scene: "The beach scene", goodbye: "The goodbye screen" }[now.screen]);
  }
  return said;
}

export function views(state) {
  const before = told;
  told = state;
  const pressed = {
    x: state.view === "xray",
    e: state.view === "exploded",
    p: state.paused,
    s: state.slow,
    c: state.stepping,
    h: state.help,
  };
  for (const [key, on] of Object.entries(pressed)) viewButton(key)?.setAttribute("aria-pressed", String(on));
  stepControls.hidden = !state.stepping;
  helpPanel.hidden = !state.help;
  words.textContent = state.description;
  // A finger may zoom into the picture while it holds still.
  document.body.classList.toggle("paused", state.paused);
  const special = statusNow(null);
  if (special) showStatus(special);
  const said = changes(before, state);
  if (said.length > 0 && !(state.stepping && before && before.stepping)) announce(`${said.join(". ")}.`);
}

// The status line while the demo runs: what is true now, else what the run says (status.js).
export function statusNow(usual) {
  if (!told) return usual;
  // A replay's keys and clicks are its trace's: the space bar does not end it.
  const end = page.replaying
    ? `replaying ${page.replaying}`
    : touchScreen
      ? "the Space bar button ends the demo"
      : "the space bar ends the demo";
  if (told.screen === "goodbye") return "The goodbye screen: the demo ends by itself.";
  if (told.stepping) {
    return touchScreen
      ? "Step view: Previous call and Next call walk the frame's calls; Step view leaves."
      : "Step view: . , the arrows, Home and End walk the calls; C leaves.";
  }
  if (told.paused)
    return `Paused: ${touchScreen ? "Pause" : "P"} goes on, ${touchScreen ? "One flip" : "N"} shows one flip; ${end}.`;
  return usual;
}

// The step view's call in words, each time it shows another: "Call 5 of 9: BackBuffer.Blt
// ... src/render/compositor.cpp line 152: the line's code", the code from the sources the
// source panel shows (sources.gz), fetched the first time. Told the source panel's JSON
// ({ shown, frame }, or null), which the x-ray sends at every flip with nothing shown.
let lastCall = null;
export function callsShown(json) {
  if (json === "null" || json.startsWith('{"shown": null')) {
    lastCall = null;
    return;
  }
  const { shown, frame } = JSON.parse(json);
  const call = frame.calls[shown];
  const key = `${frame.flip}:${shown}`;
  if (!call || key === lastCall) return;
  lastCall = key;
  announce(
    fetchSources()
      .catch(() => ({}))
      .then((sources) => {
        const code = (sources[call.file] || "").split("\n")[call.line - 1]?.trim();
        return (
          `Call ${shown + 1} of ${frame.calls.length}: ${call.written}. ${call.file} line ${call.line}` +
          (code ? `: ${code}` : "")
        );
      }),
  );
}

// Captions (the Captions control, screen.js): each sound as it starts, on the side it is
// heard from, for a few seconds.
const kCaptionMs = 2500;
export function soundStarted(caption, pan) {
  page.captions.push({ caption, pan, flip: page.shownFlip });
  if (captions.hidden) return;
  const item = Object.assign(document.createElement("li"), { textContent: caption });
  item.className = pan < 0 ? "left" : pan > 0 ? "right" : "centre";
  captions.append(item);
  while (captions.children.length > 3) captions.firstElementChild.remove();
  setTimeout(() => item.remove(), kCaptionMs);
}

// The help panel lists the controls with their keys, from the controls themselves.
const list = document.createElement("ul");
for (const button of document.querySelectorAll("#controls button[title]")) {
  list.append(Object.assign(document.createElement("li"), { textContent: `${button.textContent}: ${button.title}` }));
}
helpPanel.append(list);

// Before the first picture, the canvas says so.
export function newRun() {
  told = null;
  lastCall = null;
  words.textContent = "The demo is starting.";
  canvas.setAttribute("aria-busy", "false");
}
