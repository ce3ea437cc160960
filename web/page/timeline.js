// The page's timeline (main.js imports this module the first time the program tells it, when
// the demo is first paused, with its style, timeline.css): a slider over the kept flips, the
// oldest at the left and the newest at the right, on a small plot of the layer (`Stackel`)
// and the ball's size with the bounces, the catches and the clicks marked. Moving it asks the
// presentation for that flip with an input of its own ({ kind: "flip", flip }), which shows
// it as B and N would; the program never gets it. The program tells the timeline
// (web_backend.cpp) while paused: { text, oldest, newest, shown, series }, the series
// ({ layer, size, marks }, a flip each from the oldest, NaN where there is no value) only when
// it changed, else null; and null when the pause ends.
// It stands under the picture where the stage has room there (a phone held upright), else
// over the picture's foot, so that the picture keeps its size when it shows.
import { canvas } from "./screen.js";
import { input, page, touchScreen } from "./state.js";

const style = Object.assign(document.createElement("link"), {
  rel: "stylesheet",
  href: new URL("timeline.css", import.meta.url),
});
const styleCame = new Promise((resolve) => {
  style.onload = style.onerror = resolve;
});
document.head.append(style);

// The thumb's width in CSS pixels: the plot's first and last flips stand under its centre at
// either end. A finger gets a wider one.
const kThumb = touchScreen ? 28 : 16;
// The strip's colours (timeline.cpp), each word of the legend in its own.
const kColours = { layer: "#50c8ff", size: "#ffe14d", bounce: "#ff9040", catch: "#60e060", click: "#ff60c0" };
const kBounce = 1;
const kCatch = 2;
const kClick = 4;

const stage = document.getElementById("stage");
const box = Object.assign(document.createElement("div"), { id: "timeline", hidden: true });
box.setAttribute("role", "group");
box.setAttribute("aria-label", "the timeline of the recent flips");
const head = Object.assign(document.createElement("div"), { className: "timeline-head" });
const label = Object.assign(document.createElement("label"), {
  htmlFor: "timeline-slider",
  textContent: "Flip shown:",
});
const place = Object.assign(document.createElement("output"), { id: "timeline-place" });
place.htmlFor = "timeline-slider";
const legend = Object.assign(document.createElement("span"), { className: "timeline-legend" });
legend.setAttribute("aria-hidden", "true"); // the plot's own words say it
for (const [word, colour] of Object.entries(kColours)) {
  const item = Object.assign(document.createElement("span"), { textContent: word });
  item.style.color = colour;
  legend.append(item);
}
head.append(label, place, legend);
const track = Object.assign(document.createElement("div"), { className: "timeline-track" });
const plot = Object.assign(document.createElement("canvas"), { id: "timeline-plot" });
plot.setAttribute("role", "img");
const slider = Object.assign(document.createElement("input"), { type: "range", id: "timeline-slider", step: "1" });
slider.style.setProperty("--thumb", `${kThumb}px`);
track.append(plot, slider);
box.append(head, track);
// After the picture and its words, so that Tab comes to it from the picture.
document.getElementById("screen-words").after(box);

let series = null; // the last series told: { layer, size, marks }
let shown = false;
let drawn = null; // what the plot holds: { series, width, height }

// The slider keeps its own keys from the demo (controls.js hands the others on).
slider.addEventListener("keydown", (event) => {
  if (/^(Arrow|Page|Home$|End$)/.test(event.key)) event.stopPropagation();
});
slider.addEventListener("input", () => {
  if (page.state === "running") input.push({ kind: "flip", flip: Number(slider.value) });
});

// The program's news: where the flip shown stands, and the series when it changed. Told while
// the program waits, so that a flip asked for and not yet taken is still in the input queue.
export function show(told) {
  if (!told) {
    hide();
    return;
  }
  if (told.series) {
    series = told.series;
    describePlot();
  }
  slider.min = String(told.oldest);
  slider.max = String(told.newest);
  // While a flip asked for waits in the queue the slider stays where it was moved: the
  // program's answer to it comes next.
  if (!input.some((event) => event.kind === "flip")) {
    slider.value = String(told.shown);
    slider.setAttribute("aria-valuetext", told.text);
    place.value = told.text;
  }
  if (!shown) {
    shown = true;
    // Shown once its style has come.
    styleCame.then(() => {
      box.hidden = !shown;
      stand();
    });
  }
  stand();
}

