// The page's source panel (main.js imports this module the first time a view asks for it,
// with its style, source-panel.css): while the step view (C) or the x-ray (X) is on, the
// frame's calls beside the picture, and the file of the current call (or of the frame's
// blits) scrolled to its line and highlighted. A click on a call, or on a line that made
// one, steps there: the page asks the step view for call k with an input of its own, which
// only the presentation takes. The sources come from sources.gz,
// loaded the first time they are needed.
import { layout } from "./screen.js";
import { fetchSources } from "./sources.js";
import { input, page } from "./state.js";

// The panel shows once its style has come: laid out without it, the code pane would not
// scroll to the current line.
const style = Object.assign(document.createElement("link"), {
  rel: "stylesheet",
  href: new URL("source-panel.css", import.meta.url),
});
let styled = false;
const styleCame = new Promise((resolve) => {
  style.onload = style.onerror = () => resolve((styled = true));
});
document.head.append(style);

// The panel's elements, made here so that a page that never shows it carries none of it.
const panel = document.createElement("aside");
panel.id = "source-panel";
panel.hidden = true;
panel.setAttribute("aria-label", "the frame's drawing calls and the code that made them");
const header = document.createElement("header");
const title = Object.assign(document.createElement("span"), { id: "source-title" });
const hide = Object.assign(document.createElement("button"), {
  id: "source-hide",
  type: "button",
  textContent: "Hide",
  title: "hide this panel; C or X shows it again",
});
header.append(title, hide);
const siteLine = Object.assign(document.createElement("p"), { id: "source-site" });
const code = Object.assign(document.createElement("pre"), { id: "source-code" });
code.setAttribute("role", "region"); // a labelled pane the keyboard can scroll
code.setAttribute("aria-label", "the source file of the current call");
code.tabIndex = 0; // a keyboard scrolls it too
const list = Object.assign(document.createElement("ol"), { id: "source-calls" });
list.setAttribute("aria-label", "the frame's drawing calls, in order");
const about = Object.assign(document.createElement("p"), {
  id: "source-about",
  textContent:
    "C steps through the frame (. , or the arrows, Home, End, or Previous call and Next call); a click on a call " +
    "or on a marked line steps there. O leaves the call out, K draws it without its key, [ and ] move it, U undoes; " +
    "a click or tap on the picture asks a pixel what every call did to it. ",
});
// The guide to a frame, a page of the site.
const guide = Object.assign(document.createElement("a"), {
  href: "how-a-frame-is-made.html",
  target: "_blank",
  textContent: "How a frame is made",
});
about.append(guide, " follows a frame call by call.");
// The step view's edits of the frame and the history of the pixel tapped or clicked.
const edited = Object.assign(document.createElement("p"), { id: "source-edits", hidden: true });
const pixel = Object.assign(document.createElement("table"), { id: "source-pixel", hidden: true });
pixel.setAttribute("aria-label", "what every call did to the pixel asked about");
panel.append(header, siteLine, edited, pixel, code, list, about);
const stepControls = document.getElementById("step-controls");
document.body.append(panel);
let sources = null;
let loading = null;
let state = null; // what the program last told: { shown, frame } or null
let closed = false; // hidden by its button until a view comes on again
let codeFile = null; // the file in the code pane
let lineElements = [];

function loadSources() {
  if (loading) return;
  loading = fetchSources()
    .then((files) => {
      sources = files;
      render();
    })
    .catch((error) => page.errors.push(`sources: ${error}`));
}

function stepTo(index) {
  if (page.state !== "running") return;
  if (state.shown === null) input.push({ kind: "key", code: page.facts.stepViewKey });
  input.push({ kind: "call", index });
}

function showFile(file) {
  if (file === codeFile) return;
  code.replaceChildren();
  lineElements = [];
  codeFile = null;
  const text = sources ? sources[file] : undefined;
  if (typeof text !== "string") return;
  codeFile = file;
  text.split("\n").forEach((words, i) => {
    const line = document.createElement("span");
    line.className = "line";
    const number = document.createElement("span");
    number.className = "number";
    number.textContent = String(i + 1);
    line.append(number, `${words}\n`);
    code.append(line);
    lineElements.push(line);
  });
}

// Scrolls the container alone (not the page) to bring the element to its middle.
function centre(container, element) {
  const box = element.getBoundingClientRect();
  const pane = container.getBoundingClientRect();
  container.scrollTop += box.top - pane.top - (container.clientHeight - box.height) / 2;
}

