// The picture: the canvas, 640 x 480 on black as large as fits, full screen, and each flip's
// changed bands put onto it from the program's memory.
import { page } from "./state.js";

const kWidth = 640;
const kHeight = 480;
// Crisp whole factors of device pixels where they fill this much of the stage, else the
// largest size that fits, smoothed below 3.
const kWholeFactorFill = 0.85;

export const canvas = document.getElementById("screen");
const context = canvas.getContext("2d", { alpha: false });

// The query that tells when the pixel ratio the canvas was laid out for changes.
let ratioQuery = null;

// The room the picture has: the window less the controls (below it, or beside it on a low
// screen held sideways). The source panel takes none of it: it stands in the room the
// picture leaves at the side, or below the controls with the page scrolling, so that the
// picture keeps its size when the panel opens.
const kPanelLeastWidth = 240; // CSS pixels; narrower, the panel goes below
function room() {
  const controls = document.getElementById("controls").getBoundingClientRect();
  const beside = getComputedStyle(document.body).flexDirection === "row";
  return {
    width: window.innerWidth - (beside ? controls.width : 0),
    height: window.innerHeight - (beside ? 0 : controls.height),
  };
}

export function layout() {
  const ratio = window.devicePixelRatio || 1;
  const stage = room();
  const fit = Math.min((stage.width * ratio) / kWidth, (stage.height * ratio) / kHeight);
  const whole = Math.floor(fit);
  const crisp = whole >= 1 && whole >= kWholeFactorFill * fit;
  let devicePixels = crisp ? kWidth * whole : Math.floor(kWidth * fit);
  // Zoomed (the Zoom control), twice that, the stage scrolling over it.
  if (document.body.classList.contains("zoomed")) devicePixels *= 2;
  const width = devicePixels / ratio;
  const height = (devicePixels * kHeight) / kWidth / ratio;
  canvas.style.width = `${width}px`;
  canvas.style.height = `${height}px`;
  canvas.classList.toggle("smooth", !crisp && fit < 3);
  const root = document.documentElement.style;
  root.setProperty("--stage-height", `${stage.height}px`);
  root.setProperty("--controls-height", `${window.innerHeight - stage.height}px`);
  root.setProperty("--panel-width", `${Math.floor(stage.width - Math.min(width, stage.width))}px`);
  document.body.classList.toggle("panel-below", stage.width - width < kPanelLeastWidth);
  if (ratioQuery) ratioQuery.removeEventListener("change", layout);
  ratioQuery = window.matchMedia(`(resolution: ${ratio}dppx)`);
  ratioQuery.addEventListener("change", layout);
}
// The picture follows the window and the controls' size.
window.addEventListener("resize", layout);
new ResizeObserver(layout).observe(document.getElementById("controls"));

// Full screen, standard or WebKit-prefixed; no control where neither is (an iPhone).
export const fullScreen = {
  enabled: document.fullscreenEnabled || document.webkitFullscreenEnabled || false,
  element: () => document.fullscreenElement || document.webkitFullscreenElement || null,
  enter: () => {
    const root = document.documentElement;
    const request = root.requestFullscreen ? root.requestFullscreen() : root.webkitRequestFullscreen();
    if (request) request.catch(() => {});
  },
  exit: () => {
    const leave = document.exitFullscreen ? document.exitFullscreen() : document.webkitExitFullscreen();
    if (leave) leave.catch(() => {});
  },
  toggle: () => {
    if (!fullScreen.enabled) return;
    if (fullScreen.element()) fullScreen.exit();
    else fullScreen.enter();
  },
};
const fullScreenButton = document.getElementById("fullscreen");
fullScreenButton.hidden = !fullScreen.enabled;
fullScreenButton.addEventListener("click", fullScreen.toggle);
document.addEventListener("fullscreenchange", layout);
document.addEventListener("webkitfullscreenchange", layout);
layout();

// Zoom: the picture at twice the size that fits, in a stage that scrolls, so that the
// views' smallest texts stand at least 11 CSS pixels high on a phone held upright. The
// captions' list (words.js fills it) shows while its control is pressed.
function toggle(button, on) {
  button.setAttribute("aria-pressed", String(on));
  return on;
}
const zoomButton = document.getElementById("zoom");
zoomButton.addEventListener("click", () => {
  document.body.classList.toggle("zoomed", toggle(zoomButton, !document.body.classList.contains("zoomed")));
  layout();
});
const captionsButton = document.getElementById("captions-button");
const captions = document.getElementById("captions");
captionsButton.addEventListener("click", () => {
  captions.hidden = !toggle(captionsButton, captions.hidden);
  if (captions.hidden) captions.replaceChildren();
});

// An ImageData over the module's memory (new when it grows); only the changed bands
// (top, bottom, left, right, four numbers each) are put.
let image = null;
page.shownImage = () => image;

export function show(buffer, at, width, height, bands) {
  if (
    !image ||
    image.data.buffer !== buffer ||
    image.data.byteOffset !== at ||
    image.width !== width ||
    image.height !== height
  ) {
    image = new ImageData(new Uint8ClampedArray(buffer, at, width * height * 4), width, height);
  }
  for (let i = 0; i < bands.length; i += 4) {
    const [top, bottom, left, right] = bands.subarray(i, i + 4);
    context.putImageData(image, 0, 0, left, top, right - left, bottom - top);
    page.rowsPut += bottom - top;
  }
}