function hide() {
  if (!shown) return;
  shown = false;
  const focused = box.contains(document.activeElement);
  box.hidden = true;
  // The keys go on to the demo from the picture.
  if (focused) canvas.focus({ preventScroll: true });
}

// Under the picture where the stage has room below it, else over its foot; as wide as the
// picture where the stage shows all of it.
function stand() {
  if (box.hidden) return;
  const height = box.offsetHeight;
  const visibleBottom = stage.scrollTop + stage.clientHeight;
  const left = Math.max(canvas.offsetLeft, stage.scrollLeft);
  const width = Math.min(canvas.offsetWidth, stage.clientWidth);
  box.style.left = `${left}px`;
  box.style.width = `${width}px`;
  box.style.top = `${Math.min(canvas.offsetTop + canvas.offsetHeight, visibleBottom - height)}px`;
  drawPlot();
}
new ResizeObserver(stand).observe(canvas);
new ResizeObserver(stand).observe(stage);
stage.addEventListener("scroll", stand, { passive: true });

// The plot's words for those who do not see it.
function describePlot() {
  const count = (bit) => series.marks.filter((mark) => mark & bit).length;
  const flips = series.marks.length;
  plot.setAttribute(
    "aria-label",
    `the layer and the ball's size over the ${flips} flips kept: ` +
      `${count(kBounce)} bounces, ${count(kCatch)} catches, ${count(kClick)} clicks`,
  );
}

// The plot as the desktop's strip draws it: the marks along the top, the layer over its four
// slots (0 at the top) and the size over its range in the history (the largest at the top).
function drawPlot() {
  const ratio = window.devicePixelRatio || 1;
  const width = Math.max(1, Math.round(plot.clientWidth * ratio));
  const height = Math.max(1, Math.round(plot.clientHeight * ratio));
  // The program tells the timeline at each picture of a pause (each move of the slider): the
  // plot is drawn again only for a new series or a new size.
  if (drawn && drawn.series === series && drawn.width === width && drawn.height === height) return;
  drawn = { series, width, height };
  if (plot.width !== width || plot.height !== height) Object.assign(plot, { width, height });
  const g = plot.getContext("2d");
  g.fillStyle = "#0d1117";
  g.fillRect(0, 0, width, height);
  if (!series || series.marks.length === 0) return;
  const flips = series.marks.length;
  const half = (kThumb * ratio) / 2;
  const x = (i) => (flips < 2 ? width - half : half + (i * (width - 2 * half)) / (flips - 1));
  const markHeight = Math.round(10 * ratio);
  const top = markHeight + 3 * ratio;
  const span = height - top - 3 * ratio;
  const sizes = series.size.filter((v) => !Number.isNaN(v));
  const low = Math.min(...sizes);
  const high = Math.max(...sizes);
  const line = (values, y, stepped) => {
    g.beginPath();
    let last = null;
    values.forEach((v, i) => {
      if (Number.isNaN(v)) return;
      const at = [x(i), y(v)];
      if (!last) g.moveTo(...at);
      else if (stepped) g.lineTo(at[0], last[1]);
      g.lineTo(...at);
      last = at;
    });
    g.stroke();
  };
  g.lineWidth = 2 * ratio;
  g.strokeStyle = kColours.layer;
  line(series.layer, (v) => top + (Math.min(Math.max(v, 0), 3) / 3) * span, true);
  g.strokeStyle = kColours.size;
  line(series.size, (v) => (high > low ? top + span - ((v - low) / (high - low)) * span : top + span / 2), false);
  const mark = (i, colour, wide, from, to) => {
    g.fillStyle = colour;
    g.fillRect(Math.round(x(i) - wide / 2), from, wide, to - from);
  };
  series.marks.forEach((bits, i) => {
    if (bits & kBounce) mark(i, kColours.bounce, 2 * ratio, 0, markHeight);
    if (bits & kCatch) mark(i, kColours.catch, 3 * ratio, 0, markHeight);
  });
  series.marks.forEach((bits, i) => {
    if (bits & kClick) mark(i, kColours.click, 3 * ratio, markHeight / 2, height);
  });
}