// The pixel's history: a row a call in the order drawn, the one that gave its colour marked.
function renderPixel(asked, calls) {
  pixel.hidden = !asked;
  if (!asked) {
    pixel.replaceChildren();
    return;
  }
  const rgb = (c) => `rgb(${c.join(", ")})`;
  let last = -1;
  asked.history.forEach((step, i) => {
    if (step.outcome === "written") last = i;
  });
  const head = Object.assign(document.createElement("caption"), { textContent: `Pixel (${asked.x}, ${asked.y})` });
  const rows = asked.history.map((step, i) => {
    const row = document.createElement("tr");
    const call = calls[step.call - 1];
    const what = call.call === "Blt" ? `Blt ${call.source}` : call.call;
    const cells = [
      [`${step.call} ${what}`],
      ["", step.before],
      ["", step.after],
      [i === last ? `${step.outcome}, final` : step.outcome],
    ];
    for (const [text, colour] of cells) {
      const cell = Object.assign(document.createElement("td"), { textContent: text });
      if (colour) {
        cell.className = "swatch";
        cell.style.background = rgb(colour);
        cell.title = rgb(colour);
      }
      row.append(cell);
    }
    if (i === last) row.className = "final";
    return row;
  });
  pixel.replaceChildren(head, ...rows);
}

function render() {
  const calls = state.frame.calls;
  const shown = state.shown;
  // With the frame edited, the call at the place shown is named by its recorded number.
  const index = shown === null ? null : (state.call ?? shown);
  const current = index === null ? null : calls[index];
  // The page's module has no sources of its own: the line's text is read from sources.gz.
  const fromRecord = current ? current.from : null;
  const fromText = (f) => f.text || (sources?.[f.file]?.split("\n")[f.line - 1] || "").trim();
  const from = fromRecord ? { ...fromRecord, text: fromText(fromRecord) } : null;
  const file = current ? current.file : (calls.find((c) => c.call === "Blt") || calls[0] || {}).file;
  title.textContent = current ? `Call ${shown + 1} of ${calls.length}` : `The frame's ${calls.length} calls`;
  siteLine.textContent = current
    ? `${current.written}  —  ${current.file}:${current.line}` +
      (from ? `, called from ${from.file}:${from.line}: ${from.text}` : "")
    : "";
  const edits = state.frame.edits || [];
  edited.hidden = edits.length === 0;
  edited.textContent = `Frame edited, in this view only: ${edits.join(", ")}`;
  renderPixel(shown === null ? null : state.pixel, calls);
  if (stepControls) stepControls.hidden = shown === null;
  page.source = {
    shown,
    call: index,
    file: current ? current.file : null,
    line: current ? current.line : null,
    from,
    edits,
    pixel: state.pixel || null,
  };
  showFile(file);
  for (const line of lineElements) {
    line.classList.remove("call", "current", "from");
    line.onclick = null;
    line.removeAttribute("title");
  }
  // The line of the program that called the helper making the current call: marked too.
  const fromLine = from && from.file === codeFile ? lineElements[from.line - 1] : null;
  if (fromLine) fromLine.classList.add("from");
  calls.forEach((call, i) => {
    const line = call.file === codeFile ? lineElements[call.line - 1] : null;
    if (!line) return;
    line.classList.add("call");
    line.title = (line.title ? `${line.title}\n` : "") + `call ${call.n}: ${call.written}`;
    // The calls this line made, from the one after the current: a click walks them.
    line.onclick = () => {
      const made = calls.map((c, k) => k).filter((k) => calls[k].file === call.file && calls[k].line === call.line);
      stepTo(made.find((k) => shown !== null && k > shown) ?? made[0]);
    };
    if (i === index) line.classList.add("current");
  });
  // A call's button that had the focus hands it to the same place in the new list.
  const focused = [...list.children].findIndex((item) => item.contains(document.activeElement));
  list.replaceChildren(
    ...calls.map((call, i) => {
      const item = document.createElement("li");
      const button = document.createElement("button");
      button.type = "button";
      button.textContent = call.written.replace(/^BackBuffer\./, "");
      button.title = `${call.file}:${call.line}`;
      button.addEventListener("click", () => stepTo(i));
      item.append(button);
      if (i === index) {
        item.className = "current";
        item.setAttribute("aria-current", "step");
      }
      return item;
    }),
  );
  if (focused >= 0) list.children[Math.min(focused, list.children.length - 1)]?.querySelector("button")?.focus();
  const currentLine = current && current.file === codeFile ? lineElements[current.line - 1] : null;
  if (currentLine) centre(code, currentLine);
  if (index !== null && list.children[index]) centre(list, list.children[index]);
}

function open(isOpen) {
  if (panel.hidden === !isOpen) return;
  panel.hidden = !isOpen;
  document.body.classList.toggle("source-open", isOpen);
  layout();
}

// Following the x-ray, the calls change every flip: the panel is drawn again at most a few
// times a second. Stepping, it is drawn at every step.
const kFollowMs = 250;
let drawnMs = -Infinity;
let latest = null; // the JSON told while the style was still coming
export function show(json) {
  if (!styled) {
    if (latest === null) styleCame.then(() => show(latest));
    latest = json;
    return;
  }
  const was = state;
  const now = performance.now();
  if (was && was.shown === null && json.startsWith('{"shown": null') && now - drawnMs < kFollowMs) return;
  drawnMs = now;
  state = JSON.parse(json);
  if (!state) {
    page.source = null;
    if (stepControls) stepControls.hidden = true;
    open(false);
    return;
  }
  if (!was) closed = false;
  loadSources();
  open(!closed);
  render();
}

hide.addEventListener("click", () => {
  closed = true;
  open(false);
});
